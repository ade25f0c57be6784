#pragma once
#include "engine/scene/ComponentRegistry.h"

// Registers the framework's component types with the scene loader.
void RegisterFrameworkComponents(engine::ComponentRegistry& registry);
