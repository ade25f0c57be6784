// libFuzzer targets of the scene and asset loader: the input is the text of one scene (PACKHUNT_FUZZ_ASSET 1),
// one template (2) or one animal settings asset (3), read and checked as the game loads it, against the game's
// own assets for everything it refers to. Any input is accepted or refused with a LoadError naming the file;
// nothing else may escape.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Data/AnimalSettings.h"
#include "GameComponents.h"
#include "engine/core/Engine.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/services/JsonText.h"
#include "engine/services/Log.h"

namespace {
constexpr const char* kFile = "fuzz.json";

void ReadAsset(engine::Engine& engine, const engine::Json& document) {
#if PACKHUNT_FUZZ_ASSET == 1
    engine::SceneBuilder(engine, kFile).CheckScene(document);
#elif PACKHUNT_FUZZ_ASSET == 2
    engine::SceneBuilder(engine, kFile).CheckTemplate(document);
#else
    engine::BindContext c;
    c.file = kFile;
    c.assets = &engine.assets();
    AnimalSettings settings;
    engine::Codec<AnimalSettings>::Read(document, settings, c);
    (void)IsKnownAnimalType(settings.type);
#endif
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::Engine* engine = [] {
        engine::Log::SetStderrEnabled(false);
        auto* e = new engine::Engine();
        RegisterGame(*e);
        return e;
    }();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::Json document;
    if (engine::ParseJson(text, document)) return 0;
    try {
        ReadAsset(*engine, document);
    } catch (const engine::LoadError& e) {
        if (std::string_view(e.what()).find(kFile) == std::string_view::npos &&
            std::string_view(e.what()).find(engine->assets().folder().string()) == std::string_view::npos)
            __builtin_trap();
    }
    engine::Log::Clear();
    return 0;
}
