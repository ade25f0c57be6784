#include "framework/SoundHandler.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "framework/Utils.h"

void SoundHandler::Setup(engine::AudioSource& source, AudioManager::SoundType type,
                         engine::Ref<AudioManager> manager) {
    audioSource = engine::Ref<engine::AudioSource>(&source);
    soundType = type;
    paused = false;
    ended_ = false;
    audioManager = std::move(manager);
}

void SoundHandler::Pause() {
    if (audioSource) audioSource->Pause();
    paused = true;
}

void SoundHandler::Resume() {
    if (audioSource) audioSource->UnPause();
    paused = false;
}

void SoundHandler::Stop() {
    if (audioSource) audioSource->Stop();
    engine::Destroy(*this);
}

void SoundHandler::FadeOut(float seconds) {
    Utils::StopCoroutine(fadeRoutine);
    fadeRoutine = {};
    if (!(seconds > 0.f)) {
        Stop();
        return;
    }
    fadeRoutine = Utils::StartCoroutine(FadeOutRoutine(engine::Ref<SoundHandler>(this), seconds));
    // Without a routine host there is nothing to fade with: the sound ends at once, as the fade would have.
    if (!fadeRoutine) Stop();
}

engine::Routine SoundHandler::FadeOutRoutine(engine::Ref<SoundHandler> self, float seconds) {
    if (!self || !self->audioSource) co_return;
    const float startVolume = self->audioSource->volume;
    float left = seconds;
    for (;;) {
        co_await engine::FixedStep{};
        // The routine lives on the game manager: it must not outlive the sound it fades.
        if (!self || !self->audioSource) co_return;
        left -= engine::Time::fixedDeltaTime();
        self->audioSource->volume = startVolume * std::clamp(left / seconds, 0.f, 1.f);
        if (!(left > 0.f)) break;
    }
    self->Stop();
}

void SoundHandler::Update() {
    if (destroyRequested() || ended_) return;
    // A handler whose source is gone, or whose clip has ended while not paused, has nothing left to play.
    if (!audioSource) {
        engine::Destroy(*this);
    } else if (!paused && !audioSource->isPlaying()) {
        if (!keepWhenEnded) {
            engine::Destroy(*this);
            return;
        }
        ended_ = true;
        if (audioManager) audioManager->OnEndedSoundHandler(*this);
    }
}

void SoundHandler::OnDestroy() {
    Utils::StopCoroutine(fadeRoutine);
    fadeRoutine = {};
    if (audioSource) engine::Destroy(*audioSource);
    if (audioManager) audioManager->OnEndedSoundHandler(*this);
}
