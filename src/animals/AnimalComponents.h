#pragma once
#include "engine/scene/ComponentRegistry.h"

// Registers the component types of the animals folder with the scene loader.
void RegisterAnimalComponents(engine::ComponentRegistry& registry);
