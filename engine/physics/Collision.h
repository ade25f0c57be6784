#pragma once
// What a component learns about a contact between two solid colliders (OnCollisionEnter/Stay/Exit).

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

struct ContactPoint {
    Vector3 point{0.f};    // midway between the two surfaces
    Vector3 normal{0.f};   // from the other collider toward this one
    float separation = 0;  // negative when the surfaces overlap
    Ref<Collider> thisCollider;
    Ref<Collider> otherCollider;
};

// Seen from the receiving side: `collider` is the other one.
class Collision {
public:
    Ref<Collider> collider;      // the other collider
    Ref<Rigidbody> rigidbody;    // the other collider's body, if any
    std::vector<ContactPoint> contacts;  // empty on exit
    Vector3 relativeVelocity{0.f};  // this side's velocity minus the other's at the first contact, as the step began
    Vector3 impulse{0.f};           // total impulse of this step on this side (along the contact normals)

    GameObject* gameObject() const;  // the other collider's object (null once it is gone)
    Transform* transform() const;
    int contactCount() const { return static_cast<int>(contacts.size()); }
};

}  // namespace engine
