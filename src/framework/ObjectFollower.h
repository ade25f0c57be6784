#pragma once
// Keeps the object at a fixed offset from a target on the axes it follows: every frame, after all movement,
// each followed axis becomes the target's coordinate plus the offset fixed when the target was set; the other
// axes keep the object's own coordinate.

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/scene/Binding.h"

class ObjectFollower : public engine::Component {
public:
    bool followX = true;
    bool followY = true;
    bool followZ = true;
    engine::Ref<engine::Transform> target;
    engine::Vector3 startPositionDifference{0.f};

    static void DescribeFields(engine::FieldBinder<ObjectFollower>& b) {
        b("followX", &ObjectFollower::followX)("followY", &ObjectFollower::followY)("followZ", &ObjectFollower::followZ);
        b("target", &ObjectFollower::target);
    }

    // An empty target is ignored. Otherwise it is stored, the object first moves onto it when asked, and the
    // offset becomes own position - target position.
    void SetTarget(engine::Ref<engine::Transform> newTarget, bool setPositionToTargetsPosition);

    void Awake() override { SetTarget(target, false); }
    void LateUpdate() override;
};
