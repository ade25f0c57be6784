#pragma once
// A capsule collider: `height` is the whole length along `direction`, the rounded ends included (a height
// below 2 × radius makes a sphere).

#include "engine/physics/Collider.h"

namespace engine {

class CapsuleCollider final : public Collider {
public:
    Vector3 center{0.f};
    float radius = 0.5f;
    float height = 2.f;
    CapsuleDirection direction = CapsuleDirection::Y;

    ColliderGeometry geometry() const override;
    static void DescribeFields(FieldBinder<CapsuleCollider>& b) {
        b.Base<Collider>();
        b("center", &CapsuleCollider::center)("radius", &CapsuleCollider::radius)("height", &CapsuleCollider::height);
        b("direction", &CapsuleCollider::direction);
    }
};

}  // namespace engine
