#pragma once
// Keeps an interface element at the main camera's screen point of a world object, every frame: the point is
// the object's position plus an offset along the object's own right, up and forward axes.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/scene/Binding.h"

class WorldToScreenUIHandler : public engine::Component {
public:
    engine::Ref<engine::GameObject> objectToFollow;
    engine::Vector3 objectToFollowOffset{0.f};
    // The main camera, taken when the scene starts.
    engine::Ref<engine::Camera> camera;

    static void DescribeFields(engine::FieldBinder<WorldToScreenUIHandler>& b) {
        b("objectToFollowOffset", &WorldToScreenUIHandler::objectToFollowOffset);
    }

    void Start() override;
    // After the camera has moved for the frame.
    void LateUpdate() override;

    // The followed world point of `followed` for `offset` along its own axes.
    static engine::Vector3 FollowedPoint(const engine::Transform& followed, const engine::Vector3& offset);
};
