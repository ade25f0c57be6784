#pragma once
// Keeps the object facing a target: every frame, after all movement, its forward axis points at the target's
// position with the world's up as its up.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/scene/Binding.h"

class LookAtObject : public engine::Component {
public:
    engine::Ref<engine::GameObject> target;

    static void DescribeFields(engine::FieldBinder<LookAtObject>& b) { b("target", &LookAtObject::target); }

    void LateUpdate() override;
};
