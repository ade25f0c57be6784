#pragma once
// Plays every sound of the game. A sound is described by a sound template (clips, kind, volume, pitch,
// priority); each played sound gets an audio source of its own and a SoundHandler next to it, which removes
// both when the clip has ended. The manager keeps the playing sounds by kind, so that it can pause and resume
// them all, and one music slot, so that a music track never plays twice at once.

#include <cstdint>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "framework/Manager.h"

class SoundHandler;

class AudioManager : public Manager {
public:
    enum class SoundType : std::int32_t { Sound = 0, Music = 1, Ambience = 2 };
    friend ENGINE_ENUM_NAMES(SoundType, Sound, Music, Ambience)

    static constexpr float soundDefaultVolume = 0.5f;
    static constexpr float soundDefaultPitch = 1.f;
    static constexpr float soundDefaultMinPitch = 0.8f;
    static constexpr float soundDefaultMaxPitch = 1.2f;
    static constexpr int soundDefaultPriority = 128;
    // Spatial blend of a sound played at a source object, and of one played on the manager's own object.
    static constexpr float spatialBlend3D = 1.f;
    static constexpr float spatialBlend2D = 0.f;

    // A sound as the parts of the game describe it; one clip of the list is chosen per play.
    struct SoundTemplate {
        std::vector<engine::AudioClip> audioClipsList;
        SoundType soundType = SoundType::Sound;
        float volume = soundDefaultVolume;
        bool useRandomRangePitch = false;
        float pitch = soundDefaultPitch;
        float minPitch = soundDefaultMinPitch;
        float maxPitch = soundDefaultMaxPitch;
        int priority = soundDefaultPriority;

        static void DescribeFields(engine::FieldBinder<SoundTemplate>& b);
    };

    // Supplies the 3D distance settings when a caller gives no source template.
    engine::Ref<engine::AudioSource> soundAudioSourceDefaultTemplate;

    SoundTemplate uiPopupSoundTemplate;
    SoundTemplate uiPressSoundTemplate;
    SoundTemplate stepMediumSoundTemplate;
    SoundTemplate startChasingSoundTemplate;
    SoundTemplate levelUpSoundTemplate;
    SoundTemplate wooshSoundTemplate;
    SoundTemplate preyExplodeSoundTemplate;
    SoundTemplate onHeadshotClickSoundTemplate;
    SoundTemplate onMeatSpawnSoundTemplate;
    SoundTemplate onCollectMeatSoundTemplate;
    SoundTemplate experienceCounterSoundTemplate;
    SoundTemplate onShowZoneNameSoundTemplate;
    SoundTemplate onTargetedPreySoundTemplate;
    SoundTemplate onCollectHomeButtonSoundTemplate;
    SoundTemplate gainedPackMemberSoundTemplate;
    SoundTemplate recruitedPupSoundTemplate;
    SoundTemplate killedBossSoundTemplate;
    SoundTemplate unlockingPackMemberSoundTemplate;

    // The music slot; empty when no music plays.
    engine::Ref<SoundHandler> musicSoundHandler;
    // The sounds paused by the pause that is in force, and the living handlers of the other two kinds.
    std::vector<engine::Ref<SoundHandler>> pausedSoundHandlersList;
    std::vector<engine::Ref<SoundHandler>> soundSoundHandlersList;
    std::vector<engine::Ref<SoundHandler>> ambienceSoundHandlersList;

    static void DescribeFields(engine::FieldBinder<AudioManager>& b);

    // Plays one clip of the template, with its kind, volume, pitch and priority: in 3D at `sourceObject`, or in
    // 2D on the manager's own object when there is none. Empty when the template has no clips.
    engine::Ref<SoundHandler> PlaySound(const SoundTemplate& soundTemplate, bool loop = false,
                                        engine::GameObject* sourceObject = nullptr,
                                        const engine::AudioSource* audioSourceTemplate = nullptr);
    // Picks one clip uniformly at random; empty for an empty list.
    engine::Ref<SoundHandler> PlaySound(const std::vector<engine::AudioClip>& clips, SoundType soundType, float volume,
                                        bool loop, float pitch, engine::GameObject* sourceObject, int priority,
                                        const engine::AudioSource* audioSourceTemplate);
    // Plays one clip. A music clip that already plays in the music slot is not started again: the slot's
    // handler is returned.
    engine::Ref<SoundHandler> PlaySound(const engine::AudioClip& clip, SoundType soundType, float volume, bool loop,
                                        float pitch, engine::GameObject* sourceObject, int priority,
                                        const engine::AudioSource* audioSourceTemplate);

    // The handlers a sound played again and again at one object keeps (an animal's footsteps).
    using KeptSounds = std::vector<engine::Ref<SoundHandler>>;
    // Plays the template once at `sourceObject` as PlaySound does (the same random draws, lists and pause),
    // but the handler and its source stay when the clip has ended and are kept in `kept`: the next play takes
    // an ended one there before it makes another, so a sound played over and over makes its components once.
    engine::Ref<SoundHandler> PlayKeptSound(const SoundTemplate& soundTemplate, engine::GameObject& sourceObject,
                                            KeptSounds& kept);

    // Pauses the music, then every playing sound, then every playing ambience, then any other playing source of
    // the loaded scenes (a scene source that no handler owns yet), and remembers them. A second pause before the
    // resume keeps what the first one paused and adds what plays now.
    void PauseAllSounds();
    // Resumes exactly what the pauses stopped (what is still alive), then forgets it.
    void ResumePausedSounds();
    std::size_t pausedSoundCount() const { return pausedSoundHandlersList.size() + pausedSceneSources_.size(); }

    // Fades the music in the slot out over `seconds` and stops it; nothing when the slot is empty.
    void FadeOutMusic(float seconds);
    void StopMusic();
    // A handler tells its manager when it is destroyed, or when a kept one has ended; it leaves the list of its
    // kind (and the music slot).
    void OnEndedSoundHandler(SoundHandler& soundHandler);
    // Listener volume 1 or 0.
    void ToggleAudio(bool on);

    // The pitch a template plays at: uniform between its bounds when it asks for a random pitch.
    static float PitchOf(const SoundTemplate& soundTemplate);

protected:
    void ConnectManager() override;

private:
    void PauseHandler(const engine::Ref<SoundHandler>& handler);
    // The clip a play takes: one of the list, uniformly at random; null for an empty list.
    static const engine::AudioClip* PickClip(const std::vector<engine::AudioClip>& clips);
    // PlaySound of one clip; with `kept`, an ended handler there is played again, or the new one is kept there.
    engine::Ref<SoundHandler> Play(const engine::AudioClip& clip, SoundType soundType, float volume, bool loop,
                                   float pitch, engine::GameObject* sourceObject, int priority,
                                   const engine::AudioSource* audioSourceTemplate, KeptSounds* kept);

    std::vector<engine::Ref<engine::AudioSource>> pausedSceneSources_;
};
