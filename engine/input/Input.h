#pragma once
// Pointer, touch and key state of the frame. The headless driver feeds it; game code reads it.

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace engine {

class GameObject;

struct PointerEventData {
    Vector2 position{0.f};
    int pointerId = 0;
};

class Input {
public:
    // Read by game code.
    bool pointerHeld() const { return held_; }
    bool pointerPressedThisFrame() const { return pressed_; }
    bool pointerReleasedThisFrame() const { return released_; }
    const Vector2& pointerPosition() const { return position_; }
    int touchCount() const { return held_ ? 1 : 0; }
    bool GetKeyDown(std::string_view key) const { return keys_.count(std::string(key)) > 0; }
    // The scripted joystick while held: the finger's offset from the stick's centre in base radii (x right,
    // y forward), of length at most maxJoystickDrag; up to length 1 it is the stick vector itself.
    const std::optional<Vector2>& joystickDrag() const { return joystick_; }
    static constexpr float maxJoystickDrag = 3.f;

    // Fed by the driver, before the frame that sees them.
    void PointerDown(const Vector2& position);
    void PointerUp();
    void PointerMove(const Vector2& position) { position_ = position; }
    void KeyPress(std::string key) { keys_.insert(std::move(key)); }
    void SetJoystickDrag(std::optional<Vector2> drag);

    void EndFrame();

private:
    bool held_ = false;
    bool pressed_ = false;
    bool released_ = false;
    Vector2 position_{0.f};
    std::set<std::string> keys_;
    std::optional<Vector2> joystick_;
};

}  // namespace engine
