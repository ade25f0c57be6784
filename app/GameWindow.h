#pragma once
// The driver's window: opens the engine's desktop display for a run, turns window events into the application
// steps (closing quits in order, losing focus or minimising pauses), takes the screenshots asked for, and shows
// the game's pack and prey in the debug overlay. Builds without the window have only the headless path.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "engine/core/Engine.h"

namespace app {

class GameWindow {
public:
    // Whether this build has the window.
    static bool Built();
    // Whether a display is there to open it on.
    static bool DisplayAvailable();
    // Opens the window and sets it as the engine's display; throws engine::FatalError when it cannot.
    static std::unique_ptr<GameWindow> Open(engine::Engine& engine, std::vector<Screenshot> screenshots);

    virtual ~GameWindow() = default;
    // Before each frame, at `now` seconds since start: applies the window's events and asks for the screenshot
    // that falls in the coming frame. False when the window was closed (quit).
    virtual bool BeforeFrame(engine::Engine& engine, double now, double frameSeconds) = 0;
    // After each frame: the error of a screenshot that could not be written, if any.
    virtual std::optional<std::string> AfterFrame() = 0;
    // Screenshots not taken because the run ended first.
    virtual std::size_t screenshotsLeft() const = 0;
};

}  // namespace app
