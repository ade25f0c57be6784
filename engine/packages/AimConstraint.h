#pragma once
// Turns its object (a bone) toward a source transform, by `weight`, in late update: after animation, so the aim
// sits on top of the pose of the frame. Full weight points the local `aimVector` at the source with the local
// `upVector` turned toward `worldUpVector`; weight 0 leaves the pose as it was. The pose the aim starts from is
// the bone's local rotation as something else last set it (an animation or tween), so the aim never builds on
// itself from frame to frame; without a source (or at weight 0) that pose is put back.

#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/scene/Binding.h"

namespace engine {

class Transform;

class AimConstraint final : public Component {
public:
    float weight = 1.f;  // 0 to 1
    Ref<Transform> source;
    Vector3 aimVector{0.f, 0.f, 1.f};
    Vector3 upVector{0.f, 1.f, 0.f};
    Vector3 worldUpVector{0.f, 1.f, 0.f};

    void LateUpdate() override;
    // Takes the bone's current local rotation as the pose to aim from (what a rig rebuild does).
    void Rebind() {
        rest_.reset();
        written_.reset();
    }

    static void DescribeFields(FieldBinder<AimConstraint>& b) {
        b("weight", &AimConstraint::weight)("source", &AimConstraint::source);
        b("aimVector", &AimConstraint::aimVector)("upVector", &AimConstraint::upVector);
        b("worldUpVector", &AimConstraint::worldUpVector);
    }

private:
    std::optional<Quaternion> rest_;     // the local rotation the aim starts from
    std::optional<Quaternion> written_;  // the local rotation the aim last set
};

// Rebuilds the aim constraints of a rig after their targets changed: each takes the bone's current pose as the one
// it aims from. `constraints` lists them; an empty list means every aim constraint below this object.
class RigBuilder final : public Component {
public:
    std::vector<Ref<AimConstraint>> constraints;

    void Build();

    static void DescribeFields(FieldBinder<RigBuilder>& b) { b("constraints", &RigBuilder::constraints); }
};

}  // namespace engine
