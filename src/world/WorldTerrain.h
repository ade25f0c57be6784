#pragma once
// Builds the world's ground when the scene is created: on the terrain's object, before the terrain collider is
// switched on, it fills the Terrain's data from the world layout (heightmap and painted trees) and adds one
// water volume per lake as a child: a trigger box on the layer "Water" whose top is the lake's surface.
// List it before the Terrain and the TerrainCollider on the object.

#include <vector>

#include "engine/core/Component.h"
#include "engine/scene/Binding.h"
#include "world/TerrainGenerator.h"
#include "world/WorldLayout.h"

class WorldTerrain : public engine::Component {
public:
    static constexpr const char* kWaterLayer = "Water";
    static constexpr const char* kWaterObjectName = "Water";

    engine::Asset<WorldLayout> layout;

    static void DescribeFields(engine::FieldBinder<WorldTerrain>& b) { b("layout", &WorldTerrain::layout); }

    void Awake() override;

    // The water volumes made at creation, in the layout's lake order.
    const std::vector<WaterVolume>& waterVolumes() const { return water_; }

private:
    std::vector<WaterVolume> water_;
};
