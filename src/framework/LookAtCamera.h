#pragma once
// Keeps the object facing the main camera: every frame, after all movement, if there is a main camera, its
// forward axis points at the camera's position with the world's up as its up.

#include "engine/core/Component.h"

class LookAtCamera : public engine::Component {
public:
    void LateUpdate() override;
};
