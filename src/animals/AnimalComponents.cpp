#include "animals/AnimalComponents.h"

#include "animals/AnimalBody.h"
#include "animals/AnimalModel.h"
#include "animals/BiteUI.h"
#include "animals/CardLootModel.h"
#include "animals/ExitBossTrigger.h"
#include "animals/PredatorAnimal.h"
#include "animals/PreyAnimal.h"
#include "animals/TouchJoystickSprint.h"

void RegisterAnimalComponents(engine::ComponentRegistry& registry) {
    registry.Register<PredatorAnimal>("PredatorAnimal");
    registry.Register<PreyAnimal>("PreyAnimal");
    registry.Register<AnimalBody>("AnimalBody");
    registry.Register<AnimalModel>("AnimalModel");
    registry.Register<TouchJoystickSprint>("TouchJoystickSprint");
    registry.Register<CardLootModel>("CardLootModel");
    registry.Register<BiteUI>("BiteUI");
    registry.Register<ExitBossTrigger>("ExitBossTrigger");
}
