/*
 * Turns a world point into a region number through the layout's weights, or gives worldId when
 * there is no layout or the point lies outside it.
 */
#include "world/TerrainInfo.h"

#include "engine/core/Transform.h"
#include "world/TerrainGenerator.h"

int TerrainInfo::WorldIdAt(const engine::Vector3& worldPoint) const {
    if (!regionsLayout) return worldId;
    const engine::Vector3 local = worldPoint - transform().position();
    const WorldLayout& layout = *regionsLayout;
    if (local.x < 0.f || local.z < 0.f || local.x > layout.size.x || local.z > layout.size.z) return worldId;
    return static_cast<int>(TerrainGenerator(layout).RegionAt(local.x, local.z));
}
