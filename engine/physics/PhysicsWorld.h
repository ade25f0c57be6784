#pragma once
// The Bullet side of the physics system: one record per registered collider, body and joint, the collision
// world they live in, and the trigger and contact pairs between steps. Only engine/physics/*.cpp include this.
//
// Simulation groups (broadphase filters):
//   kStaticGroup   solid colliders without a body (and character controllers): collide with bodies, and are
//                  paired with triggers;
//   kBodyGroup     one btRigidBody per Rigidbody, its shape a compound of the body's solid colliders;
//   kQueryGroup    the colliders of bodies: paired with triggers only, found by queries and controller sweeps;
//   kTriggerGroup  triggers: paired with every collider object (not with the bodies' compounds).
// Pairs with a trigger or a body's collider are never simulated (the dispatcher's near callback passes them
// over): they are the candidates of the trigger overlap tests. Queries and sweeps filter for themselves.

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

class FixedJoint;
class CharacterController;
struct BodyRecord;

inline btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {float(q.w()), float(q.x()), float(q.y()), float(q.z())}; }

enum class HandleKind { Collider, Body };

// What every collision object's user pointer points at.
struct PhysicsHandle {
    explicit PhysicsHandle(HandleKind k) : kind(k) {}
    HandleKind kind;
    int layer = 0;
};

// A collider's shape at world size.
struct ScaledShape {
    ColliderGeometry::Kind kind = ColliderGeometry::Kind::None;
    Vector3 halfExtents{0.f};
    float radius = 0.f;
    float halfLength = 0.f;  // capsule: half the distance between the centres of its ends
    int axis = 1;
};

struct ColliderRecord : PhysicsHandle {
    ColliderRecord() : PhysicsHandle(HandleKind::Collider) {}
    Collider* collider = nullptr;
    std::uint64_t id = 0;       // the collider's instance id
    std::uint64_t ordinal = 0;  // registration order
    bool controller = false;    // a character controller (never a trigger, never part of a body)
    ColliderGeometry geometry;  // as last built, and the scale it was built at
    Vector3 scale{1.f};
    bool built = false;
    ScaledShape scaled;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;
    btTransform pose = btTransform::getIdentity();
    BodyRecord* body = nullptr;   // registered body this collider is part of
    const void* owner = nullptr;  // nearest Rigidbody or CharacterController up the hierarchy, else the object
    bool hasMover = false;        // a Rigidbody or CharacterController on the object or a parent
    bool trigger = false;
    bool inWorld = false;
    int group = 0;
    int mask = 0;
    bool warnedNoShape = false;
    bool moved = false;  // its transform changed since it was last synced (listed by CollectChanged)
};

struct BodyRecord : PhysicsHandle {
    BodyRecord() : PhysicsHandle(HandleKind::Body) {}
    Rigidbody* rigidbody = nullptr;
    std::uint64_t id = 0;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> emptyShape;
    std::unique_ptr<btDefaultMotionState> motion;  // kinematic bodies: the pose Bullet takes at each step
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderRecord*> parts;  // compound children, in order
    bool shapeDirty = true;
    bool kinematic = false;
    float appliedMass = -1.f;
    float appliedDrag = -1.f;
    float appliedAngularDrag = -1.f;
    bool appliedGravity = true;
    // The pose last written to (or taken from) the transform; a different transform pose is a teleport.
    // Velocities as the last step began: what contacts report as the speed of impact.
    btVector3 stepStartVelocity{0, 0, 0};
    btVector3 stepStartAngularVelocity{0, 0, 0};
    Vector3 writtenPosition{0.f};
    Quaternion writtenRotation{1.f, 0.f, 0.f, 0.f};
    // The body's world pose as SyncBody last took it from the transform, and the round of the engine's changed
    // transforms it was taken in (0: none). It holds while the transform was not marked since that round.
    btTransform framePose = btTransform::getIdentity();
    std::uint32_t frameRound = 0;
    bool dynamic() const { return !kinematic; }
};

