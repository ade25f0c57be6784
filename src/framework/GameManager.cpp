#include "framework/GameManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "framework/AudioManager.h"
#include "framework/PersistentDataManager.h"

void GameManager::Awake() {
    if (!SetupSingleton()) return;
    SetupGlobalManagers();
    engine::Time::setTargetFrameRate(targetFrameRate);
    UpdateGlobalSettings();
}

bool GameManager::SetupSingleton() {
    if (!instance) {
        instance = engine::Ref<GameManager>(this);
        transform().SetParent(nullptr);
        gameObject().engine().DontDestroyOnLoad(gameObject());
        return true;
    }
    if (instance.get() != this) {
        instanceDestroyed = true;
        engine::Destroy(gameObject());
        return false;
    }
    return true;
}

void GameManager::RefreshManagersList() {
    managersList.clear();
    for (const auto& m : engine::FindObjectsOfType<Manager>()) managersList.emplace_back(m);
}

void GameManager::SetupGlobalManagers() {
    RefreshManagersList();
    auto list = managersList;
    for (auto& m : list)
        if (m && m->managerType == ManagerType::Global) m->Setup();
}

void GameManager::SetupLocalManagers() {
    RefreshManagersList();
    auto list = managersList;
    for (auto& m : list)
        if (m && m->managerType == ManagerType::Local) m->Setup();
}

void GameManager::UpdateGlobalSettings() {
    bool soundOn = persistentDataManager && persistentDataManager->persistentData.soundOn;
    engine::AudioListener::setVolume(soundOn ? 1.f : 0.f);
}

void GameManager::SaveData() {
    if (persistentDataManager) persistentDataManager->Save();
}

void GameManager::OnApplicationPause(bool paused) {
    if (instanceDestroyed || instance.get() != this) return;
    if (paused) SaveData();
}

void GameManager::OnApplicationFocus(bool focused) {
    if (instanceDestroyed || instance.get() != this) return;
    if (!focused) SaveData();
}

void GameManager::OnApplicationQuit() {
    if (instanceDestroyed || instance.get() != this) return;
    SaveData();
}

void GameManager::ToggleSound(bool on) {
    if (persistentDataManager) persistentDataManager->persistentData.soundOn = on;
    UpdateGlobalSettings();
}

void GameManager::ToggleHaptics(bool on) {
    if (persistentDataManager) persistentDataManager->persistentData.hapticsOn = on;
    UpdateGlobalSettings();
}

void GameManager::TogglePause(bool on) {
    engine::Time::setTimeScale(on ? 0.f : 1.f);
    if (!audioManager) return;
    if (on)
        audioManager->PauseAllSounds();
    else
        audioManager->ResumePausedSounds();
}

void GameManager::ToggleTimeScale(bool on) { engine::Time::setTimeScale(on ? 1.f : 0.f); }

engine::Asset<AnimalSettings> GameManager::GetAnimalSettingsOfType(AnimalSettings::Type animalType) const {
    for (auto& s : animalSettingsList)
        if (s && s->type == animalType) return s;
    return nullptr;
}

bool GameManager::PackMembersListHasSpace() const {
    return persistentDataManager &&
           persistentDataManager->persistentData.currentPackAnimalCardDatasList.size() <
               static_cast<std::size_t>(maxPackMembers);
}

std::string_view GameManager::TransitionTypeName(TransitionType type) {
    switch (type) {
        case TransitionType::Fade: return "Fade";
    }
    return "Fade";
}

engine::Routine GameManager::CallAfter(float seconds, std::function<void()> callback) {
    co_await engine::WaitSeconds{seconds};
    if (callback) callback();
}

engine::RoutineHandle GameManager::DoHalfTransition(bool transitionOut, float time, TransitionType type,
                                                    std::function<void()> callback,
                                                    engine::Ref<engine::Animator> animator) {
    std::string state = std::string(TransitionTypeName(type)) + (transitionOut ? "Out" : "In");
    engine::Animator* overlay = animator ? animator.get() : transitionAnimator.get();
    if (overlay) {
        // A state one second long lasts `time` seconds; a zero time shows the state's end at once.
        if (time > 0.f) {
            overlay->speed = 1.f / time;
            overlay->Play(state, -1, 0.f);
        } else {
            overlay->speed = 1.f;
            overlay->Play(state, -1, 1.f);
        }
    }
    StopCoroutine(transitionRoutine);
    transitionRoutine = StartCoroutine(CallAfter(time, std::move(callback)));
    return transitionRoutine;
}

engine::RoutineHandle GameManager::TransitionOut(float time, std::function<void()> callback, TransitionType type,
                                                 engine::Ref<engine::Animator> animator) {
    return DoHalfTransition(true, time, type, std::move(callback), animator);
}

engine::RoutineHandle GameManager::TransitionIn(float time, std::function<void()> callback, TransitionType type,
                                                engine::Ref<engine::Animator> animator) {
    return DoHalfTransition(false, time, type, std::move(callback), animator);
}

engine::RoutineHandle GameManager::DoFullTransition(float transitionOutTime, float transitionInTime,
                                                    float transitionMiddleTime, std::function<void()> outCallback,
                                                    std::function<void()> inCallback, TransitionType type,
                                                    engine::Ref<engine::Animator> animator) {
    auto afterOut = [this, transitionInTime, transitionMiddleTime, outCallback = std::move(outCallback),
                     inCallback = std::move(inCallback), type, animator]() {
        if (outCallback) outCallback();
        StopCoroutine(transitionRoutine);
        transitionRoutine = StartCoroutine(CallAfter(transitionMiddleTime, [this, transitionInTime, inCallback, type,
                                                                            animator] {
            DoHalfTransition(false, transitionInTime, type, inCallback, animator);
        }));
    };
    return DoHalfTransition(true, transitionOutTime, type, std::move(afterOut), animator);
}
