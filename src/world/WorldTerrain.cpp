#include "world/WorldTerrain.h"

#include "engine/core/Engine.h"
#include "engine/core/Layers.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Terrain.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/services/Log.h"

void WorldTerrain::Awake() {
    auto terrain = GetComponent<engine::Terrain>();
    if (!terrain || !layout) {
        engine::Log::Warning("WorldTerrain on \"" + gameObject().name() + "\" needs a Terrain and a layout");
        return;
    }
    const TerrainGenerator generator(*layout);
    terrain->terrainData = generator.Generate();
    // A collider that is already in the world takes the new heights when it is put in again.
    if (auto collider = GetComponent<engine::TerrainCollider>(); collider && collider->registered()) {
        collider->setEnabled(false);
        collider->setEnabled(true);
    }

    water_ = generator.WaterVolumes();
    const engine::Vector3 corner = terrain->GetPosition();
    const int waterLayer = engine::NameToLayer(kWaterLayer).value_or(0);
    for (const WaterVolume& volume : water_) {
        engine::GameObject& water =
            gameObject().engine().CreateGameObjectInScene(kWaterObjectName, gameObject().scene(), &transform());
        water.SetActive(false);
        water.setLayer(waterLayer);
        water.transform().setPosition(corner + volume.center);
        auto& box = water.AddComponent<engine::BoxCollider>();
        box.size = volume.size;
        box.isTrigger = true;
        water.SetActive(true);
    }
}
