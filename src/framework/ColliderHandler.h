#pragma once
// Sits on an object with colliders and forwards its trigger, collision and pointer contacts to callbacks that
// the owning part assigns (each callback replaces the one assigned before; an unassigned one ignores the
// contact). Stay contacts can be thinned out by a cooldown: after one is forwarded the following ones are
// ignored for that many seconds of game time; a negative cooldown forwards every one.

#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/scene/Binding.h"

class ColliderHandler : public engine::Component {
public:
    using TriggerFunction = std::function<void(engine::Collider& other)>;
    using CollisionFunction = std::function<void(engine::Collision& collision)>;
    using MouseFunction = std::function<void()>;

    static constexpr float noStayCooldown = -1.f;

    // Objects that stand behind this collider; entry 0 of a wolf's collider is the wolf.
    std::vector<engine::Ref<engine::GameObject>> listenersList;
    float triggerStayDetectionCooldown = noStayCooldown;
    float collisionStayDetectionCooldown = noStayCooldown;

    TriggerFunction onTriggerEnterFunction;
    TriggerFunction onTriggerStayFunction;
    TriggerFunction onTriggerExitFunction;
    CollisionFunction onCollisionEnterFunction;
    CollisionFunction onCollisionStayFunction;
    CollisionFunction onCollisionExitFunction;
    MouseFunction onMouseDownFunction;
    MouseFunction onMouseDragFunction;
    MouseFunction onMouseEnterFunction;
    MouseFunction onMouseExitFunction;
    MouseFunction onMouseOverFunction;
    MouseFunction onMouseUpFunction;
    MouseFunction onMouseUpAsButtonFunction;

    bool isDetectingTriggerStay = true;
    bool isDetectingCollisionStay = true;

    // The colliders of this object, gathered at creation; ResetColliders switches them off and on again.
    std::vector<engine::Ref<engine::Collider>> colliders;

    static void DescribeFields(engine::FieldBinder<ColliderHandler>& b) {
        b("listenersList", &ColliderHandler::listenersList);
        b("triggerStayDetectionCooldown", &ColliderHandler::triggerStayDetectionCooldown);
        b("collisionStayDetectionCooldown", &ColliderHandler::collisionStayDetectionCooldown);
    }

    void Awake() override;
    // Disables every gathered collider, then enables them all again, so that the physics step reports fresh
    // enter contacts for whatever overlaps them.
    void ResetColliders();

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void OnCollisionEnter(engine::Collision& collision) override;
    void OnCollisionStay(engine::Collision& collision) override;
    void OnCollisionExit(engine::Collision& collision) override;

    // The engine's pointer steps over this object: down, up, and a click (down and up over it) as up-as-button.
    void OnPointerDown(const engine::PointerEventData&) override { OnMouseDown(); }
    void OnPointerUp(const engine::PointerEventData&) override { OnMouseUp(); }
    void OnPointerClick(const engine::PointerEventData&) override { OnMouseUpAsButton(); }

    // Pointer contacts over the collider.
    void OnMouseDown() { Call(onMouseDownFunction); }
    void OnMouseDrag() { Call(onMouseDragFunction); }
    void OnMouseEnter() { Call(onMouseEnterFunction); }
    void OnMouseExit() { Call(onMouseExitFunction); }
    void OnMouseOver() { Call(onMouseOverFunction); }
    void OnMouseUp() { Call(onMouseUpFunction); }
    void OnMouseUpAsButton() { Call(onMouseUpAsButtonFunction); }

    // The stay rule, shared by trigger and collision stays: while detection is on, `forward` runs; then, with a
    // cooldown of 0 or more, detection goes off through a delayed call without delay and on again through one
    // after the cooldown, both in game time and both owned by this handler.
    void ForwardTriggerStay(const std::function<void()>& forward);
    void ForwardCollisionStay(const std::function<void()>& forward);

private:
    static void Call(const MouseFunction& f) {
        if (f) f();
    }
    void ForwardStay(bool ColliderHandler::*detecting, float cooldown, const std::function<void()>& forward);
};
