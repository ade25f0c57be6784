#pragma once
// Keeps the object facing the camera: every frame, after all movement, its forward axis points at the camera's
// position with the world's up as its up. The camera is the one in `cameraTransform`.

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/scene/Binding.h"

class LookAtCamera : public engine::Component {
public:
    engine::Ref<engine::Transform> cameraTransform;

    static void DescribeFields(engine::FieldBinder<LookAtCamera>& b) {
        b("cameraTransform", &LookAtCamera::cameraTransform);
    }

    void LateUpdate() override;
};
