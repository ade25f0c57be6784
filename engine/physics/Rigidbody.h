#pragma once
// A rigid body: the colliders on its object and its children move with it as one compound shape.
//
// A dynamic body is moved by the simulation (gravity, forces, contacts, joints) and its pose is written to the
// transform after each fixed step; setting the transform in between teleports it (its velocity is kept). A
// kinematic body follows its transform and pushes dynamic bodies. A disabled body takes no part: its colliders
// then act as colliders without a body. Body origin is the transform's position (the centre of mass).

#include "engine/core/Component.h"
#include "engine/scene/Binding.h"

namespace engine {

struct BodyRecord;

enum class ForceMode {
    Force,           // mass × length / s², over the next fixed step
    Acceleration,    // length / s², over the next fixed step, whatever the mass
    Impulse,         // mass × length / s, at once
    VelocityChange,  // length / s, at once, whatever the mass
};

class Rigidbody final : public Component {
public:
    using KindOwner = Rigidbody;
    static constexpr ComponentKinds kKind = ComponentKind::Rigidbody;
    Rigidbody() { AddKind(kKind); }
    float mass = 1.f;           // kilograms; values below 1e-7 (or not finite) count as 1e-7
    float drag = 0.f;           // linear damping per second: velocity × e^(-drag · dt) per step
    float angularDrag = 0.05f;  // the same for rotation
    bool useGravity = true;
    bool isKinematic = false;

    Vector3 velocity() const;
    void setVelocity(const Vector3& v);
    Vector3 angularVelocity() const;  // radians per second about each world axis
    void setAngularVelocity(const Vector3& w);
    // No effect on kinematic bodies; non-finite values are ignored.
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    // Moves the transform (for kinematic bodies, the way to move them).
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);

    void OnEnable() override;
    void OnDisable() override;

    static void DescribeFields(FieldBinder<Rigidbody>& b) {
        b("mass", &Rigidbody::mass)("drag", &Rigidbody::drag)("angularDrag", &Rigidbody::angularDrag);
        b("useGravity", &Rigidbody::useGravity)("isKinematic", &Rigidbody::isKinematic);
    }

    // Used by the physics system.
    BodyRecord* record() const { return record_; }
    void setRecord(BodyRecord* record) { record_ = record; }
    // The velocities kept while the body is out of the world.
    Vector3 storedVelocity{0.f};
    Vector3 storedAngularVelocity{0.f};

private:
    BodyRecord* record_ = nullptr;
};

}  // namespace engine
