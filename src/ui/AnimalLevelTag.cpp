#include "ui/AnimalLevelTag.h"

#include <string>

#include "animals/PredatorAnimal.h"
#include "animals/PreyAnimal.h"
#include "framework/Utils.h"
#include "ui/WorldToScreenUIHandler.h"
#include "world/GameplayManager2.h"

namespace {

// Switched only on a change, so a steady frame runs no enable or disable steps.
void Show(engine::Component* widget, bool on) {
    if (widget && widget->enabled() != on) widget->setEnabled(on);
}

}  // namespace

void AnimalLevelTag::DescribeFields(engine::FieldBinder<AnimalLevelTag>& b) {
    using T = AnimalLevelTag;
    b("worldToScreenUIHandler", &T::worldToScreenUIHandler)("levelText", &T::levelText)("canvasGroup", &T::canvasGroup);
    b("skullImage", &T::skullImage)("backgroundImage", &T::backgroundImage)("crownImage", &T::crownImage);
    b("yellowBackgroundSprite", &T::yellowBackgroundSprite)("redBackgroundSprite", &T::redBackgroundSprite);
    b("crownYellowColor", &T::crownYellowColor)("crownRedColor", &T::crownRedColor);
}

void AnimalLevelTag::ToggleAnimalLevelTag(bool on) {
    if (!canvasGroup) return;
    fade_.Kill(false);
    fade_ = Utils::Fade(*canvasGroup, on, fadeTime);
}

void AnimalLevelTag::Setup() {
    animal = Utils::GetComponentInParents<Animal>(transform());
    if (worldToScreenUIHandler && animal && animal->animator)
        worldToScreenUIHandler->objectToFollow = engine::Ref<engine::GameObject>(animal->animator->gameObject());
}

void AnimalLevelTag::Update() {
    if (!animal) return;
    if (levelText && shownLevel_ != animal->level) {
        levelText->text = std::to_string(animal->level);
        shownLevel_ = animal->level;
    }
    auto level = GameplayManager2::Instance();
    const int leaderLevel = level && level->predatorLeader ? level->predatorLeader->level : 0;
    // 64 bits, so that no pair of levels overflows the difference.
    const long long above = static_cast<long long>(animal->level) - leaderLevel;
    const bool danger = above > maxLevelsAboveLeader;
    Show(skullImage.get(), danger);
    Show(levelText.get(), !danger);
    const std::string& background = danger ? redBackgroundSprite : yellowBackgroundSprite;
    if (backgroundImage && backgroundImage->sprite != background) backgroundImage->sprite = background;
    const auto* prey = dynamic_cast<const PreyAnimal*>(animal.get());
    Show(crownImage.get(), prey && prey->isBoss);
    if (crownImage) crownImage->color = danger ? crownRedColor : crownYellowColor;
}
