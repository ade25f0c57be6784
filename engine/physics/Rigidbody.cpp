#include "engine/physics/Rigidbody.h"

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {

namespace {
PhysicsSystem& SystemOf(const Component& c) { return c.gameObject().engine().system<PhysicsSystem>(); }
}  // namespace

void Rigidbody::OnEnable() { SystemOf(*this).AddBody(*this); }
void Rigidbody::OnDisable() { SystemOf(*this).RemoveBody(*this); }

Vector3 Rigidbody::velocity() const { return record_ ? SystemOf(*this).Velocity(*this) : storedVelocity; }
void Rigidbody::setVelocity(const Vector3& v) { SystemOf(*this).SetVelocity(*this, v); }
Vector3 Rigidbody::angularVelocity() const {
    return record_ ? SystemOf(*this).AngularVelocity(*this) : storedAngularVelocity;
}
void Rigidbody::setAngularVelocity(const Vector3& w) { SystemOf(*this).SetAngularVelocity(*this, w); }
void Rigidbody::AddForce(const Vector3& force, ForceMode mode) { SystemOf(*this).AddForce(*this, force, mode); }
void Rigidbody::MovePosition(const Vector3& position) { transform().setPosition(position); }
void Rigidbody::MoveRotation(const Quaternion& rotation) { transform().setRotation(rotation); }

}  // namespace engine
