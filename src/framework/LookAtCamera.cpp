#include "framework/LookAtCamera.h"

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

void LookAtCamera::LateUpdate() {
    if (const engine::Camera* camera = engine::Camera::main())
        transform().LookAt(camera->transform().position(), engine::math::Up());
}
