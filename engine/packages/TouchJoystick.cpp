#include "engine/packages/TouchJoystick.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/services/Log.h"

namespace engine {

void Codec<Rect>::Read(const Json& j, Rect& v, BindContext& c) {
    if (!j.is_object()) c.Fail("expected a rectangle {\"x\", \"y\", \"width\", \"height\"}");
    struct Member {
        const char* name;
        float* out;
    };
    Rect r;
    const Member members[] = {{"x", &r.x}, {"y", &r.y}, {"width", &r.width}, {"height", &r.height}};
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const Member& m : members) known = known || it.key() == m.name;
        if (!known) {
            BindContext::Scope s(c, it.key());
            c.Fail("unknown field \"" + it.key() + "\"");
        }
    }
    for (const Member& m : members) {
        if (!j.contains(m.name)) c.Fail(std::string("missing \"") + m.name + "\"");
        BindContext::Scope s(c, m.name);
        Codec<float>::Read(j[m.name], *m.out, c);
    }
    if (r.width < 0 || r.height < 0) c.Fail("a rectangle's width and height must not be negative");
    v = r;
}

namespace {
// Negative or NaN multipliers count as 0; +infinity lets the knob go anywhere.
float Multiplier(float m) { return m >= 0.f ? m : 0.f; }

Vector2 ClampLength(Vector2 v, float maxLength) {
    float length = glm::length(v);
    if (length <= maxLength) return v;
    return length > 0.f && std::isfinite(length) ? v * (maxLength / length) : Vector2(0.f);
}

template <class F, class... Args>
void Call(const F& hook, Args&&... args) {
    F copy = hook;  // the hook may reassign itself while it runs
    if (copy) copy(std::forward<Args>(args)...);
}
}  // namespace

float TouchJoystick::baseRadius() const {
    float r = rangeRadius ? *rangeRadius : (rectangle.width + rectangle.height) / 4.f;
    return std::isfinite(r) && r > 0.f ? r : 0.f;
}

void TouchJoystick::Awake() { gameObject().engine().system<TouchJoystickSystem>().Add(*this); }

void TouchJoystick::OnDisable() { endDrag(); }

bool TouchJoystick::beingDestroyed() const {
    if (isDestroyed() || destroyRequested()) return true;
    for (const Transform* t = &transform(); t; t = t->parent())
        if (t->gameObject().destroyRequested()) return true;
    return false;
}

void TouchJoystick::ProcessInput(const Input& input) {
    if (!isActiveAndEnabled()) return;
    bool began = false;
    if (!isDragging()) {
        if (input.joystickDrag()) {
            source_ = Source::Script;
            press_ = Vector2(0.f);
        } else if (input.pointerPressedThisFrame() && rectangle.Contains(input.pointerPosition())) {
            source_ = Source::Pointer;
            press_ = input.pointerPosition();
        } else {
            return;
        }
        phase_ = JoystickPhase::Dragging;
        finger_ = knob_ = vector_ = Vector2(0.f);
        began = true;
        if (baseRadius() == 0.f && !warnedNoRadius_) {
            warnedNoRadius_ = true;
            Log::Warning("TouchJoystick " + transform().path() +
                         ": no range radius (set rangeRadius or give the rectangle a size); the stick stays at zero");
        }
    }
    if (source_ == Source::Script) {
        const std::optional<Vector2>& drag = input.joystickDrag();
        if (!drag) {
            endDrag();
            return;
        }
        step(*drag * baseRadius(), *drag);
        return;
    }
    // The release frame ends the drag with the vector it had; a tap still gets its one update.
    if (began || input.pointerHeld()) step(input.pointerPosition() - press_, std::nullopt);
    if (isDragging() && !input.pointerHeld()) endDrag();
}

void TouchJoystick::step(Vector2 offset, std::optional<Vector2> exact) {
    const float radius = baseRadius();
    JoystickUpdate update{offset, radius, Multiplier(rangeMultiplier)};
    Call(onBeforeClamp, *this, update);
    if (!isDragging()) return;  // the hook ended the drag
    const float multiplier = Multiplier(update.rangeMultiplier);
    const float maxDistance = radius * multiplier;
    // A scripted vector is compared in units of the base radius, so that it comes through exactly.
    const bool clamped = exact ? !(glm::length(*exact) <= multiplier) : !(glm::length(offset) <= maxDistance);
    finger_ = offset;
    knob_ = ClampLength(offset, maxDistance);
    if (exact && !clamped && glm::length(*exact) <= 1.f)
        vector_ = *exact;
    else
        vector_ = radius > 0.f ? ClampLength(knob_ / radius, 1.f) : Vector2(0.f);
    const Vector2 v = vector_;
    Call(onJoystickMove, v);
    if (isDragging()) Call(onJoystickExecuted, *this, v);
}

void TouchJoystick::endDrag() {
    if (!isDragging()) return;
    const Vector2 last = vector_;
    phase_ = JoystickPhase::Ended;
    finger_ = knob_ = vector_ = Vector2(0.f);
    if (beingDestroyed()) return;
    Call(onJoystickExecuted, *this, last);
    Call(onJoystickRelease, last);
}

void TouchJoystickSystem::ProcessInput() {
    joysticks_.erase(std::remove_if(joysticks_.begin(), joysticks_.end(), [](const auto& r) { return !r; }),
                     joysticks_.end());
    // A callback may add joysticks: they wait for the next frame. Nothing else changes the list.
    const std::size_t count = joysticks_.size();
    for (std::size_t i = 0; i < count; ++i)
        if (TouchJoystick* j = joysticks_[i].get(); j && j->isActiveAndEnabled()) j->ProcessInput(engine_->input());
}

}  // namespace engine
