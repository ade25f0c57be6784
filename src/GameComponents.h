#pragma once
#include "engine/core/Engine.h"

// Registers the game with an engine: every game component type with the scene loader (one call per source
// folder) and the game's physics layer names.
void RegisterGame(engine::Engine& engine);
