#pragma once
// A display backend: what the frame loop calls where a window (or another screen) exists. The engine holds at
// most one, owned by whoever set it; without one the engine runs headless and draws nothing.

namespace engine {

class Engine;

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    // Frame step 5, before pointer dispatch and the touch joystick: feeds the frame's pointer and key events
    // into Input, as the headless driver's script does between frames.
    virtual void PollInput(Engine& engine) = 0;
    // Frame step 11, after every system's camera and layout work: draws the scene and the interface.
    virtual void Draw(Engine& engine) = 0;
};

}  // namespace engine
