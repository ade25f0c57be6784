#pragma once
// One played sound: the audio source the audio manager made for it, its kind and its fade. It destroys itself
// when the clip has ended (not while paused); when it is destroyed, by itself, by Stop or with its object, it
// destroys its source, ends its fade and tells its manager. A kept handler (AudioManager::PlayKeptSound) stays,
// with its source, when the clip has ended: it tells its manager and waits, ended, to be played again.

#include "engine/audio/AudioSource.h"
#include "engine/routine/Routine.h"
#include "framework/AudioManager.h"

class SoundHandler : public engine::Component {
public:
    engine::Ref<engine::AudioSource> audioSource;
    AudioManager::SoundType soundType = AudioManager::SoundType::Sound;
    engine::RoutineHandle fadeRoutine;  // the running fade, on the game manager's routine host
    bool paused = false;
    engine::Ref<AudioManager> audioManager;  // told when this handler goes, or a kept one ends
    bool keepWhenEnded = false;

    void Setup(engine::AudioSource& source, AudioManager::SoundType type, engine::Ref<AudioManager> manager = {});
    void Pause();
    void Resume();
    // Stops the source and destroys the handler (which destroys the source).
    void Stop();
    // Lowers the volume to 0 over `seconds` of fixed steps, then stops; replaces a fade that still runs.
    void FadeOut(float seconds);
    bool fading() const { return fadeRoutine.running(); }
    // A kept handler whose clip has ended (until it is set up again).
    bool ended() const { return ended_; }

    void Update() override;
    void OnDestroy() override;

private:
    bool ended_ = false;
    static engine::Routine FadeOutRoutine(engine::Ref<SoundHandler> self, float seconds);
};
