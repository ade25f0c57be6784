#pragma once
// The developer overlay (Dear ImGui): frame time, and lines the game supplies about the frame.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace engine::display {

class DebugOverlay {
public:
    DebugOverlay(void* sdlWindow, void* glContext);
    ~DebugOverlay();
    DebugOverlay(const DebugOverlay&) = delete;
    DebugOverlay& operator=(const DebugOverlay&) = delete;

    bool visible = false;
    std::function<void(Engine&, std::vector<std::string>&)> lines;

    // Gives ImGui the window event (an SDL_Event) while the overlay shows.
    void Event(const void* sdlEvent);
    // Measures the frame; draws when visible.
    void Draw(Engine& engine);

private:
    std::chrono::steady_clock::time_point last_{};
    double frameMilliseconds_ = 0;   // smoothed
    std::vector<std::string> scratch_;
};

}  // namespace engine::display
