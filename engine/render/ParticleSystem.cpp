#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
// Cycle ends within this of the exact time count as reached (sums of frame times are not exact).
constexpr double kTimeEpsilon = 1e-9;

double NonNegative(float seconds) { return std::isfinite(seconds) && seconds > 0 ? double(seconds) : 0.0; }
}  // namespace

void Codec<ParticleSystemStopAction>::Read(const Json& j, ParticleSystemStopAction& v, BindContext& c) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s == "None") {
            v = ParticleSystemStopAction::None;
            return;
        }
        if (s == "Disable") {
            v = ParticleSystemStopAction::Disable;
            return;
        }
        if (s == "Destroy") {
            v = ParticleSystemStopAction::Destroy;
            return;
        }
    }
    c.Fail("expected a stop action: \"None\", \"Disable\" or \"Destroy\"");
}

void ParticleSystem::Awake() { gameObject().engine().system<ParticleSimulation>().Add(*this); }

void ParticleSystem::OnEnable() {
    if (playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
    emitting_ = false;
    finishing_ = false;
    particlesUntil_.reset();
}

double ParticleSystem::now() const {
    const Clock& clock = gameObject().engine().clock();
    return useUnscaledTime ? clock.realtimeSinceStartup : clock.time;
}

std::vector<Ref<ParticleSystem>> ParticleSystem::targets(bool withChildren) {
    if (!withChildren) return {Ref<ParticleSystem>(*this)};
    return gameObject().GetComponentsInChildren<ParticleSystem>();
}

void ParticleSystem::Play(bool withChildren) {
    for (const auto& p : targets(withChildren)) {
        if (!p->isActiveAndEnabled() || p->emitting_) continue;
        p->emitting_ = true;
        p->finishing_ = false;
        p->startTime_ = p->now();
    }
}

void ParticleSystem::Stop(bool withChildren) {
    for (const auto& p : targets(withChildren))
        if (p->emitting_) p->endEmission(p->now());
}

void ParticleSystem::Clear(bool withChildren) {
    for (const auto& p : targets(withChildren)) p->particlesUntil_.reset();
}

void ParticleSystem::endEmission(double at) {
    emitting_ = false;
    finishing_ = true;
    particlesUntil_ = at + NonNegative(startLifetime);
}

bool ParticleSystem::isAlive() const {
    return emitting_ || (particlesUntil_ && now() + kTimeEpsilon < *particlesUntil_);
}

float ParticleSystem::time() const {
    if (!emitting_) return 0.f;
    double elapsed = std::max(0.0, now() - startTime_);
    double cycle = NonNegative(duration);
    if (loop) return cycle > 0 ? static_cast<float>(std::fmod(elapsed, cycle)) : 0.f;
    return static_cast<float>(std::min(elapsed, cycle));
}

void ParticleSystem::Advance() {
    if (emitting_ && !loop) {
        double end = startTime_ + NonNegative(duration);
        if (now() + kTimeEpsilon >= end) endEmission(end);
    }
    if (!finishing_ || isAlive()) return;
    finishing_ = false;
    particlesUntil_.reset();
    switch (stopAction) {
        case ParticleSystemStopAction::None:
            break;
        case ParticleSystemStopAction::Disable:
            gameObject().SetActive(false);
            break;
        case ParticleSystemStopAction::Destroy:
            gameObject().engine().Destroy(gameObject());
            break;
    }
}

void ParticleSimulation::Render() {
    systems_.erase(std::remove_if(systems_.begin(), systems_.end(), [](const auto& r) { return !r; }),
                   systems_.end());
    // A stop action may make systems (they wait for the next frame) or destroy them (their refs go empty).
    const std::size_t count = systems_.size();
    for (std::size_t i = 0; i < count; ++i)
        if (ParticleSystem* p = systems_[i].get(); p && p->isActiveAndEnabled()) p->Advance();
}

}  // namespace engine
