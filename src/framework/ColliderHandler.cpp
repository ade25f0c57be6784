#include "framework/ColliderHandler.h"

#include "engine/packages/Tween.h"
#include "framework/Utils.h"

void ColliderHandler::Awake() { colliders = Utils::GetAllColliderComponentsInObject(gameObject()); }

void ColliderHandler::ResetColliders() {
    auto list = colliders;
    for (auto& c : list)
        if (c) c->setEnabled(false);
    for (auto& c : list)
        if (c) c->setEnabled(true);
}

void ColliderHandler::OnTriggerEnter(engine::Collider& other) {
    if (onTriggerEnterFunction) onTriggerEnterFunction(other);
}
void ColliderHandler::OnTriggerStay(engine::Collider& other) {
    ForwardTriggerStay([&] {
        if (onTriggerStayFunction) onTriggerStayFunction(other);
    });
}
void ColliderHandler::OnTriggerExit(engine::Collider& other) {
    if (onTriggerExitFunction) onTriggerExitFunction(other);
}
void ColliderHandler::OnCollisionEnter(engine::Collision& collision) {
    if (onCollisionEnterFunction) onCollisionEnterFunction(collision);
}
void ColliderHandler::OnCollisionStay(engine::Collision& collision) {
    ForwardCollisionStay([&] {
        if (onCollisionStayFunction) onCollisionStayFunction(collision);
    });
}
void ColliderHandler::OnCollisionExit(engine::Collision& collision) {
    if (onCollisionExitFunction) onCollisionExitFunction(collision);
}

void ColliderHandler::ForwardTriggerStay(const std::function<void()>& forward) {
    ForwardStay(&ColliderHandler::isDetectingTriggerStay, triggerStayDetectionCooldown, forward);
}
void ColliderHandler::ForwardCollisionStay(const std::function<void()>& forward) {
    ForwardStay(&ColliderHandler::isDetectingCollisionStay, collisionStayDetectionCooldown, forward);
}

void ColliderHandler::ForwardStay(bool ColliderHandler::*detecting, float cooldown,
                                  const std::function<void()>& forward) {
    if (!(this->*detecting)) return;
    if (forward) forward();
    if (!(cooldown >= 0.f)) return;
    engine::Ref<ColliderHandler> self(this);
    engine::Ref<engine::Object> owner(this);
    engine::tween::DelayedCall(
        0.f,
        [self, detecting] {
            if (self) self.get()->*detecting = false;
        },
        false, owner);
    engine::tween::DelayedCall(
        cooldown,
        [self, detecting] {
            if (self) self.get()->*detecting = true;
        },
        false, owner);
}
