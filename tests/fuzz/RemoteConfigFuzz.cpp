// libFuzzer target: the remote-configuration reader (the SDK's behaviour file and the game's switch record)
// takes any text without crashing: it is accepted or refused with a FatalError naming the file.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/sdk/Sdk.h"
#include "engine/services/Log.h"
#include "framework/TarnwickConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::Engine* engine = [] {
        engine::Log::SetStderrEnabled(false);
        return new engine::Engine();
    }();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::Sdk sdk(*engine, std::nullopt, 0);
    try {
        sdk.ReadConfig(text, "fuzz.json");
        if (auto item = sdk.RemoteConfigItem(TarnwickConfig::kClassName))
            TarnwickConfig::FromJson(*item, sdk.RemoteConfigPlace(TarnwickConfig::kClassName));
    } catch (const engine::FatalError& e) {
        if (std::string_view(e.what()).rfind("fuzz.json:", 0) != 0) __builtin_trap();
    }
    engine::Log::Clear();
    return 0;
}
