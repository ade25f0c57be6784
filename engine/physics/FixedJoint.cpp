#include "engine/physics/FixedJoint.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {

void FixedJoint::OnEnable() { gameObject().engine().system<PhysicsSystem>().AddJoint(*this); }
void FixedJoint::OnDisable() { gameObject().engine().system<PhysicsSystem>().RemoveJoint(*this); }

}  // namespace engine
