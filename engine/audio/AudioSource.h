#pragma once
// Audio sources and the listener. Without an audio device playback is simulated: a playing source advances in
// real time (the time scale does not touch it) by its clip length / |pitch| and stops at the end unless it
// loops. A pitch of 0 (or one that is not a number) holds playback where it is, so it never ends; a negative
// pitch plays forward at |pitch|.
//
// isPlaying is true from Play until the clip ends or Stop, except while paused. Play always restarts from the
// start (also while paused). Disabling the source, or deactivating its object, stops it; enabling it again
// plays it when playOnAwake is set.

#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/scene/Binding.h"

namespace engine {

// How a spatial source gets quieter with distance from the listener.
enum class AudioRolloffMode {
    Logarithmic,  // minDistance / distance past minDistance, held from maxDistance on
    Linear,       // from full at minDistance down to silence at maxDistance
};
// "Logarithmic" or "Linear".
template <>
struct Codec<AudioRolloffMode> {
    static void Read(const Json& j, AudioRolloffMode& v, BindContext& c);
};

class AudioSource : public Component {
public:
    static constexpr AudioRolloffMode defaultRolloffMode = AudioRolloffMode::Logarithmic;
    static constexpr float defaultMinDistance = 1;
    static constexpr float defaultMaxDistance = 500;

    std::optional<AudioClip> clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    int priority = 128;
    float spatialBlend = 0;  // 0: 2D, 1: fully spatial
    AudioRolloffMode rolloffMode = defaultRolloffMode;
    float minDistance = defaultMinDistance;
    float maxDistance = defaultMaxDistance;
    bool playOnAwake = false;

    static void DescribeFields(FieldBinder<AudioSource>& b) {
        b("clip", &AudioSource::clip)("volume", &AudioSource::volume)("pitch", &AudioSource::pitch);
        b("loop", &AudioSource::loop)("priority", &AudioSource::priority)("spatialBlend", &AudioSource::spatialBlend);
        b("rolloffMode", &AudioSource::rolloffMode)("minDistance", &AudioSource::minDistance);
        b("maxDistance", &AudioSource::maxDistance)("playOnAwake", &AudioSource::playOnAwake);
    }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Play();  // from the start; without a clip nothing plays
    void Pause();
    void UnPause();
    void Stop();
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return playing_ && paused_; }
    float time() const { return time_; }  // seconds into the clip
    void setTime(float seconds);           // clamped to the clip

    // Distance attenuation at `distance` from the listener (1 near, toward 0 far), from the roll-off mode.
    float Attenuation(float distance) const;
    // volume × listener volume, with the attenuation weighted by the spatial blend; 0 when not playing.
    float EffectiveVolume(float distanceToListener) const;

    // Advances playback by real seconds; the audio system calls it.
    void Advance(double realSeconds);

private:
    bool playing_ = false;
    bool paused_ = false;
    float time_ = 0;
};

// The one listener volume for everything.
struct AudioListener {
    static float volume();
    static void setVolume(float v);
};

class AudioSystem : public EngineSystem {
public:
    explicit AudioSystem(Engine&) {}
    void Add(AudioSource& s) { sources_.push_back(Ref<AudioSource>(&s)); }
    void Render() override;  // once per frame, after late update
    float listenerVolume = 1;

private:
    std::vector<Ref<AudioSource>> sources_;
};

}  // namespace engine
