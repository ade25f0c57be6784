#include "engine/physics/TerrainCollider.h"

#include "engine/physics/Terrain.h"

namespace engine {

ColliderGeometry TerrainCollider::geometry() const {
    ColliderGeometry g;
    auto terrain = GetComponent<Terrain>();
    if (!terrain) return g;
    g.kind = ColliderGeometry::Kind::Heightfield;
    g.upright = true;
    g.heightfield = terrain->terrainData.samples();
    return g;
}

}  // namespace engine
