/*
 * Runs the game from start to exit status. Main parses the arguments, Run reads the whole input
 * script and builds a Game, and Game::Play steps the engine one fixed frame at a time. Within a
 * frame the window's events come first, then the commands due, then the engine step, then the
 * check for a failed screenshot. Every normal way out of the loop leads to the same quit steps,
 * and only after them are the save results read and the exit status chosen.
 */
#include "app/Driver.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "GameComponents.h"
#include "app/GameWindow.h"
#include "app/InputScript.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/DataFolder.h"
#include "engine/services/FileIO.h"
#include "engine/services/Log.h"
#include "engine/services/PreferenceStore.h"
#include "framework/GameManager.h"
#include "framework/PersistentDataManager.h"

namespace app {

namespace {
// Sends the same steps, in the same order, however the run ended. The engine must still be alive,
// and save failures are worth checking only after this returns.
void OrderlyQuit(engine::Engine& engine) {
    engine.SendApplicationPause(true);
    engine.SendApplicationFocus(false);
    engine.SendApplicationQuit();
}

// Clicks every component of the object at the path, as a pointer press on it would.
void Press(engine::Engine& engine, const std::string& path) {
    // A path that matches nothing gives a warning and the run goes on, so a script can go on past
    // a button that is not there.
    auto object = engine.Find(path);
    if (!object) {
        engine::Log::Warning("press: no active object at \"" + path + "\"");
        return;
    }
    engine::PointerEventData data;
    std::vector<engine::Ref<engine::Component>> targets;
    // The components are gathered before the first click, so a handler that adds or removes
    // components cannot disturb the loop. Each is tested again right before its own click, because
    // an earlier one may have disabled it.
    for (auto& c : object->components()) targets.emplace_back(c.get());
    for (auto& c : targets)
        if (c && c->isActiveAndEnabled()) c->OnPointerClick(data);
}
}  // namespace

// Hands over the commands from next_ onwards whose time has come, and moves next_ past them, so
// each is given out once. This relies on times that never go backwards, as the script parser
// ensures. The small tolerance covers rounding in the clock: a command at 0.5 s still runs at
// frame 30 if the summed frame times fall a hair short of 0.5.
void ScriptInput::Due(double now, std::vector<ScriptCommand>& commands) {
    while (next_ < commands_.size() && commands_[next_].time <= now + 1e-9) commands.push_back(commands_[next_++]);
}

// The order matters: the folder must exist before the engine is given it, the game's components
// are registered and the window attached before the first scene loads.
Game::Game(const Options& options) : options_(options), dataFolder_(engine::ResolveDataFolder(options.dataDir)) {
    if (auto error = engine::EnsureFolder(dataFolder_)) throw engine::FatalError(*error);
    engine::EngineOptions engineOptions;
    engineOptions.dataFolder = dataFolder_;
    engineOptions.seed = options.seed;
    // A variable that is set but empty counts as unset, and the engine's default assets folder
    // stays.
    if (const char* assets = std::getenv("PACKHUNT_ASSETS_DIR"); assets && *assets)
        engineOptions.assetsFolder = assets;
    if (options.remoteConfigFile) engineOptions.remoteConfigFile = *options.remoteConfigFile;
    engine_ = std::make_unique<engine::Engine>(engineOptions);
    RegisterGame(*engine_);
    // Headless never opens a window and Window always tries to. Auto opens one for screenshots
    // even when no display was detected, so that a failure is reported instead of the pictures
    // being dropped; without screenshots it needs both a build with the window and a display.
    const bool windowed = options.display == DisplayMode::Window ||
                          (options.display == DisplayMode::Auto &&
                           (!options.screenshots.empty() || (GameWindow::Built() && GameWindow::DisplayAvailable())));
    if (windowed) window_ = GameWindow::Open(*engine_, options.screenshots);
    engine_->scenes().LoadScene(kFirstScene);
}

// Defined here, not in the header, because GameWindow is only declared there and std::unique_ptr
// needs the complete type to destroy it.
Game::~Game() = default;

int Game::Play(InputSource& input, const std::atomic<bool>& stop) {
    engine::Engine& engine = *engine_;
    // Negative means no limit.
    long long frameLimit = -1;
    if (options_.frames) frameLimit = *options_.frames;
    // Adding 0.5 before the cut rounds to the nearest frame, so a quotient of 5.9999 for 0.1 s
    // still gives 6 frames; 1.01 s is 60.6 frames and becomes 61.
    if (options_.seconds) frameLimit = static_cast<long long>(*options_.seconds / kFrameSeconds + 0.5);

    std::vector<ScriptCommand> due;
    bool releasePointerNextFrame = false;
    bool expectationFailed = false;
    bool screenshotFailed = false;
    auto pace = std::chrono::steady_clock::now();
    for (long long frame = 0; frameLimit < 0 || frame < frameLimit; ++frame) {
        if (stop.load() || engine.quitRequested()) break;
        if (window_ && !window_->BeforeFrame(engine, engine.clock().realtimeSinceStartup, kFrameSeconds)) break;
        // A tap's finger is lifted before this frame's commands run, so taps in two successive
        // frames reach the game as down, up, down.
        if (releasePointerNextFrame) {
            engine.input().PointerUp();
            releasePointerNextFrame = false;
        }
        // Due appends, so last frame's commands must go first or they would run again.
        due.clear();
        input.Due(engine.clock().realtimeSinceStartup, due);
        bool quit = false;
        // A quit or a failed expectation drops the commands after it, even those due in the same
        // frame.
        for (std::size_t i = 0; i < due.size() && !quit; ++i) {
            const ScriptCommand& c = due[i];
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
                        std::cerr << "packhunt: expectation failed (" << input.Name() << ":" << c.line
                                  << "): the log does not hold \"" << c.text << "\"\n";
                        expectationFailed = true;
                        quit = true;
                    }
                    break;
            }
        }
        // Leaves before the step, so commands that ran just before a quit in this frame get no
        // frame of their own.
        if (quit) break;
        engine.Step(kFrameSeconds);
        if (window_) {
            // A failed screenshot does not stop the run; it only changes the exit status at the
            // end.
            if (auto error = window_->AfterFrame()) {
                std::cerr << "packhunt: error: " << *error << "\n";
                screenshotFailed = true;
            }
        }
        if (options_.realtime || window_) {
            // Fixed frames paced to the clock; a run that fell behind by more than a few frames (a slow machine,
            // a stop in a debugger) starts pacing afresh instead of rushing to catch up.
            pace += std::chrono::microseconds(16667);
            // With a lag of 40 ms the sleep returns at once and the next frames catch up; with 150
            // ms the schedule restarts from now.
            const auto wall = std::chrono::steady_clock::now();
            if (wall - pace > std::chrono::milliseconds(100)) pace = wall;
            std::this_thread::sleep_until(pace);
        }
    }
    OrderlyQuit(engine);
    // Must be asked before the window is destroyed below.
    if (window_ && window_->screenshotsLeft() > 0) {
        std::cerr << "packhunt: error: the run ended before " << window_->screenshotsLeft()
                  << " of the screenshots were due\n";
        screenshotFailed = true;
    }
    window_.reset();
    // There may be no manager, for instance when the run ended before one was created; then only
    // the preferences are checked.
    const PersistentDataManager* saveFile =
        GameManager::instance ? GameManager::instance->persistentDataManager.get() : nullptr;
    if (engine.prefs().SaveFailed() || (saveFile && saveFile->SaveFailed())) {
        std::cerr << "packhunt: error: the run could not save everything it had to (see the log above)\n";
        return kExitNotSaved;
    }
    // A failed expectation outranks a failed screenshot, and a failed save, tested above, outranks
    // both.
    if (expectationFailed) return kExitExpectationFailed;
    return screenshotFailed ? kExitBadInput : kExitOk;
}

// The script is read and parsed in full before the Game exists, so a bad script ends the run
// before a data folder is made or a window opened.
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
    ScriptInput input(std::move(script), options.inputFile.value_or("input"));
    // Covers both the start of the game and the play itself; either ends with the bad-input
    // status.
    try {
        Game game(options);
        return game.Play(input, stop);
    } catch (const engine::FatalError& e) {
        std::cerr << "packhunt: error: " << e.what() << "\n";
        return kExitBadInput;
    }
}

int Main(const std::vector<std::string>& args, const std::atomic<bool>& stop) {
    ParseResult parsed = ParseCommandLine(args);
    // The error is tested before the help flag, since both can be set at once.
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
