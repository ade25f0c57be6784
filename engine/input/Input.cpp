#include "engine/input/Input.h"

namespace engine {

void Input::PointerDown(const Vector2& position) {
    position_ = position;
    held_ = true;
    pressed_ = true;
}

void Input::PointerUp() {
    if (held_) released_ = true;
    held_ = false;
}

void Input::SetJoystickDrag(std::optional<Vector2> drag) {
    if (drag) {
        float len = glm::length(*drag);
        if (!(len <= maxJoystickDrag))
            *drag = len > 0.f && std::isfinite(len) ? *drag * (maxJoystickDrag / len) : Vector2(0.f);
    }
    joystick_ = drag;
}

void Input::EndFrame() {
    pressed_ = false;
    released_ = false;
    keys_.clear();
}

}  // namespace engine
