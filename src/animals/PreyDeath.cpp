#include "animals/PreyAnimal.h"

class CardLootModel : public engine::Component {};

engine::Routine PreyAnimal::Die() { co_return; }
engine::Routine PreyAnimal::ShowCardLootModelsCoroutine(engine::Vector3) { co_return; }
engine::Routine PreyAnimal::SpawnCardLootModelsCoroutine(engine::Vector3, std::vector<engine::Ref<CardLootModel>>&) {
    co_return;
}
std::vector<std::pair<engine::TemplateRef, int>> PreyAnimal::GetCardLootToSpawn() const { return {}; }
void PreyAnimal::SendCardLootModelsToCardMenuIcon(std::vector<engine::Ref<CardLootModel>>&) {}
