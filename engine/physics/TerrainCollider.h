#pragma once
// The collider of the Terrain on the same object: a heightfield whose surface is the terrain's SurfaceHeight
// triangles. Without a Terrain on its object it has no shape and stays out of the world (with a warning).
// Rays from below the surface pass through it.

#include "engine/physics/Collider.h"

namespace engine {

class TerrainCollider final : public Collider {
public:
    ColliderGeometry geometry() const override;
    static void DescribeFields(FieldBinder<TerrainCollider>& b) { b.Base<Collider>(); }
};

}  // namespace engine
