#include "animals/TouchJoystickSprint.h"

#include "engine/core/Engine.h"
#include "engine/services/PreferenceStore.h"
#include "framework/PrefKeys.h"
#include "world/GameplayManager2.h"

void TouchJoystickSprint::UpdateSprintBar() {
    auto level = GameplayManager2::Instance();
    bool inCave = level && level->isInCave;
    if (gameObject().engine().prefs().GetInt(PrefKeys::kUnlockedSprint, 0) == 1 && !inCave)
        EnableSprint();
    else
        DisableSprint();
}

void TouchJoystickSprint::EnableSprint() { SetRange(sprintRangeMultiplier, true); }

void TouchJoystickSprint::DisableSprint() { SetRange(normalRangeMultiplier, false); }

void TouchJoystickSprint::SetRange(float multiplier, bool barShown) {
    if (auto joystick = GetComponent<engine::TouchJoystick>()) joystick->rangeMultiplier = multiplier;
    if (sprintBar) sprintBar->SetActive(barShown);
}
