#include "GameComponents.h"

#include "framework/FrameworkComponents.h"

void RegisterGameComponents(engine::ComponentRegistry& registry) { RegisterFrameworkComponents(registry); }
