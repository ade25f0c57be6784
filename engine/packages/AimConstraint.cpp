#include "engine/packages/AimConstraint.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"

namespace engine {

void AimConstraint::LateUpdate() {
    Transform& t = transform();
    const Quaternion local = t.localRotation();
    if (!written_ || local != *written_) rest_ = local;  // posed by something else since our last write
    const float w = std::isfinite(weight) ? std::clamp(weight, 0.f, 1.f) : 0.f;
    const Transform* target = source.get();
    const Quaternion parent = t.parent() ? t.parent()->rotation() : math::Identity();
    const Quaternion restWorld = parent * *rest_;
    Quaternion result = restWorld;
    const Vector3 toTarget = target ? target->position() - t.position() : Vector3(0.f);
    if (w > 0 && glm::length(toTarget) > math::Epsilon && glm::length(aimVector) > math::Epsilon) {
        // The rotation that takes the local aim and up axes onto the direction to the target and the world up.
        const Quaternion axes = math::LookRotation(aimVector, upVector);
        const Quaternion aimed = math::LookRotation(toTarget, worldUpVector, restWorld * axes) * glm::inverse(axes);
        result = math::Slerp(restWorld, aimed, w);
    }
    t.setRotation(result);
    written_ = t.localRotation();
}

void RigBuilder::Build() {
    if (constraints.empty()) {
        for (const auto& c : gameObject().GetComponentsInChildren<AimConstraint>(true)) c->Rebind();
        return;
    }
    for (auto& c : constraints)
        if (c) c->Rebind();
}

}  // namespace engine
