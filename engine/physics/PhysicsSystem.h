#pragma once
// The physics system of an engine: a Bullet world holding every registered collider, body and joint.
//
// Each fixed step: FixedSimulate takes the transforms of colliders and kinematic bodies (and teleports of
// dynamic ones) into the world, advances the simulation by the fixed delta and writes the poses of dynamic
// bodies back to their transforms. FixedEvents then tests every trigger for overlaps, reads the contacts of the
// step and sends the events: trigger exits, enters and stays, then collision exits, enters and stays (each group
// in the order of the two colliders' instance ids). A pair's first event is an enter, later ones are stays.
//
// Trigger pairs: a trigger and another collider (solid or trigger) that overlap, when at least one of the two
// has a Rigidbody or a CharacterController on its object or a parent, they are not parts of the same body or
// controller, and their layers collide. Collision pairs: two solid colliders in contact (within 0.01) when at
// least one is part of a dynamic body. Events go to every component (enabled or not) of the collider's object
// and, when the collider is part of a body on another object, of the body's object too.
// A pair also ends, with its exit event at once, when either collider leaves the world (disabled, destroyed,
// its object deactivated); the exit then goes only to objects that are still active and not being destroyed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Bounds.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

class Collider;
class Rigidbody;
class FixedJoint;
struct PhysicsWorld;

class PhysicsSystem final : public EngineSystem {
public:
    explicit PhysicsSystem(Engine& engine);
    ~PhysicsSystem() override;

    void FixedSimulate(double dt) override;
    void FixedEvents() override;
    void ActiveChanged(GameObject& object) override;
    void ComponentDestroyed(Component& component) override;

    // Registration (components call these from their enable and disable steps).
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void AddBody(Rigidbody& body);
    void RemoveBody(Rigidbody& body);
    void AddJoint(FixedJoint& joint);
    void RemoveJoint(FixedJoint& joint);

    // Bodies.
    Vector3 Velocity(const Rigidbody& body) const;
    void SetVelocity(Rigidbody& body, const Vector3& v);
    Vector3 AngularVelocity(const Rigidbody& body) const;
    void SetAngularVelocity(Rigidbody& body, const Vector3& w);
    void AddForce(Rigidbody& body, const Vector3& force, ForceMode mode);
    Rigidbody* AttachedBody(const Collider& collider) const;
    std::optional<Bounds> WorldBounds(const Collider& collider) const;

    // Queries (see Physics.h).
    // With a tag, only colliders whose object carries it are hit.
    std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                      LayerMask mask, QueryTriggerInteraction triggers, std::string_view tag = {});
    void RaycastAll(std::vector<RaycastHit>& hits, const Vector3& origin, const Vector3& direction,
                    float maxDistance, LayerMask mask, QueryTriggerInteraction triggers);
    std::optional<RaycastHit> SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                                         float maxDistance, LayerMask mask, QueryTriggerInteraction triggers);
    std::vector<Collider*> OverlapSphere(const Vector3& center, float radius, LayerMask mask,
                                         QueryTriggerInteraction triggers);

    // Character controller support: sweeps and overlaps of an upright capsule against solid colliders, leaving
    // out `self`, colliders on its object or below it, and layers that ignore `layer`.
    struct CapsuleQuery {
        const Collider* self = nullptr;
        int layer = 0;
        float radius = 0.5f;
        float height = 2.f;  // whole length
    };
    struct SweepHit {
        float distance = 0;  // how far the capsule moves before it touches
        Vector3 point{0.f};
        Vector3 normal{0.f};  // out of the obstacle
        Collider* collider = nullptr;
    };
    // The first contact when moving the capsule at `center` by `motion`; contacts whose normal does not face
    // the motion are passed through (so a capsule resting on a surface can slide along it).
    std::optional<SweepHit> SweepCapsule(const CapsuleQuery& query, const Vector3& center, const Vector3& motion);
    // The displacement that takes the capsule out of the solid colliders it overlaps or comes closer to than
    // half of `clearance`, to `clearance` from them (zero when clear).
    Vector3 Depenetrate(const CapsuleQuery& query, const Vector3& center, float clearance = 0.f, int iterations = 4);
    // A ray against one collider only (no filtering), for the face under a contact.
    std::optional<RaycastHit> RaycastOne(const Collider& collider, const Vector3& origin, const Vector3& direction,
                                         float maxDistance);
    // Takes one collider's current transform into the world (after a controller moved it).
    void SyncCollider(Collider& collider);

    // Settings.
    Vector3 gravity() const;
    void setGravity(const Vector3& g);
    bool queriesHitTriggers = true;
    bool autoSyncTransforms = true;
    void SyncTransforms();
    // The colliders whose transforms changed since the last sync, as queries take them.
    void SyncChangedTransforms();
    void IgnoreLayerCollision(int a, int b, bool ignore);
    bool LayersIgnored(int a, int b) const;

    // RaycastAll's working entry: the nearest hit of one collider (its fraction of the ray, then its distance).
    struct ColliderHit {
        const void* record;
        std::uint64_t ordinal;
        float fraction;
        Vector3 normal;
    };

private:
    void syncForQuery();
    std::unique_ptr<PhysicsWorld> world_;
    std::vector<ColliderHit> rayHits_;  // RaycastAll's working list, kept so that it allocates once
};

}  // namespace engine
