#pragma once
// Tags a ground collider (layer "terrain") with the region it belongs to, for the prey spawner. A ground that
// spans several regions (the open world is one heightfield) names the world layout instead: the region at a
// point is then the layout's region there, and `worldId` stands for points the layout does not cover.

#include "Data/WorldName.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/scene/Binding.h"
#include "world/WorldLayout.h"

class TerrainInfo : public engine::Component {
public:
    // Region number, 0 to 3 (`GameplayManager2::WorldIdToWorldName`).
    int worldId = 0;
    // Optional: the layout whose regions the ground carries, measured from this object's position.
    engine::Asset<WorldLayout> regionsLayout;

    static void DescribeFields(engine::FieldBinder<TerrainInfo>& b) {
        b("worldId", &TerrainInfo::worldId)("regionsLayout", &TerrainInfo::regionsLayout);
    }

    // The region number of the ground at a world point.
    int WorldIdAt(const engine::Vector3& worldPoint) const;
};
