#pragma once
// A terrain: a heightmap placed at its transform's position (rotation and scale are not applied), and trees.

#include "engine/core/Component.h"
#include "engine/physics/TerrainData.h"

namespace engine {

class Terrain final : public Component {
public:
    TerrainData terrainData;

    // The world position of the heightmap's corner (sample 0, 0): the transform's position.
    Vector3 GetPosition() const;
    // The height of the terrain's surface under a world position, measured from the terrain's own y (add
    // GetPosition().y for a world height). It is the collider's surface: a ray straight down hits the terrain
    // collider at GetPosition().y + SampleHeight(p). Positions beyond the edges take the nearest edge point.
    float SampleHeight(const Vector3& worldPosition) const;
    // Where a tree instance stands in the world (its normalized y scaled by the terrain's height).
    Vector3 TreeWorldPosition(const TreeInstance& tree) const;

    // The first terrain on an active object, or null.
    static Ref<Terrain> activeTerrain();

    static void DescribeFields(FieldBinder<Terrain>& b) { b("terrainData", &Terrain::terrainData); }
};

}  // namespace engine
