#include "app/Driver.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "GameComponents.h"
#include "app/InputScript.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/DataFolder.h"
#include "engine/services/FileIO.h"
#include "engine/services/Log.h"

namespace app {

namespace {
void OrderlyQuit(engine::Engine& engine) {
    engine.SendApplicationPause(true);
    engine.SendApplicationFocus(false);
    engine.SendApplicationQuit();
}

// Clicks every component of the object at the path, as a pointer press on it would.
void Press(engine::Engine& engine, const std::string& path) {
    auto object = engine.Find(path);
    if (!object) {
        engine::Log::Warning("press: no active object at \"" + path + "\"");
        return;
    }
    engine::PointerEventData data;
    std::vector<engine::Ref<engine::Component>> targets;
    for (auto& c : object->components()) targets.emplace_back(c.get());
    for (auto& c : targets)
        if (c && c->isActiveAndEnabled()) c->OnPointerClick(data);
}
}  // namespace

int Run(const Options& options, const std::atomic<bool>& stop) {
    std::vector<ScriptCommand> script;
    if (options.inputFile) {
        std::string text;
        if (auto error = engine::ReadWholeFile(*options.inputFile, text)) {
            std::cerr << "packhunt: error: " << *error << "\n";
            return kExitBadInput;
        }
        auto parsed = ParseInputScript(text, *options.inputFile);
        if (!parsed.error.empty()) {
            std::cerr << "packhunt: error: " << parsed.error << "\n";
            return kExitBadInput;
        }
        script = std::move(parsed.commands);
    }
    std::filesystem::path dataFolder = engine::ResolveDataFolder(options.dataDir);
    if (auto error = engine::EnsureFolder(dataFolder)) {
        std::cerr << "packhunt: error: " << *error << "\n";
        return kExitBadInput;
    }

    try {
        engine::EngineOptions engineOptions;
        engineOptions.dataFolder = dataFolder;
        engineOptions.seed = options.seed;
        if (const char* assets = std::getenv("PACKHUNT_ASSETS_DIR"); assets && *assets)
            engineOptions.assetsFolder = assets;
        if (options.remoteConfigFile) engineOptions.remoteConfigFile = *options.remoteConfigFile;
        engine::Engine engine(engineOptions);
        RegisterGame(engine);
        engine.scenes().LoadScene(kFirstScene);

        long long frameLimit = -1;
        if (options.frames) frameLimit = *options.frames;
        if (options.seconds) frameLimit = static_cast<long long>(*options.seconds / kFrameSeconds + 0.5);

        std::size_t next = 0;
        bool releasePointerNextFrame = false;
        bool expectationFailed = false;
        auto pace = std::chrono::steady_clock::now();
        for (long long frame = 0; frameLimit < 0 || frame < frameLimit; ++frame) {
            if (stop.load() || engine.quitRequested()) break;
            double now = engine.clock().realtimeSinceStartup;
            if (releasePointerNextFrame) {
                engine.input().PointerUp();
                releasePointerNextFrame = false;
            }
            bool quit = false;
            while (next < script.size() && script[next].time <= now + 1e-9 && !quit) {
                const ScriptCommand& c = script[next++];
                using K = ScriptCommand::Kind;
                switch (c.kind) {
                    case K::Drag: engine.input().SetJoystickDrag(c.point); break;
                    case K::Release: engine.input().SetJoystickDrag(std::nullopt); break;
                    case K::Tap:
                        engine.input().PointerDown(c.point);
                        releasePointerNextFrame = true;
                        break;
                    case K::Down: engine.input().PointerDown(c.point); break;
                    case K::Up: engine.input().PointerUp(); break;
                    case K::Press: Press(engine, c.text); break;
                    case K::Key: engine.input().KeyPress(c.text); break;
                    case K::Pause: engine.SendApplicationPause(true); break;
                    case K::Resume: engine.SendApplicationPause(false); break;
                    case K::FocusOn: engine.SendApplicationFocus(true); break;
                    case K::FocusOff: engine.SendApplicationFocus(false); break;
                    case K::Quit: quit = true; break;
                    case K::ExpectLog:
                        if (!engine::Log::Contains(c.text)) {
                            std::cerr << "packhunt: expectation failed (" << *options.inputFile << ":" << c.line
                                      << "): the log does not hold \"" << c.text << "\"\n";
                            expectationFailed = true;
                            quit = true;
                        }
                        break;
                }
            }
            if (quit) break;
            engine.Step(kFrameSeconds);
            if (options.realtime) {
                pace += std::chrono::microseconds(16667);
                std::this_thread::sleep_until(pace);
            }
        }
        OrderlyQuit(engine);
        return expectationFailed ? kExitExpectationFailed : kExitOk;
    } catch (const engine::FatalError& e) {
        std::cerr << "packhunt: error: " << e.what() << "\n";
        return kExitBadInput;
    }
}

int Main(const std::vector<std::string>& args, const std::atomic<bool>& stop) {
    ParseResult parsed = ParseCommandLine(args);
    if (!parsed.error.empty()) {
        std::cerr << "packhunt: error: " << parsed.error << "\n(packhunt --help lists the options)\n";
        return kExitBadInput;
    }
    if (parsed.options.help) {
        std::cout << kUsage;
        return kExitOk;
    }
    return Run(parsed.options, stop);
}

}  // namespace app
