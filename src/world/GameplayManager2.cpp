#include "world/GameplayManager2.h"

#include "animals/PredatorAnimal.h"
#include "animals/TouchJoystickSprint.h"
#include "engine/core/Engine.h"
#include "engine/services/PreferenceStore.h"
#include "framework/PrefKeys.h"
#include "ui/CurrencyCounter.h"

void GameplayManager2::DescribeFields(engine::FieldBinder<GameplayManager2>& b) {
    b("touchJoystick", &GameplayManager2::touchJoystick)("speedLines", &GameplayManager2::speedLines);
    b("currencyCounter", &GameplayManager2::currencyCounter);
    b("predators", &GameplayManager2::predators)("predatorLeader", &GameplayManager2::predatorLeader);
    b("debug", &GameplayManager2::debug)("debugSpot", &GameplayManager2::debugSpot);
}

void GameplayManager2::Awake() {
    engagedPreys.Clear();
    curPredIdx = 0;
    curPredator = predators.empty() ? engine::Ref<PredatorAnimal>() : predators.front();
    if (touchJoystick)
        touchJoystick->onJoystickExecuted = [self = engine::Ref<GameplayManager2>(this)](
                                                engine::TouchJoystick& joystick, engine::Vector2 direction) {
            if (self) self->OnJoystickExecuted(joystick, direction);
        };
    engine::PreferenceStore& prefs = gameObject().engine().prefs();
    isHomeEnabled = prefs.GetInt(PrefKeys::kHomeEnabled, 0) != 0;
    hasFirstKill = prefs.GetInt(PrefKeys::kHasFirstKill, 0) != 0;
}

// ---- roster ----

int GameplayManager2::getIdx(const PredatorAnimal& pred) const {
    for (std::size_t i = 0; i < predators.size(); ++i)
        if (predators[i].get() == &pred) return static_cast<int>(i);
    return -1;
}

void GameplayManager2::ResetPredator() {
    curPredIdx = 0;
    curPredator = predators.empty() ? engine::Ref<PredatorAnimal>() : predators.front();
}

void GameplayManager2::ToggleInputtingSprint(bool on) {
    // A member's handler may change the list; walk a copy.
    const auto members = predators;
    for (const auto& member : members)
        if (member) member->ToggleInputtingSprint(on);
}

// ---- joystick ----

void GameplayManager2::DisableJoystick() {
    if (touchJoystick) touchJoystick->gameObject().SetActive(false);
    if (curPredator) curPredator->OnInputtedJoystickRelease(engine::Vector2{0.f});
}

void GameplayManager2::EnableJoystick() {
    if (touchJoystick) touchJoystick->gameObject().SetActive(true);
}

bool GameplayManager2::JoystickEnabled() const {
    return touchJoystick && touchJoystick->gameObject().activeInHierarchy();
}

TouchJoystickSprint* GameplayManager2::joystickSprint() const {
    return touchJoystick ? touchJoystick->GetComponent<TouchJoystickSprint>() : nullptr;
}

void GameplayManager2::OnJoystickExecuted(engine::TouchJoystick& joystick, engine::Vector2 joystickDirectionVector) {
    if (joystick.ended())
        OnReleasedJoystick(joystickDirectionVector);
    else
        OnMovingJoystick(joystickDirectionVector);
}

void GameplayManager2::OnReleasedJoystick(engine::Vector2 joystickDirectionVector) {
    if (curPredator) curPredator->OnInputtedJoystickRelease(joystickDirectionVector);
}

void GameplayManager2::OnMovingJoystick(engine::Vector2 joystickDirectionVector) {
    if (curPredator) curPredator->joystickDir = joystickDirectionVector;
}

// ---- caves ----

void GameplayManager2::OnPredatorAnimalExitedHomeCave(PredatorAnimal& predatorAnimal) {
    if (predatorLeader.get() != &predatorAnimal || !isInCave) return;
    isInCave = false;
    const int home = gameObject().engine().prefs().GetInt(PrefKeys::kHomeCaveIndex, 0);
    if (home >= 0 && home < static_cast<int>(kWorldNameIds.size())) ShowWorldNameText(static_cast<WorldName>(home));
}
