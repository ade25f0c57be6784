#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Codec<AudioRolloffMode>::Read(const Json& j, AudioRolloffMode& v, BindContext& c) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s == "Logarithmic") {
            v = AudioRolloffMode::Logarithmic;
            return;
        }
        if (s == "Linear") {
            v = AudioRolloffMode::Linear;
            return;
        }
    }
    c.Fail("expected a roll-off mode: \"Logarithmic\" or \"Linear\"");
}

void AudioSource::Awake() { gameObject().engine().system<AudioSystem>().Add(*this); }

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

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

void AudioSource::setTime(float seconds) {
    float length = clip ? clip->length : 0.f;
    time_ = std::isfinite(seconds) ? std::clamp(seconds, 0.f, length) : 0.f;
}

void AudioSource::Advance(double realSeconds) {
    if (!playing_ || paused_ || !clip) return;
    if (!(realSeconds > 0) || !std::isfinite(realSeconds)) return;
    double rate = std::isfinite(pitch) ? std::abs(double(pitch)) : 0.0;
    if (rate == 0.0) return;  // held: a source at pitch 0 never ends
    double length = clip->length;
    double t = double(time_) + realSeconds * rate;
    if (t < length) {
        time_ = static_cast<float>(t);
        return;
    }
    if (loop && length > 0)
        time_ = static_cast<float>(std::fmod(t, length));
    else
        Stop();
}

float AudioSource::Attenuation(float distance) const {
    float lo = std::max(0.f, std::isfinite(minDistance) ? minDistance : 0.f);
    float hi = std::max(lo, std::isfinite(maxDistance) ? maxDistance : lo);
    float d = std::isfinite(distance) ? std::max(0.f, distance) : hi;
    if (d <= lo) return 1.f;
    switch (rolloffMode) {
        case AudioRolloffMode::Linear:
            return hi > lo ? std::clamp(1.f - (d - lo) / (hi - lo), 0.f, 1.f) : 0.f;
        case AudioRolloffMode::Logarithmic:
            break;
    }
    d = std::min(d, hi);
    return lo > 0.f ? std::clamp(lo / d, 0.f, 1.f) : 0.f;
}

float AudioSource::EffectiveVolume(float distanceToListener) const {
    if (!isPlaying()) return 0.f;
    float blend = std::isfinite(spatialBlend) ? std::clamp(spatialBlend, 0.f, 1.f) : 0.f;
    float v = std::isfinite(volume) ? std::clamp(volume, 0.f, 1.f) : 0.f;
    float spatial = 1.f + (Attenuation(distanceToListener) - 1.f) * blend;
    return v * AudioListener::volume() * spatial;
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
