#pragma once
// The world scene for frame benchmarks: an engine with the game's components, the tutorial done, the log quiet.

#include <memory>

#include "GameComponents.h"
#include "engine/core/Engine.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Log.h"
#include "engine/services/PreferenceStore.h"

namespace bench {

inline std::unique_ptr<engine::Engine> LoadWorld() {
    engine::Log::SetStderrEnabled(false);
    auto engine = std::make_unique<engine::Engine>();
    RegisterGame(*engine);
    engine->prefs().SetInt("tutorial", 0);
    engine->scenes().LoadScene("OpenWorld");
    return engine;
}

}  // namespace bench
