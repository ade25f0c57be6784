#pragma once
#include "engine/scene/ComponentRegistry.h"

// Registers the component types of the world folder with the scene loader.
void RegisterWorldComponents(engine::ComponentRegistry& registry);
