#pragma once
// The one game manager: survives scene loads, sets up the managers, holds the shared settings, pause, the save
// triggers and the fade transition, and hosts shared routines.

#include <functional>
#include <string_view>
#include <vector>

#include "Data/AnimalSettings.h"
#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "framework/Manager.h"

class AudioManager;
class PersistentDataManager;
class ScenesManager;
class CurrencyManager;
class GameAnalyticsManager;

class GameManager : public Manager {
public:
    enum class TransitionType : std::int32_t { Fade = 0 };

    static constexpr int maxPackMembers = 4;
    static constexpr int targetFrameRate = 60;

    engine::Ref<engine::Animator> transitionAnimator;
    std::vector<engine::Asset<AnimalSettings>> animalSettingsList;
    engine::Ref<engine::GameObject> canvas;

    static inline engine::Ref<GameManager> instance;

    engine::Ref<AudioManager> audioManager;
    engine::Ref<PersistentDataManager> persistentDataManager;
    engine::Ref<ScenesManager> scenesManager;
    engine::Ref<CurrencyManager> currencyManager;
    engine::Ref<GameAnalyticsManager> analyticsManager;
    std::vector<engine::Ref<Manager>> managersList;
    engine::RoutineHandle transitionRoutine;
    bool instanceDestroyed = false;

    static void DescribeFields(engine::FieldBinder<GameManager>& b) {
        b.Base<Manager>();
        b("transitionAnimator", &GameManager::transitionAnimator);
        b("animalSettingsList", &GameManager::animalSettingsList);
        b("canvas", &GameManager::canvas);
    }

    void Awake() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationQuit() override;

    void ToggleSound(bool on);
    void ToggleHaptics(bool on);
    void TogglePause(bool on);
    void ToggleTimeScale(bool on);

    // The first settings entry of that kind, or none.
    engine::Asset<AnimalSettings> GetAnimalSettingsOfType(AnimalSettings::Type animalType) const;
    bool PackMembersListHasSpace() const;

    void SetupLocalManagers();

    // Fade transitions; each returns the handle of the routine that will call the callback.
    engine::RoutineHandle TransitionOut(float time, std::function<void()> callback,
                                        TransitionType type = TransitionType::Fade,
                                        engine::Ref<engine::Animator> animator = {});
    engine::RoutineHandle TransitionIn(float time, std::function<void()> callback,
                                       TransitionType type = TransitionType::Fade,
                                       engine::Ref<engine::Animator> animator = {});
    engine::RoutineHandle DoFullTransition(float transitionOutTime, float transitionInTime,
                                           float transitionMiddleTime, std::function<void()> outCallback,
                                           std::function<void()> inCallback,
                                           TransitionType type = TransitionType::Fade,
                                           engine::Ref<engine::Animator> animator = {});

    static std::string_view TransitionTypeName(TransitionType type);

private:
    bool SetupSingleton();
    void SetupGlobalManagers();
    void UpdateGlobalSettings();
    void SaveData();
    void RefreshManagersList();
    engine::RoutineHandle DoHalfTransition(bool transitionOut, float time, TransitionType type,
                                           std::function<void()> callback, engine::Ref<engine::Animator> animator);
    engine::Routine CallAfter(float seconds, std::function<void()> callback);
};
