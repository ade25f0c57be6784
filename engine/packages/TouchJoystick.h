#pragma once
// The on-screen joystick: a pan gesture over a screen rectangle, turned into a stick vector.
//
// A drag starts when the pointer goes down inside `rectangle` (screen pixels, origin lower left) and lasts while
// it is held; or while the driver's scripted joystick (Input::joystickDrag) is set. The finger's offset from the
// press point is measured against the base radius E (rangeRadius, or (width + height) / 4 of the rectangle); the
// knob may travel E × rangeMultiplier. Each update of a drag:
//   1. offset o = pointer − press point (a scripted drag of vector v gives o = v × E);
//   2. onBeforeClamp may change the range multiplier for this update only (JoystickUpdate::rangeMultiplier);
//   3. the knob offset is o clamped to length E × that multiplier;
//   4. the stick vector is the knob offset / E, clamped to length 1 (x right, y up / forward); for a scripted
//      drag that the knob's range holds it is v itself (a drag longer than 1 stands for a finger past the
//      normal ring: its vector is the same direction at length 1);
//   5. onJoystickMove(vector), then onJoystickExecuted(*this, vector).
// The drag ends when the pointer is released, the scripted drag is cleared, or the component is disabled or its
// object deactivated: phase() becomes Ended, then onJoystickExecuted(*this, last vector) and
// onJoystickRelease(last vector) are called. A drag whose object is being destroyed ends without callbacks.
// A press in the same frame as its release (a tap) makes a drag of one update that ends at once.
//
// While a drag runs, only its own source drives it (a scripted drag ignores the pointer and the other way
// round); the scripted drag takes precedence when both could start in the same frame. Joysticks update in the
// input step of the frame (TouchJoystickSystem), before the update step. Callbacks may deactivate or destroy the
// joystick.

#include <functional>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/render/Rect.h"
#include "engine/scene/Binding.h"

namespace engine {

class Input;

// {"x": px, "y": px, "width": px, "height": px}, all four given; width and height not negative.
template <>
struct Codec<Rect> {
    static void Read(const Json& j, Rect& v, BindContext& c);
};

enum class JoystickPhase {
    Idle,      // no drag yet
    Dragging,  // a drag is running
    Ended,     // the last drag has ended (until the next one starts)
};

// One update of a drag, as onBeforeClamp sees it.
struct JoystickUpdate {
    Vector2 offset{0.f};       // finger offset from the press point, pixels
    float baseRadius = 0;      // E, pixels
    float rangeMultiplier = 1; // the knob may travel baseRadius × this in this update; the hook may change it
    float maxDistance() const { return baseRadius * rangeMultiplier; }
};

class TouchJoystick : public Component {
public:
    Rect rectangle;                    // screen pixels, origin lower left
    std::optional<float> rangeRadius;  // E in pixels; none: (width + height) / 4 of the rectangle
    float rangeMultiplier = 1;         // knob travel in units of E (negative or NaN counts as 0)

    static void DescribeFields(FieldBinder<TouchJoystick>& b) {
        b("rectangle", &TouchJoystick::rectangle)("rangeRadius", &TouchJoystick::rangeRadius);
        b("rangeMultiplier", &TouchJoystick::rangeMultiplier);
    }

    // Hooks; each may be empty.
    std::function<void(TouchJoystick&, JoystickUpdate&)> onBeforeClamp;
    std::function<void(Vector2)> onJoystickMove;
    std::function<void(Vector2)> onJoystickRelease;
    std::function<void(TouchJoystick&, Vector2)> onJoystickExecuted;  // every update, the ending one included

    JoystickPhase phase() const { return phase_; }
    bool isDragging() const { return phase_ == JoystickPhase::Dragging; }
    bool ended() const { return phase_ == JoystickPhase::Ended; }
    bool scripted() const { return isDragging() && source_ == Source::Script; }
    // Of the running drag (zero when none): the stick vector, the clamped knob offset in pixels, the finger's
    // offset (unclamped) and the press point.
    Vector2 vector() const { return isDragging() ? vector_ : Vector2(0.f); }
    Vector2 knobOffset() const { return isDragging() ? knob_ : Vector2(0.f); }
    Vector2 fingerOffset() const { return isDragging() ? finger_ : Vector2(0.f); }
    Vector2 pressPoint() const { return isDragging() ? press_ : Vector2(0.f); }
    // E in pixels; 0 when the radius or the rectangle gives none.
    float baseRadius() const;

    void Awake() override;
    void OnDisable() override;

    // One input step: starts, updates or ends the drag from the pointer and the scripted joystick. The joystick
    // system calls it in the input step of every frame while the component is active and enabled.
    void ProcessInput(const Input& input);

private:
    enum class Source { Pointer, Script };
    // One update from a finger offset; `exact` is the scripted vector, kept as it is when the knob is not clamped.
    void step(Vector2 offset, std::optional<Vector2> exact);
    void endDrag();
    bool beingDestroyed() const;

    JoystickPhase phase_ = JoystickPhase::Idle;
    Source source_ = Source::Pointer;
    Vector2 press_{0.f};
    Vector2 finger_{0.f};
    Vector2 knob_{0.f};
    Vector2 vector_{0.f};
    bool warnedNoRadius_ = false;
};

// Every awoken joystick of an engine, updated in the input step in the order they awoke.
class TouchJoystickSystem : public EngineSystem {
public:
    explicit TouchJoystickSystem(Engine& engine) : engine_(&engine) {}
    void Add(TouchJoystick& joystick) { joysticks_.push_back(Ref<TouchJoystick>(&joystick)); }
    void ProcessInput() override;

private:
    Engine* engine_;
    std::vector<Ref<TouchJoystick>> joysticks_;
};

}  // namespace engine
