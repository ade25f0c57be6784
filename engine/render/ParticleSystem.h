#pragma once
// Particle systems without a display: the timing of an effect, so game code can play, stop and wait for it.
//
// A system emits from Play until Stop, or, when it does not loop, until `duration` seconds after Play (game time,
// or real time with useUnscaledTime). Its particles outlive the emission by startLifetime; once emission has
// ended and no particle is left the system has finished and its stop action runs: None, Disable (the object is
// deactivated) or Destroy (the object is destroyed at the end of the frame). Clear removes the live particles,
// so a stopped system finishes at once. Finishing is checked once per frame, in the drawing step (after late
// update), so a Stop takes effect in the frame it is called.
//
// Deactivating the object or disabling the component stops and clears the system without a stop action;
// enabling it again plays it when playOnAwake is set. Play, Stop and Clear act on the active particle systems
// of the children too unless asked otherwise; Play on a system that is not active and enabled does nothing.

#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/scene/Binding.h"

namespace engine {

enum class ParticleSystemStopAction { None, Disable, Destroy };
// "None", "Disable" or "Destroy".
template <>
struct Codec<ParticleSystemStopAction> {
    static void Read(const Json& j, ParticleSystemStopAction& v, BindContext& c);
};

class ParticleSystem : public Component {
public:
    float duration = 5;       // seconds of one emission cycle
    bool loop = true;
    bool playOnAwake = true;
    float startLifetime = 0;  // seconds the last particles live after emission ends (negative counts as 0)
    bool useUnscaledTime = false;
    ParticleSystemStopAction stopAction = ParticleSystemStopAction::None;

    static void DescribeFields(FieldBinder<ParticleSystem>& b) {
        b("duration", &ParticleSystem::duration)("loop", &ParticleSystem::loop);
        b("playOnAwake", &ParticleSystem::playOnAwake)("startLifetime", &ParticleSystem::startLifetime);
        b("useUnscaledTime", &ParticleSystem::useUnscaledTime)("stopAction", &ParticleSystem::stopAction);
    }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Starts emitting from the start of a cycle; a system that is already emitting goes on as it is.
    void Play(bool withChildren = true);
    // Ends the emission; the particles live on for startLifetime.
    void Stop(bool withChildren = true);
    // Removes the live particles; an emitting system goes on emitting.
    void Clear(bool withChildren = true);

    bool isPlaying() const { return emitting_; }  // emitting
    bool isStopped() const { return !isAlive(); }
    // Emitting, or particles left from an ended emission.
    bool isAlive() const;
    // Seconds into the current cycle while emitting; 0 otherwise.
    float time() const;

    // Ends a non-looping cycle that has run its duration, and finishes an ended system whose particles are gone
    // (running the stop action). The particle simulation calls it once per frame.
    void Advance();

private:
    double now() const;
    std::vector<Ref<ParticleSystem>> targets(bool withChildren);
    void endEmission(double at);

    bool emitting_ = false;
    bool finishing_ = false;                // emission ended; the stop action is due once no particle is left
    double startTime_ = 0;
    std::optional<double> particlesUntil_;  // when the particles of an ended emission are gone
};

// Every awoken particle system of an engine; advances them in the drawing step, in the order they awoke.
class ParticleSimulation : public EngineSystem {
public:
    explicit ParticleSimulation(Engine&) {}
    void Add(ParticleSystem& system) { systems_.push_back(Ref<ParticleSystem>(&system)); }
    void Render() override;

private:
    std::vector<Ref<ParticleSystem>> systems_;
};

}  // namespace engine
