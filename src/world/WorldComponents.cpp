#include "world/WorldComponents.h"

#include "world/CameraBehaviour.h"
#include "world/GameplayManager2.h"
#include "world/HomeCave.h"
#include "world/WorldTerrain.h"

void RegisterWorldComponents(engine::ComponentRegistry& registry) {
    registry.Register<GameplayManager2>("GameplayManager2");
    registry.Register<CameraBehaviour>("CameraBehaviour");
    registry.Register<HomeCave>("HomeCave");
    registry.Register<WorldTerrain>("WorldTerrain");
}
