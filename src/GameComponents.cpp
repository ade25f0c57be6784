#include "GameComponents.h"

#include <string_view>
#include <utility>

#include "animals/AnimalComponents.h"
#include "engine/scene/ComponentRegistry.h"
#include "framework/FrameworkComponents.h"
#include "ui/InterfaceComponents.h"
#include "world/WorldComponents.h"

namespace {
// The game's physics layers (the engine names its own: Default, TransparentFX, Ignore Raycast and UI).
constexpr std::pair<int, std::string_view> kGameLayers[] = {
    {4, "Water"},    {8, "terrain"}, {9, "Tree"},       {10, "bossArea"}, {11, "minimap"},
    {12, "Ragdoll"}, {13, "Obstacle"}, {14, "Prey"}, {15, "Predator"},
};
}  // namespace

void RegisterGame(engine::Engine& engine) {
    for (const auto& [layer, name] : kGameLayers) engine.layers().Define(layer, name);
    engine::ComponentRegistry& registry = engine.registry();
    RegisterFrameworkComponents(registry);
    RegisterAnimalComponents(registry);
    RegisterWorldComponents(registry);
    RegisterInterfaceComponents(registry);
}
