/*
 * Starts both waves once from their beginning, then waits for the press, which requests the scene
 * only if a scenes manager is registered but gives the button feedback either way.
 */
#include "ui/ChooseRaceMenu.h"

#include "framework/GameManager.h"
#include "framework/ScenesManager.h"
#include "framework/Utils.h"

void ChooseRaceMenu::Start() {
    for (const auto& animator : {arrowAnimator, chooseRaceButtonAnimator})
        if (animator) Utils::PlayAnimationFromStart(*animator, Utils::defaultUIElementAnimationWaveZ);
}

void ChooseRaceMenu::OnPressedSelectRace() {
    if (GameManager::instance && GameManager::instance->scenesManager) {
        ScenesManager& scenes = *GameManager::instance->scenesManager;
        scenes.GoToScene(scenes.openWorldScene, true, false);
    }
    Utils::OnPressedButton();
}