struct JointRecord {
    FixedJoint* joint = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
    btRigidBody* bodyA = nullptr;
    btRigidBody* bodyB = nullptr;  // null: the world
};

using PairKey = std::pair<std::uint64_t, std::uint64_t>;  // collider instance ids, smaller first

struct TriggerPair {
    Ref<Collider> a, b;  // a has the smaller id
    bool entered = false;
    bool seen = false;
    void Reuse() { *this = {}; }
};

// One side's view of the contact of a step.
struct ContactData {
    std::vector<ContactPoint> contacts;  // as seen from a
    Vector3 relativeVelocity{0.f};       // a minus b
    Vector3 impulse{0.f};                // on a
};

struct ContactPair {
    Ref<Collider> a, b;
    bool entered = false;
    bool seen = false;
    ContactData data;
    void Reuse() {  // as new, keeping the storage of the contact points
        a = b = {};
        entered = seen = false;
        data.contacts.clear();
        data.relativeVelocity = data.impulse = Vector3(0.f);
    }
};

// The pairs between steps, by key: a map that keeps the nodes of ended pairs for the next ones, so that pairs
// starting and ending allocate nothing once it has grown.
template <class Pair>
class PairMap {
public:
    using Map = std::map<PairKey, Pair>;
    using iterator = typename Map::iterator;

    // The pair of `key`, new (as Pair{}) when there was none; the flag tells which.
    std::pair<iterator, bool> Get(const PairKey& key) {
        const iterator at = map_.lower_bound(key);
        if (at != map_.end() && at->first == key) return {at, false};
        if (spare_.empty()) return {map_.emplace_hint(at, key, Pair{}), true};
        typename Map::node_type node = std::move(spare_.back());
        spare_.pop_back();
        node.key() = key;
        return {map_.insert(at, std::move(node)), true};
    }
    // Removes the pair; returns the next one.
    iterator Erase(iterator it) {
        const iterator next = std::next(it);
        typename Map::node_type node = map_.extract(it);
        node.mapped().Reuse();
        spare_.push_back(std::move(node));
        return next;
    }
    iterator find(const PairKey& key) { return map_.find(key); }
    bool contains(const PairKey& key) const { return map_.contains(key); }
    iterator begin() { return map_.begin(); }
    iterator end() { return map_.end(); }

private:
    Map map_;
    std::vector<typename Map::node_type> spare_;
};

struct PhysicsWorld;

// Broadphase pairing: the group filters plus the layer matrix, and no pairs between two non-dynamic bodies.
struct LayerPairFilter : btOverlapFilterCallback {
    const PhysicsWorld* world = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

struct PhysicsWorld {
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    Engine& engine;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    LayerPairFilter pairFilter;

    std::vector<std::unique_ptr<ColliderRecord>> colliders;  // registration order
    std::vector<std::unique_ptr<BodyRecord>> bodies;
    std::vector<std::unique_ptr<JointRecord>> joints;
    // Shapes taken out of use that a body's compound may still point at until the next sync.
    std::vector<std::unique_ptr<btCollisionShape>> retiredShapes;
    std::uint64_t nextOrdinal = 0;
    // Attachments (each collider's body, owner and mover) are resolved when they may have changed: for every
    // collider after a parent changed (the engine's hierarchy stamp), else for the colliders added since and
    // those at or below an object whose Rigidbody or CharacterController came or went.
    bool attachmentsDirty = false;
    std::optional<std::uint64_t> resolvedHierarchy;  // the hierarchy stamp at the last resolve
    std::vector<Ref<Collider>> attachColliders;
    std::vector<Ref<GameObject>> attachRoots;
    std::vector<ColliderRecord*> attachWork;  // ResolveAttachments' working list
    void MoversChanged(GameObject& object);
    void ResolveAttachment(ColliderRecord& record);
    std::array<std::uint32_t, 32> ignoredLayers{};  // bit b of entry a: layers a and b do not collide
    Vector3 gravity{0.f, -9.81f, 0.f};

