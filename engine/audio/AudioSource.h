#pragma once
// Audio sources and the listener. Without an audio device playback is simulated: a playing source advances in
// real time by its clip length / pitch and stops at the end unless it loops.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/scene/Binding.h"

namespace engine {

struct AudioClip {
    std::string name;
    float length = 0;  // seconds
};

class AudioSource : public Component {
public:
    std::optional<AudioClip> clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    int priority = 128;
    float spatialBlend = 0;
    float minDistance = 1;
    float maxDistance = 500;
    bool playOnAwake = false;

    void Awake() override;
    void Play();
    void Pause();
    void UnPause();
    void Stop();
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    float time() const { return time_; }  // seconds into the clip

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
