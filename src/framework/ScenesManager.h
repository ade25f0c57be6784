#pragma once
// Loads scenes, runs the local managers' set-up after each load and tells every manager when a change is done.

#include <string>

#include "engine/core/Event.h"
#include "engine/scene/SceneManager.h"
#include "framework/Manager.h"

class ScenesManager : public Manager {
public:
    static constexpr float onSceneChangeHalfTransitionTime = 0.5f;

    std::string openWorldScene = "OpenWorld";
    bool firstSceneLoaded = false;

    static void DescribeFields(engine::FieldBinder<ScenesManager>& b) {
        b.Base<Manager>();
        b("openWorldScene", &ScenesManager::openWorldScene);
    }

    void GoToScene(const std::string& scenePath, bool useTransition, bool fadeOutMusic);
    void ResetCurrentScene(bool useTransition, bool fadeOutMusic);
    void ExecuteAllManagersOnSceneChangeTransitionInFinished();
    void OnSceneLoaded(const engine::Scene& scene, engine::LoadSceneMode mode);

protected:
    void ConnectManager() override;
    void SubscribeToEvents() override;
    void UnsubscribeFromEvents() override;

private:
    engine::SubscriptionId sceneLoadedSubscription_ = 0;
};
