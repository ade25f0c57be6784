#pragma once
// A box collider: `size` along the local axes around `center`.

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider final : public Collider {
public:
    Vector3 center{0.f};
    Vector3 size{1.f};

    ColliderGeometry geometry() const override;
    static void DescribeFields(FieldBinder<BoxCollider>& b) {
        b.Base<Collider>();
        b("center", &BoxCollider::center)("size", &BoxCollider::size);
    }
};

}  // namespace engine
