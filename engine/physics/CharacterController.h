#pragma once
// A character controller: an upright capsule moved by Move(motion) with collide-and-slide against solid
// colliders. Triggers are ignored, and so are its own capsule, colliders on its object or its children (the
// bones and ragdoll parts it carries) and layers set to ignore its layer.
//
// A move runs three sweeps of the capsule:
//   up    by the upward part of the motion, plus stepOffset when the motion has a sideways part;
//   side  by the sideways part, sliding along what it meets (a few iterations). A walkable slope (at most
//         slopeLimit degrees from level) is slid along, so the capsule goes up it; anything steeper, and an
//         edge higher than stepOffset above the feet, blocks like a wall (the motion into it is taken away,
//         the motion along it is kept);
//   down  by the downward part of the motion plus the step taken in the up sweep. The capsule stops on
//         walkable ground and on edges up to stepOffset above its feet; on steeper ground it slides down.
// When a stepped move ends higher than it began without standing on walkable ground, it is done again without
// the step, so steep slopes are not climbed in small steps. The capsule keeps skinWidth of clearance from
// what it touches (so it stands skinWidth above the ground), and is pushed out of solid colliders it starts
// in. Sweeps are continuous, so a fast move does not pass through thin walls.
//
// Flags: Above when the up sweep met something (with an upward motion), Sides for blocking contacts of the side
// sweep and upright walls met going down, Below for ground met by the down sweep (or a walkable slope slid up
// by the side sweep); a move without a downward part notes Below for ground within a few millimetres under
// where it ends. isGrounded is whether the last move had Below.
//
// The controller reads its transform at the start of each move, so a pose set at any time (also while the
// controller is switched off) is where the next move starts; a disabled controller does not move and is not
// in the physics world. The capsule's centre is TransformPoint(center); its radius and height are not scaled.

#include "engine/physics/Collider.h"

namespace engine {

enum class CollisionFlags : unsigned { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}
constexpr CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) { return a = a | b; }
constexpr bool HasFlag(CollisionFlags flags, CollisionFlags flag) { return (flags & flag) != CollisionFlags::None; }

class CharacterController final : public Collider {
public:
    using KindOwner = CharacterController;
    static constexpr ComponentKinds kKind = ComponentKind::CharacterController;
    CharacterController() { AddKind(kKind); }
    float radius = 0.5f;
    float height = 2.f;  // whole capsule, ends included; below 2 × radius it is a sphere
    Vector3 center{0.f};
    float skinWidth = 0.08f;
    float stepOffset = 0.3f;
    float slopeLimit = 45.f;  // degrees

    // Moves by `motion` (world units) and returns what was touched. Does nothing (None) while the controller is
    // disabled or its object inactive, or for a motion that is not finite.
    CollisionFlags Move(const Vector3& motion);
    // Moves at `speed` (units per second, sideways only) for this frame's delta time, with gravity pulling down
    // while not grounded; returns isGrounded.
    bool SimpleMove(const Vector3& speed);

    bool isGrounded() const { return isGrounded_; }
    CollisionFlags collisionFlags() const { return flags_; }
    // The displacement of the last move over the delta time it ran in (zero with no time).
    Vector3 velocity() const { return velocity_; }

    ColliderGeometry geometry() const override;
    static void DescribeFields(FieldBinder<CharacterController>& b) {
        b("radius", &CharacterController::radius)("height", &CharacterController::height);
        b("center", &CharacterController::center)("skinWidth", &CharacterController::skinWidth);
        b("stepOffset", &CharacterController::stepOffset)("slopeLimit", &CharacterController::slopeLimit);
    }

private:
    bool isGrounded_ = false;
    CollisionFlags flags_ = CollisionFlags::None;
    Vector3 velocity_{0.f};
    float fallSpeed_ = 0.f;
};

}  // namespace engine
