#pragma once
// Points of an animal model that scene data refers to; no behaviour reads them here.

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/scene/Binding.h"
#include "framework/ObjectFollower.h"

class AnimalBody : public engine::Component {
public:
    engine::Ref<ObjectFollower> lookAtTargetObjectFollower;
    engine::Ref<engine::Transform> mouthPoint;
    engine::Ref<engine::Transform> backPoint;

    static void DescribeFields(engine::FieldBinder<AnimalBody>& b) {
        b("lookAtTargetObjectFollower", &AnimalBody::lookAtTargetObjectFollower);
        b("mouthPoint", &AnimalBody::mouthPoint)("backPoint", &AnimalBody::backPoint);
    }
};
