#include "framework/ScenesManager.h"

#include "engine/core/Engine.h"
#include "framework/AudioManager.h"
#include "framework/GameManager.h"

void ScenesManager::ConnectManager() {
    if (GameManager::instance) RegisterIn(GameManager::instance->scenesManager);
}

void ScenesManager::SubscribeToEvents() {
    if (sceneLoadedSubscription_) return;
    engine::Ref<ScenesManager> self(this);
    sceneLoadedSubscription_ = gameObject().engine().scenes().sceneLoaded.Add(
        [self](const engine::Scene& scene, engine::LoadSceneMode mode) {
            if (self) self->OnSceneLoaded(scene, mode);
        });
}

void ScenesManager::UnsubscribeFromEvents() {
    if (!sceneLoadedSubscription_) return;
    gameObject().engine().scenes().sceneLoaded.Remove(sceneLoadedSubscription_);
    sceneLoadedSubscription_ = 0;
}

void ScenesManager::OnSceneLoaded(const engine::Scene&, engine::LoadSceneMode) {
    if (GameManager::instance) GameManager::instance->SetupLocalManagers();
    if (!firstSceneLoaded) {
        ExecuteAllManagersOnSceneChangeTransitionInFinished();
        firstSceneLoaded = true;
    }
}

void ScenesManager::ExecuteAllManagersOnSceneChangeTransitionInFinished() {
    if (!GameManager::instance) return;
    auto list = GameManager::instance->managersList;
    for (auto& m : list)
        if (m) m->OnSceneChangeTransitionInFinished();
}

void ScenesManager::GoToScene(const std::string& scenePath, bool useTransition, bool fadeOutMusic) {
    GameManager* gm = GameManager::instance.get();
    if (fadeOutMusic && gm && gm->audioManager) gm->audioManager->FadeOutMusic(onSceneChangeHalfTransitionTime);
    engine::Engine& engine = gameObject().engine();
    if (!useTransition || !gm) {
        engine.scenes().LoadScene(scenePath);
        return;
    }
    engine::Ref<ScenesManager> self(this);
    gm->DoFullTransition(
        onSceneChangeHalfTransitionTime, onSceneChangeHalfTransitionTime, 0.f,
        [&engine, scenePath] { engine.scenes().LoadScene(scenePath); },
        [self] {
            if (self) self->ExecuteAllManagersOnSceneChangeTransitionInFinished();
        },
        GameManager::TransitionType::Fade, {});
}

void ScenesManager::ResetCurrentScene(bool useTransition, bool fadeOutMusic) {
    GoToScene(gameObject().engine().scenes().GetActiveScene().name, useTransition, fadeOutMusic);
}
