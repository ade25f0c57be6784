#include "framework/LookAtCamera.h"

void LookAtCamera::LateUpdate() {
    if (cameraTransform) transform().LookAt(cameraTransform->position(), engine::math::Up());
}
