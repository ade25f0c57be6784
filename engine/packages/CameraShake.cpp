#include "engine/packages/CameraShake.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/services/Log.h"

namespace engine {
namespace {
// A shake ends when its time is reached within this (sums of frame times are not exact).
constexpr double kTimeEpsilon = 1e-9;

std::uint64_t Mix(std::uint64_t x) {  // a 64-bit finaliser: every input bit reaches every output bit
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return x;
}
std::uint32_t Combine(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::uint32_t>(Mix((std::uint64_t(a) << 32) | b) >> 32);
}
// A value in [-1, 1] for a lattice point.
float Lattice(std::int64_t i, std::uint32_t seed) {
    std::uint64_t h = Mix(static_cast<std::uint64_t>(i) ^ (std::uint64_t(seed) * 0x9e3779b97f4a7c15ull));
    return static_cast<float>(double(h >> 11) * (2.0 / double(1ull << 53)) - 1.0);
}
bool AllFinite(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}
}  // namespace

float CameraShaker::Noise(double x, std::uint32_t channelSeed) {
    if (!(std::abs(x) < 1e15)) return 0.f;
    double cell = std::floor(x);
    double f = x - cell;
    double fade = f * f * f * (f * (f * 6 - 15) + 10);
    auto i = static_cast<std::int64_t>(cell);
    double a = Lattice(i, channelSeed), b = Lattice(i + 1, channelSeed);
    return static_cast<float>(a + (b - a) * fade);
}

void CameraShaker::ShakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime) {
    ShakeOnce(magnitude, roughness, fadeInTime, fadeOutTime, positionInfluence, rotationInfluence);
}

void CameraShaker::ShakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime,
                             Vector3 positionWeights, Vector3 rotationWeights) {
    if (!AllFinite({magnitude, roughness, fadeInTime, fadeOutTime})) {
        Log::Warning("CameraShaker " + transform().path() + ": a shake needs finite magnitude, roughness and times");
        return;
    }
    if (!isActiveAndEnabled()) return;
    Shake s;
    s.magnitude = magnitude;
    s.roughness = roughness;
    s.fadeIn = std::max(0.f, fadeInTime);
    s.fadeOut = std::max(0.f, fadeOutTime);
    s.positionInfluence = positionWeights;
    s.rotationInfluence = rotationWeights;
    s.startTime = gameObject().engine().clock().time;
    s.seed = Combine(seed, shakesStarted_++);
    shakes_.push_back(s);
}

void CameraShaker::LateUpdate() {
    if (shakes_.empty() && !applied_) return;
    const double now = gameObject().engine().clock().time;
    std::erase_if(shakes_, [&](const Shake& s) { return now - s.startTime + kTimeEpsilon >= double(s.fadeIn) + s.fadeOut; });
    if (shakes_.empty()) {
        restoreBase();
        return;
    }
    Transform& t = transform();
    if (!applied_ || t.localPosition() != writtenPosition_) basePosition_ = t.localPosition();
    if (!applied_ || t.localRotation() != writtenRotation_) baseRotation_ = t.localRotation();

    Vector3 position(0.f), rotation(0.f);
    for (const Shake& s : shakes_) {
        const double elapsed = std::max(0.0, now - s.startTime);
        double amplitude = elapsed < s.fadeIn ? elapsed / s.fadeIn : 1.0 - (elapsed - s.fadeIn) / s.fadeOut;
        amplitude = std::clamp(amplitude, 0.0, 1.0);
        const double tick = elapsed * s.roughness;
        const float scale = static_cast<float>(s.magnitude * amplitude);
        for (int axis = 0; axis < 3; ++axis) {
            position[axis] += Noise(tick, Combine(s.seed, std::uint32_t(axis))) * scale * s.positionInfluence[axis];
            rotation[axis] += Noise(tick, Combine(s.seed, std::uint32_t(axis + 3))) * scale * s.rotationInfluence[axis];
        }
    }
    t.setLocalPosition(basePosition_ + position);
    t.setLocalRotation(baseRotation_ * math::Euler(rotation));
    writtenPosition_ = t.localPosition();
    writtenRotation_ = t.localRotation();
    appliedPosition_ = position;
    appliedRotation_ = rotation;
    applied_ = true;
}

void CameraShaker::restoreBase() {
    if (applied_) {
        Transform& t = transform();
        if (t.localPosition() == writtenPosition_) t.setLocalPosition(basePosition_);
        if (t.localRotation() == writtenRotation_) t.setLocalRotation(baseRotation_);
    }
    applied_ = false;
    appliedPosition_ = appliedRotation_ = Vector3(0.f);
}

void CameraShaker::StopAll() {
    shakes_.clear();
    restoreBase();
}

void CameraShaker::OnDisable() { StopAll(); }

}  // namespace engine
