#include "GameComponents.h"

#include "animals/AnimalComponents.h"
#include "framework/FrameworkComponents.h"
#include "ui/InterfaceComponents.h"
#include "world/WorldComponents.h"

void RegisterGameComponents(engine::ComponentRegistry& registry) {
    RegisterFrameworkComponents(registry);
    RegisterAnimalComponents(registry);
    RegisterWorldComponents(registry);
    RegisterInterfaceComponents(registry);
}
