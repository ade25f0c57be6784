#pragma once
// A stand-in for a ragdoll puppet: modes, states and weights, and the body parts they switch. It runs no muscle
// simulation; its modes set what the body parts' rigid bodies do:
//   Active     parts are dynamic (the simulation moves them);
//   Kinematic  parts are kinematic (they follow their transforms, the animation);
//   Disabled   parts' rigid bodies and the colliders on their objects are switched off.
// Kill() makes the puppet Dead: pins let go (pinWeight 0), muscles weaken to deadMuscleWeight and the mode
// becomes Active so the body falls. Resurrect() makes it Alive with full weights, keeping the mode.
//
// The parts' local poses when the puppet wakes are its animated pose: leaving Active for Kinematic or Disabled
// puts every part back there (the pins pull the limbs back into the animation). Active parts rest on the
// terrain: a part that the simulation cannot hold (moved below the surface with its object's parents, where a
// heightfield has no inside to push it out of) is put back onto the surface before each fixed step and
// after each frame's updates.

#include <vector>

#include "engine/core/Math.h"

#include "engine/core/Component.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Terrain.h"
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

    void Awake() override;
    void Start() override { ApplyMode(); }
    void FixedUpdate() override;
    void LateUpdate() override;

    static void DescribeFields(FieldBinder<RagdollPuppet>& b) {
        b("mode", &RagdollPuppet::mode)("state", &RagdollPuppet::state);
        b("pinWeight", &RagdollPuppet::pinWeight)("muscleWeight", &RagdollPuppet::muscleWeight);
        b("deadMuscleWeight", &RagdollPuppet::deadMuscleWeight)("bodyParts", &RagdollPuppet::bodyParts);
    }

private:
    struct RestPose {
        Ref<Rigidbody> part;
        Vector3 localPosition{0.f};
        Quaternion localRotation{1.f, 0.f, 0.f, 0.f};
    };
    std::vector<RestPose> restPoses_;
    Ref<Terrain> terrain_;  // the terrain the parts rest on, found at the first need
    void ReturnToRestPose();
    void KeepPartsOnTerrain();
};

}  // namespace engine
