/*
 * Walks the terrain's painted trees, picks a template by prototype index, instantiates it under
 * this object and then destroys the copy's active children.
 */
#include "world/TerrainTreesConverter.h"

#include "engine/core/Engine.h"
#include "engine/physics/Terrain.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/services/Log.h"

void TerrainTreesConverter::CreateDummyTreeColliders() {
    auto terrain = GetComponent<engine::Terrain>();
    if (!terrain) {
        engine::Log::Warning("TerrainTreesConverter on \"" + gameObject().name() + "\" needs a Terrain");
        return;
    }
    const engine::Vector3 size = terrain->terrainData.size();
    const engine::Vector3 corner = terrain->GetPosition();
    for (const engine::TreeInstance& tree : terrain->terrainData.treeInstances) {
        // An index without a template, like an unset template below, skips that tree without a log
        // line.
        if (tree.prototypeIndex < 0 || static_cast<std::size_t>(tree.prototypeIndex) >= TreePrototypes.size()) continue;
        const engine::TemplateRef& prototype = TreePrototypes[static_cast<std::size_t>(tree.prototypeIndex)];
        if (!prototype) continue;
        // Tree positions are fractions of the terrain's size, as TerrainGenerator writes them:
        // with a size of 200, an x of 0.25 stands 50 from the corner.
        const engine::Vector3 at = corner + size * tree.position;
        engine::GameObject& copy = engine::Instantiate(prototype, at, engine::math::Identity(), &transform());
        // The visible parts go; an inactive child stays with everything under it.
        engine::Transform& root = copy.transform();
        for (std::size_t i = 0; i < root.childCount(); ++i) {
            engine::GameObject& child = root.GetChild(i).gameObject();
            if (child.activeSelf()) gameObject().engine().Destroy(child);
        }
    }
}
