#pragma once
#include "engine/scene/ComponentRegistry.h"

// Registers the component types of the interface folder's menus with the scene loader, and their button calls.
void RegisterInterfaceComponents(engine::ComponentRegistry& registry);
