#include "framework/ObjectFollower.h"

void ObjectFollower::SetTarget(engine::Ref<engine::Transform> newTarget, bool setPositionToTargetsPosition) {
    if (!newTarget) return;
    target = std::move(newTarget);
    if (setPositionToTargetsPosition) transform().setPosition(target->position());
    startPositionDifference = transform().position() - target->position();
}

void ObjectFollower::LateUpdate() {
    if (!target) return;
    const engine::Vector3 goal = target->position() + startPositionDifference;
    engine::Vector3 p = transform().position();
    if (followX) p.x = goal.x;
    if (followY) p.y = goal.y;
    if (followZ) p.z = goal.z;
    transform().setPosition(p);
}
