#include "framework/tools/DeveloperInputListener.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "framework/AudioManager.h"
#include "framework/GameManager.h"
#include "framework/ScenesManager.h"

void DeveloperInputListener::Update() {
    if (gameObject().engine().input().GetKeyDown(resetKey)) DeveloperReset();
}

void DeveloperInputListener::DeveloperReset() {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    gm->ToggleTimeScale(true);
    // A reset from the settings menu's pause would otherwise leave the surviving sounds (music, 2D sounds)
    // paused for good: nothing else resumes them once the menu is gone.
    if (gm->audioManager) gm->audioManager->ResumePausedSounds();
    gm->StopAllCoroutines();
    if (gm->scenesManager) gm->scenesManager->ResetCurrentScene(true, false);
}
