#pragma once
// Registers the interface component types with the scene loader.

namespace engine {
class ComponentRegistry;
void RegisterUiComponents(ComponentRegistry& registry);
}  // namespace engine
