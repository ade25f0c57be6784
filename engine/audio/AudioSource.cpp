#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

namespace engine {

void AudioSource::Awake() {
    gameObject().engine().system<AudioSystem>().Add(*this);
    if (playOnAwake) Play();
}

void AudioSource::Play() {
    playing_ = clip.has_value();
    paused_ = false;
    time_ = 0;
}
void AudioSource::Pause() {
    if (playing_) paused_ = true;
}
void AudioSource::UnPause() { paused_ = false; }
void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    time_ = 0;
}

void AudioSource::Advance(double realSeconds) {
    if (!playing_ || paused_ || !clip) return;
    float rate = std::abs(pitch);
    time_ += static_cast<float>(realSeconds) * rate;
    if (time_ < clip->length) return;
    if (loop && clip->length > 0)
        time_ = std::fmod(time_, clip->length);
    else
        Stop();
}

float AudioListener::volume() { return Engine::Current().system<AudioSystem>().listenerVolume; }
void AudioListener::setVolume(float v) {
    Engine::Current().system<AudioSystem>().listenerVolume = std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f;
}

void AudioSystem::Render() {
    double dt = Engine::Current().clock().unscaledDeltaTime;
    for (std::size_t i = 0; i < sources_.size(); ++i)
        if (AudioSource* s = sources_[i].get(); s && s->isActiveAndEnabled()) s->Advance(dt);
    sources_.erase(std::remove_if(sources_.begin(), sources_.end(), [](const auto& r) { return !r; }), sources_.end());
}

}  // namespace engine
