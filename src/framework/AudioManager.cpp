#include "framework/AudioManager.h"

#include <algorithm>

#include "engine/packages/Tween.h"
#include "framework/GameManager.h"

void AudioManager::ConnectManager() {
    if (GameManager::instance) RegisterIn(GameManager::instance->audioManager);
}

void AudioManager::PauseAllSounds() {
    for (engine::AudioSource* source : engine::FindObjectsOfType<engine::AudioSource>()) {
        if (!source->isPlaying()) continue;
        source->Pause();
        engine::Ref<engine::AudioSource> ref(source);
        if (std::find(pausedSounds_.begin(), pausedSounds_.end(), ref) == pausedSounds_.end())
            pausedSounds_.push_back(ref);
    }
}

void AudioManager::ResumePausedSounds() {
    auto paused = std::move(pausedSounds_);
    pausedSounds_.clear();
    for (auto& s : paused)
        if (s) s->UnPause();
}

void AudioManager::FadeOutMusic(float seconds) {
    engine::AudioSource* music = musicSource.get();
    if (!music || !music->isPlaying()) return;
    engine::Ref<engine::AudioSource> ref(music);
    engine::tween::To<float>([ref] { return ref ? ref->volume : 0.f; },
                             [ref](float v) {
                                 if (ref) ref->volume = v;
                             },
                             0.f, seconds)
        .SetTarget(engine::Ref<engine::Object>(music))
        .OnComplete([ref] {
            if (ref) ref->Stop();
        });
}