    PairMap<TriggerPair> triggerPairs;
    PairMap<ContactPair> contactPairs;
    // Events' working lists, kept so that a step allocates nothing once they have grown.
    struct EndedPair {
        Ref<Collider> a, b;
    };
    struct EventLists {
        std::vector<EndedPair> triggerExits, contactExits;
        std::vector<PairKey> triggerEnters, triggerStays, contactEnters, contactStays;
        ContactData data;
        Collision collision;
        void Clear() {
            triggerExits.clear();
            contactExits.clear();
            triggerEnters.clear();
            triggerStays.clear();
            contactEnters.clear();
            contactStays.clear();
            data.contacts.clear();
            collision.contacts.clear();
            collision.collider = {};
            collision.rigidbody = {};
        }
    };
    EventLists eventLists;

    // Registration.
    void Add(Collider& collider);
    void Remove(Collider& collider);
    void Add(Rigidbody& body);
    void Remove(Rigidbody& body);
    void Add(FixedJoint& joint);
    void Remove(FixedJoint& joint);

    // Syncing transforms into the world: everything (colliders, bodies, joints), or the colliders whose
    // transforms changed since the last sync (what queries need: they meet colliders only). Either starts a new
    // round of the engine's changed transforms. SyncAll takes the world frame of a collider only when its
    // transform changed or it belongs to a dynamic body; of the others it checks the shape, the trigger flag
    // and the layer, so that colliders standing still cost next to nothing.
    void SyncAll();
    void SyncChanged();
    void StartRound();
    // Lists the colliders of the transforms changed in this round in changedColliders, each once, in
    // registration order, and marks them as moved.
    void CollectChanged();
    std::vector<ColliderRecord*> changedColliders;  // CollectChanged's working list
    bool NeedsSync(const ColliderRecord& record) const;
    void SyncCollider(ColliderRecord& record);
    void ResolveAttachments();
    void SyncBody(BodyRecord& record);
    void RebuildBody(BodyRecord& record);
    void DestroyBody(BodyRecord& record);
    void SyncJoints();
    void DetachJoints(const btRigidBody* body);
    void PlaceInWorld(ColliderRecord& record);
    void TakeOutOfWorld(ColliderRecord& record);

    // The step.
    void Simulate(double dt);
    void Events();

    // Event delivery.
    void FindTriggerPairs();
    void FindContactPairs();
    void EndPairsOf(const Collider& collider, const std::vector<GameObject*>& removedReceivers);
    // The objects that hear about a collider's contacts: the collider's own, and its body's when that is another.
    struct Receivers {
        std::array<Ref<GameObject>, 2> objects;
        std::size_t count = 0;
        std::span<const Ref<GameObject>> all() const { return {objects.data(), count}; }
    };
    Receivers ReceiverRefsOf(const Collider& collider) const;
    std::vector<GameObject*> ReceiversOf(const Collider& collider) const;

    bool LayersIgnored(int a, int b) const {
        if (a < 0 || a > 31 || b < 0 || b > 31) return false;
        return (ignoredLayers[std::size_t(a)] >> b) & 1u;
    }
};

// Handles of collision objects.
inline PhysicsHandle* HandleOf(const btCollisionObject* object) {
    return object ? static_cast<PhysicsHandle*>(object->getUserPointer()) : nullptr;
}
inline ColliderRecord* ColliderRecordOf(const btCollisionObject* object) {
    PhysicsHandle* h = HandleOf(object);
    return h && h->kind == HandleKind::Collider ? static_cast<ColliderRecord*>(h) : nullptr;
}
inline BodyRecord* BodyRecordOf(const btCollisionObject* object) {
    PhysicsHandle* h = HandleOf(object);
    return h && h->kind == HandleKind::Body ? static_cast<BodyRecord*>(h) : nullptr;
}
inline ColliderRecord* ColliderRecordOf(const btBroadphaseProxy* proxy) {
    return proxy ? ColliderRecordOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)) : nullptr;
}

// Whether a point lies strictly inside a collider's shape (a heightfield has no inside).
bool ContainsPoint(const ColliderRecord& record, const btVector3& point);

}  // namespace engine
