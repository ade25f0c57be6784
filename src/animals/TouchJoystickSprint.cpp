#include "animals/TouchJoystickSprint.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/services/PreferenceStore.h"
#include "framework/PrefKeys.h"
#include "world/GameplayManager2.h"

void TouchJoystickSprint::Awake() {
    if (auto joystick = GetComponent<engine::TouchJoystick>())
        joystick->onBeforeClamp = [](engine::TouchJoystick&, engine::JoystickUpdate& update) { SprintTest(update); };
}

void TouchJoystickSprint::SprintTest(engine::JoystickUpdate& update) {
    if (!(update.rangeMultiplier >= sprintAvailableRangeMultiplier)) return;
    const float length = glm::length(update.offset);
    // The angle from screen up (0, 1); an offset without direction counts as straight up.
    float angle = 0.f;
    if (length > noDirectionLength) {
        const float cosine = std::clamp(update.offset.y / length, -1.f, 1.f);
        angle = glm::degrees(std::acos(cosine));
    }
    const bool inZone = angle <= sprintZoneMaxAngle && length >= sprintZoneReach * update.maxDistance();
    if (!inZone) update.rangeMultiplier = normalRangeMultiplier;
    if (auto level = GameplayManager2::Instance()) level->ToggleInputtingSprint(inZone);
}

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
