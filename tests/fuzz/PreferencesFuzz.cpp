// libFuzzer target: the preferences reader takes any text without crashing; what it accepts writes out to a
// file that reads back to the same contents and writes out to the same bytes again.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/services/PreferenceStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::PreferenceStore store;
    if (store.LoadText(text)) return 0;
    const std::string written = store.ToJson();
    engine::PreferenceStore again;
    if (again.LoadText(written)) __builtin_trap();
    if (again.ToJson() != written) __builtin_trap();
    return 0;
}
