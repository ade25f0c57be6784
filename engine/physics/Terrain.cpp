#include "engine/physics/Terrain.h"

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"

namespace engine {

Vector3 Terrain::GetPosition() const { return transform().position(); }

float Terrain::SampleHeight(const Vector3& worldPosition) const {
    const Vector3 local = worldPosition - GetPosition();
    return terrainData.SurfaceHeight(local.x, local.z);
}

Vector3 Terrain::TreeWorldPosition(const TreeInstance& tree) const {
    const Vector3 size = terrainData.size();
    return GetPosition() + Vector3(tree.position.x * size.x, tree.position.y * size.y, tree.position.z * size.z);
}

Ref<Terrain> Terrain::activeTerrain() {
    Engine* engine = Engine::TryCurrent();
    return engine ? engine->FindObjectOfType<Terrain>() : Ref<Terrain>();
}

}  // namespace engine
