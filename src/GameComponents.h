#pragma once
#include "engine/scene/ComponentRegistry.h"

// Registers every game component type with the scene loader (one call per source folder).
void RegisterGameComponents(engine::ComponentRegistry& registry);
