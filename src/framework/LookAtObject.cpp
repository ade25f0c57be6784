#include "framework/LookAtObject.h"

#include "engine/core/Transform.h"

void LookAtObject::LateUpdate() {
    if (target) transform().LookAt(target->transform().position(), engine::math::Up());
}
