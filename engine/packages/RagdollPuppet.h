#pragma once
// A stand-in for a ragdoll puppet: modes, states and weights, and the body parts they switch. It runs no muscle
// simulation; its modes set what the body parts' rigid bodies do:
//   Active     parts are dynamic (the simulation moves them);
//   Kinematic  parts are kinematic (they follow their transforms, the animation);
//   Disabled   parts' rigid bodies and the colliders on their objects are switched off.
// Kill() makes the puppet Dead: pins let go (pinWeight 0), muscles weaken to deadMuscleWeight and the mode
// becomes Active so the body falls. Resurrect() makes it Alive with full weights, keeping the mode.

#include <vector>

#include "engine/core/Component.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Binding.h"

namespace engine {


enum class PuppetMode { Active, Kinematic, Disabled };
enum class PuppetState { Alive, Dead };
// "Active", "Kinematic", "Disabled".
template <>
struct Codec<PuppetMode> {
    static void Read(const Json& j, PuppetMode& v, BindContext& c);
};
// "Alive", "Dead".
template <>
struct Codec<PuppetState> {
    static void Read(const Json& j, PuppetState& v, BindContext& c);
};

class RagdollPuppet final : public Component {
public:
    PuppetMode mode = PuppetMode::Active;
    PuppetState state = PuppetState::Alive;
    float pinWeight = 1.f;        // 0 to 1
    float muscleWeight = 1.f;     // 0 to 1
    float deadMuscleWeight = 0.3f;
    std::vector<Ref<Rigidbody>> bodyParts;

    // Switches the mode and applies it to the body parts at once.
    void SetMode(PuppetMode m);
    void Kill();
    void Resurrect();
    bool isAlive() const { return state == PuppetState::Alive; }
    // Applies the current mode to the body parts (after changing `mode` or the parts directly).
    void ApplyMode();
    void setPinWeight(float w);
    void setMuscleWeight(float w);

    void Start() override { ApplyMode(); }

    static void DescribeFields(FieldBinder<RagdollPuppet>& b) {
        b("mode", &RagdollPuppet::mode)("state", &RagdollPuppet::state);
        b("pinWeight", &RagdollPuppet::pinWeight)("muscleWeight", &RagdollPuppet::muscleWeight);
        b("deadMuscleWeight", &RagdollPuppet::deadMuscleWeight)("bodyParts", &RagdollPuppet::bodyParts);
    }
};

}  // namespace engine
