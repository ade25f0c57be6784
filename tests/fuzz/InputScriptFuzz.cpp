// libFuzzer target: the input-script parser takes any text without crashing; a failure names a line of it, and
// what it accepts keeps its times in order.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const app::ScriptParseResult parsed = app::ParseInputScript(text, "fuzz.txt");
    if (!parsed.error.empty()) {
        if (parsed.error.rfind("fuzz.txt:", 0) != 0 || !parsed.commands.empty()) __builtin_trap();
        return 0;
    }
    double last = 0;
    for (const auto& command : parsed.commands) {
        if (!(command.time >= last)) __builtin_trap();
        last = command.time;
    }
    return 0;
}
