#include "animals/Animal.h"

#include <algorithm>
#include <cstdint>

#include "framework/GameManager.h"
#include "framework/Utils.h"
#include "ui/AnimalLevelTag.h"

void Animal::Setup() {
    if (SetupReferences()) animalLevelTag->ToggleAnimalLevelTag(false);
}

bool Animal::SetupReferences() {
    auto tags = Utils::GetAllChildrenWithComponent<AnimalLevelTag>(gameObject(), false);
    if (tags.empty()) return false;
    animalLevelTag = engine::Ref<AnimalLevelTag>(tags.front());
    return true;
}

void Animal::ChangeState(engine::Routine nextState) {
    OnChangedState();
    if (currentState) StopCoroutine(currentState);
    engine::RoutineHandle started = StartCoroutine(std::move(nextState));
    currentState = started;
}

float Animal::GetSpeed() const {
    if (!animalSettings) return 0.f;
    std::int64_t a = static_cast<std::int64_t>(animalSettings->baseSpeed) +
                     static_cast<std::int64_t>(level) * animalSettings->speedIncreasePerLevel;
    a = std::min<std::int64_t>(a, animalSettings->maxSpeed);
    return static_cast<float>(a / speedDivisor);
}

engine::Transform& Animal::body() const { return animator ? animator->transform() : transform(); }

std::string Animal::LogName() const { return animalSettings ? animalSettings->displayName : gameObject().name(); }

namespace {
void PlayAt(const AudioManager::SoundTemplate& sound, const engine::Ref<engine::CharacterController>& source) {
    AudioManager* audio = GameManager::instance ? GameManager::instance->audioManager.get() : nullptr;
    if (!audio || !source) return;
    audio->PlaySound(sound, false, &source->gameObject());
}
}  // namespace

void Animal::OnAnimationReachedStep() {
    AudioManager* audio = GameManager::instance ? GameManager::instance->audioManager.get() : nullptr;
    if (audio && controller)
        audio->PlayKeptSound(audio->stepMediumSoundTemplate, controller->gameObject(), stepSounds_);
}

void Animal::OnAnimationReachedYawn() { PlayAt(yawnSoundTemplate, controller); }
