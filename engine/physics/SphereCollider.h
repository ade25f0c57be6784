#pragma once
// A sphere collider of `radius` around `center`.

#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider final : public Collider {
public:
    Vector3 center{0.f};
    float radius = 0.5f;

    ColliderGeometry geometry() const override;
    static void DescribeFields(FieldBinder<SphereCollider>& b) {
        b.Base<Collider>();
        b("center", &SphereCollider::center)("radius", &SphereCollider::radius);
    }
};

}  // namespace engine
