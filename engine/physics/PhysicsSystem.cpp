/*
 * Runs the engine's physics calls against one Bullet world held through world_. Registration and
 * stepping pass straight on to PhysicsWorld. Public queries check their input, take changed
 * transforms into the world, then run a Bullet test whose callback maps collision objects back to
 * ColliderRecords, filters them and keeps the hits. Capsule sweeps, Depenetrate and RaycastOne do
 * not sync, so they see poses as last taken in, and a caller that has moved a collider has to sync
 * it first. Body setters may build missing Bullet bodies, while getters fall back on the
 * velocities stored in the Rigidbody.
 */
#include "engine/physics/PhysicsSystem.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HeightfieldShape.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
namespace {

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A normalized direction and a usable length, or nothing when the query can find nothing.
struct Segment {
    Vector3 origin;
    Vector3 direction;
    // Bullet reports hits as fractions of this length, so a fraction times it gives a world
    // distance as long as direction stays a unit vector.
    float length;
};
std::optional<Segment> MakeSegment(const Vector3& origin, const Vector3& direction, float maxDistance) {
    // NaN needs its own test because it would pass the comparison with 0. An infinite maxDistance
    // is let through and capped below, and 0 gives a segment of no length.
    if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance) || maxDistance < 0) return std::nullopt;
    const float len = glm::length(direction);
    // Written as a negated comparison so that NaN is refused along with near-zero lengths. The
    // second test catches finite components whose squares overflow: a component of 1e20 squares to
    // 1e40, beyond float range, and the length comes out infinite.
    if (!(len > math::Epsilon) || !std::isfinite(len)) return std::nullopt;
    return Segment{origin, direction / len, std::min(maxDistance, Physics::kMaxQueryDistance)};
}

// Bullet gives some hit normals in the object's own space and says so by flag. Those are turned by
// the rotation part of the object's transform alone, since a direction must not pick up its
// position.
Vector3 WorldNormal(const btCollisionObject* object, const btVector3& normal, bool inWorldSpace) {
    const btVector3 n = inWorldSpace ? normal : object->getWorldTransform().getBasis() * normal;
    return math::Normalized(FromBt(n));
}

RaycastHit MakeHit(const ColliderRecord& r, const Vector3& point, const Vector3& normal, float distance) {
    RaycastHit hit;
    hit.point = point;
    hit.normal = normal;
    hit.distance = distance;
    hit.collider = Ref<Collider>(r.collider);
    hit.transform = Ref<Transform>(&r.collider->transform());
    // Without an attached body the hit's rigidbody keeps its default. The link is read as the
    // record holds it; a pending attachment change is not resolved here, as it is in AttachedBody.
    if (r.body) hit.rigidbody = Ref<Rigidbody>(r.body->rigidbody);
    return hit;
}

// Which colliders a query may report.
struct QueryFilter {
    LayerMask mask;
    bool triggers = true;
    // A view, not a copy, so the caller's text has to outlive the query.
    std::string_view tag;  // when set, only colliders whose object carries it
    // Takes null and refuses it, so callbacks can pass on the result of ColliderRecordOf
    // unchecked. The null test must stay first, as the later ones read through the pointer.
    bool Accepts(const ColliderRecord* r) const {
        if (!r || !r->inWorld) return false;
        if (r->trigger && !triggers) return false;
        // The layer is read from the object itself, not from the record's own layer field, which
        // is what BlocksController uses.
        if (!mask.Contains(r->collider->gameObject().layer())) return false;
        return tag.empty() || r->collider->CompareTag(tag);
    }
};

// Ray hits, closest only or the nearest entry into each collider. Rays leaving a surface, and colliders that
// hold the ray's origin, are passed over.
struct RayCallback : btCollisionWorld::RayResultCallback {
    QueryFilter filter;
    btVector3 from;
    Vector3 direction;
    bool all = false;
    struct Hit {
        const ColliderRecord* record;
        btScalar fraction;
        Vector3 normal;
    };
    // Filled only when `all` is false; in the other mode the hits go to perCollider, which must
    // then be set.
    std::optional<Hit> closest;
    std::vector<PhysicsSystem::ColliderHit>* perCollider = nullptr;  // with `all`: the nearest hit of each

    RayCallback() {
        // Triangles are hit from their front side only, and convex shapes are ray-tested with
        // Bullet's GJK cast in place of its default method.
        m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ColliderRecord* r = ColliderRecordOf(proxy);
        // The filter has to run first: it refuses null, and ContainsPoint is given the
        // dereferenced record.
        return filter.Accepts(r) && !ContainsPoint(*r, from);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        const ColliderRecord* r = ColliderRecordOf(result.m_collisionObject);
        // Returning the current fraction unchanged leaves the ray at its present length, so a
        // skipped hit does not hide anything behind it.
        if (!r) return m_closestHitFraction;
        const Vector3 n = WorldNormal(result.m_collisionObject, result.m_hitNormalLocal, normalInWorldSpace);
        // Both vectors point the same way when the ray comes out of a shape. For a ray along
        // (1,0,0), a face with normal (1,0,0) gives 1 and is skipped, one with (-1,0,0) gives -1
        // and is kept. A grazing hit with exactly 0 is kept too.
        if (math::Dot(n, direction) > 0) return m_closestHitFraction;  // leaving a surface
        const Hit hit{r, result.m_hitFraction, n};
        if (all) {
            // One collider can report several hits, for example from several triangles of a mesh,
            // so its entry is looked up and replaced when a nearer one arrives.
            auto it = std::find_if(perCollider->begin(), perCollider->end(),
                                   [&](const PhysicsSystem::ColliderHit& h) { return h.record == r; });
            if (it == perCollider->end())
                perCollider->push_back({r, r->ordinal, float(hit.fraction), n});
            else if (hit.fraction < it->fraction)
                *it = {r, r->ordinal, float(hit.fraction), n};
            // The ray is not shortened in this mode; doing so would let Bullet drop colliders that
            // lie behind the first one.
            return m_closestHitFraction;
        }
        if (!closest || hit.fraction < closest->fraction) closest = hit;
        // Shortening the ray to this hit lets Bullet leave out what lies farther along it.
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        return result.m_hitFraction;
    }
};

// The first collider met by a swept convex shape; contacts that do not face the motion are passed over.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    // Must be a unit vector, because addSingleResult compares its dot product with a fixed limit.
    Vector3 direction;
    std::function<bool(const ColliderRecord*)> accepts;
    // Stays null until a contact is accepted, which is how callers tell a miss from a hit.
    const ColliderRecord* record = nullptr;
    Vector3 normal{0.f};
    Vector3 point{0.f};

    bool needsCollision(btBroadphaseProxy* proxy) const override { return accepts(ColliderRecordOf(proxy)); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        const ColliderRecord* r = ColliderRecordOf(result.m_hitCollisionObject);
        if (!r) return m_closestHitFraction;
        const Vector3 n = WorldNormal(result.m_hitCollisionObject, result.m_hitNormalLocal, normalInWorldSpace);
        // Normals facing the motion give a negative dot product. Moving along (1,0,0) over a floor
        // with normal (0,1,0) gives 0, which is above -0.00001, so the floor does not stop the
        // sweep at fraction 0. The small margin also absorbs rounding for nearly parallel
        // surfaces.
        if (math::Dot(n, direction) > -1e-5f) return m_closestHitFraction;
        // On equal fractions the contact found first is kept.
        if (record && result.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        record = r;
        normal = n;
        point = FromBt(result.m_hitPointLocal);  // Bullet reports it in world space
        m_closestHitFraction = result.m_hitFraction;
        return result.m_hitFraction;
    }
};

// Every collider an object touches or overlaps (distance at most `tolerance`).
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self = nullptr;
    std::function<bool(const ColliderRecord*)> accepts;
    // Distances are negative when shapes penetrate. A positive tolerance also takes in near
    // misses, while a negative one demands real penetration of at least that depth.
    btScalar tolerance = btScalar(1e-5);
    struct Contact {
        ColliderRecord* record;
        btScalar distance;
        Vector3 push;  // unit vector from the other collider toward self
    };
    std::vector<Contact>* all = nullptr;  // every contact, where the caller wants them
    std::optional<Contact> deepest;       // the first of the smallest distance

    bool needsCollision(btBroadphaseProxy* proxy) const override { return accepts(ColliderRecordOf(proxy)); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (cp.getDistance() > tolerance) return 0;
        // Bullet may pass the probe as either of the two objects. The order decides which one is
        // the other collider and whether the normal must be flipped: with the probe second, the
        // normal points at the other collider and is multiplied by -1.
        const bool selfFirst = w0->getCollisionObject() == self;
        ColliderRecord* other = ColliderRecordOf(selfFirst ? w1->getCollisionObject() : w0->getCollisionObject());
        if (!other) return 0;
        // The normal points from body 1 toward body 0.
        const Vector3 n = FromBt(cp.m_normalWorldOnB) * (selfFirst ? 1.f : -1.f);
        const Contact contact{other, cp.getDistance(), n};
        if (all) all->push_back(contact);
        if (!deepest || contact.distance < deepest->distance) deepest = contact;
        return 0;
    }
};

// The object keeps just a pointer to the shape, so the shape must live as long as the probe is
// used. The identity rotation keeps a capsule upright along y.
void PlaceProbe(btCollisionObject& object, btCollisionShape* shape, const btVector3& at) {
    object.setCollisionShape(shape);
    object.setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
}

}  // namespace

PhysicsSystem::PhysicsSystem(Engine& engine) : world_(std::make_unique<PhysicsWorld>(engine)) {}
// Defined here because destroying the unique_ptr needs the full PhysicsWorld type, which the
// header only declares in advance.
PhysicsSystem::~PhysicsSystem() = default;

void PhysicsSystem::FixedSimulate(double dt) { world_->Simulate(dt); }
void PhysicsSystem::FixedEvents() { world_->Events(); }
// Sets a flag and nothing more, so a run of activations does not resolve the attachments again for
// each object.
void PhysicsSystem::ActiveChanged(GameObject&) { world_->attachmentsDirty = true; }
void PhysicsSystem::ComponentDestroyed(Component& c) {
    // A body or controller gone on its own: the colliders at or below its object take their mover again.
    if (c.kinds() & (ComponentKind::Rigidbody | ComponentKind::CharacterController)) world_->MoversChanged(c.gameObject());
}

void PhysicsSystem::AddCollider(Collider& c) { world_->Add(c); }
void PhysicsSystem::RemoveCollider(Collider& c) { world_->Remove(c); }
void PhysicsSystem::AddBody(Rigidbody& b) { world_->Add(b); }
void PhysicsSystem::RemoveBody(Rigidbody& b) { world_->Remove(b); }
void PhysicsSystem::AddJoint(FixedJoint& j) { world_->Add(j); }
void PhysicsSystem::RemoveJoint(FixedJoint& j) { world_->Remove(j); }

// ---- bodies ----

namespace {
// The simulated body of a dynamic Rigidbody, built first when the body was only just registered.
btRigidBody* DynamicBody(PhysicsWorld& world, const Rigidbody& rb) {
    BodyRecord* b = rb.record();
    // This syncs the whole world, not just this body. The body pointer is tested again afterwards,
    // since nothing here promises that the sync created one.
    if (b && !b->body) world.SyncAll();
    return b && b->body && !b->kinematic ? b->body.get() : nullptr;
}
// The reading counterpart: it never syncs, so asking for a velocity does not build bodies or move
// anything in the world.
btRigidBody* DynamicBody(const Rigidbody& rb) {
    BodyRecord* b = rb.record();
    return b && b->body && !b->kinematic ? b->body.get() : nullptr;
}
}  // namespace

Vector3 PhysicsSystem::Velocity(const Rigidbody& rb) const {
    if (btRigidBody* body = DynamicBody(rb)) return FromBt(body->getLinearVelocity());
    // Reached for a kinematic body, an unregistered one, or one whose Bullet body is not built
    // yet.
    return rb.storedVelocity;
}
void PhysicsSystem::SetVelocity(Rigidbody& rb, const Vector3& v) {
    if (!Finite(v)) return;
    // Stored before the lookup, so the value is kept even when there is no dynamic body to receive
    // it.
    rb.storedVelocity = v;
    if (btRigidBody* body = DynamicBody(*world_, rb)) {
        body->setLinearVelocity(ToBt(v));
        // Setting a velocity does not wake a sleeping Bullet body, and a sleeping body is not
        // moved by the step.
        body->activate(true);
    }
}
Vector3 PhysicsSystem::AngularVelocity(const Rigidbody& rb) const {
    if (btRigidBody* body = DynamicBody(rb)) return FromBt(body->getAngularVelocity());
    return rb.storedAngularVelocity;
}
void PhysicsSystem::SetAngularVelocity(Rigidbody& rb, const Vector3& w) {
    if (!Finite(w)) return;
    rb.storedAngularVelocity = w;
    if (btRigidBody* body = DynamicBody(*world_, rb)) {
        body->setAngularVelocity(ToBt(w));
        // Wakes the body for the same reason as in SetVelocity.
        body->activate(true);
    }
}
void PhysicsSystem::AddForce(Rigidbody& rb, const Vector3& force, ForceMode mode) {
    // A kinematic body is turned away here, so the fallback below does not change its stored
    // velocity.
    if (!Finite(force) || rb.isKinematic) return;
    btRigidBody* body = DynamicBody(*world_, rb);
    if (!body) {
        // Out of the world (or not yet simulated): the immediate modes change the kept velocity.
        const float mass = std::max(std::isfinite(rb.mass) ? rb.mass : 1e-7f, 1e-7f);
        // Force and Acceleration act over a step, so with no body to integrate them they are
        // dropped. An impulse of 10 on a mass of 2 adds 5 to the stored velocity. The lower bound
        // on the mass keeps zero, negative or non-finite masses from spoiling the division.
        if (mode == ForceMode::Impulse) rb.storedVelocity += force / mass;
        if (mode == ForceMode::VelocityChange) rb.storedVelocity += force;
        return;
    }
    // Taken from the Bullet body, not from rb.mass, so it matches what the simulation divides by.
    // An inverse mass of 0 gives a mass of 0 here instead of a division by zero.
    const btScalar mass = body->getInvMass() > 0 ? 1 / body->getInvMass() : 0;
    switch (mode) {
        case ForceMode::Force:
            body->applyCentralForce(ToBt(force));
            break;
        case ForceMode::Acceleration:
            // Multiplied by the mass to cancel Bullet's division by it: an acceleration of 3 on a
            // mass of 2 becomes a force of 6, which moves the body at 6 / 2 = 3.
            body->applyCentralForce(ToBt(force) * mass);
            break;
        case ForceMode::Impulse:
            body->applyCentralImpulse(ToBt(force));
            break;
        case ForceMode::VelocityChange:
            // Changes the velocity directly, so the mass plays no part.
            body->setLinearVelocity(body->getLinearVelocity() + ToBt(force));
            break;
    }
    body->activate(true);
}

Rigidbody* PhysicsSystem::AttachedBody(const Collider& c) const {
    ColliderRecord* r = c.record();
    if (!r) return nullptr;
    // Resolving is put off until someone asks. Without this step the answer could name a body from
    // before the last activation or component change.
    if (world_->attachmentsDirty) world_->ResolveAttachments();
    return r->body ? r->body->rigidbody : nullptr;
}

std::optional<Bounds> PhysicsSystem::WorldBounds(const Collider& c) const {
    ColliderRecord* r = c.record();
    if (!r || !r->shape) return std::nullopt;
    btVector3 lo, hi;
    // Uses the pose held in the record and does not sync, so a transform changed since then is not
    // reflected in the box.
    r->shape->getAabb(r->pose, lo, hi);
    return Bounds::FromMinMax(FromBt(lo), FromBt(hi));
}

// ---- queries ----

void PhysicsSystem::syncForQuery() {
    // With autoSyncTransforms off, queries run on the poses last taken into the world, until a
    // step or an explicit sync call.
    if (autoSyncTransforms) world_->SyncChanged();
}
void PhysicsSystem::SyncChangedTransforms() { world_->SyncChanged(); }
void PhysicsSystem::SyncTransforms() { world_->SyncAll(); }
void PhysicsSystem::SyncCollider(Collider& c) {
    if (ColliderRecord* r = c.record()) world_->SyncCollider(*r);
}

std::optional<RaycastHit> PhysicsSystem::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                 LayerMask mask, QueryTriggerInteraction triggers, std::string_view tag) {
    // Checked before syncing, so a query that can find nothing costs no sync.
    auto seg = MakeSegment(origin, direction, maxDistance);
    if (!seg) return std::nullopt;
    syncForQuery();
    RayCallback cb;
    // UseGlobal takes the system-wide queriesHitTriggers; otherwise triggers are reported only for
    // Collide.
    cb.filter = {mask,
                 triggers == QueryTriggerInteraction::UseGlobal ? queriesHitTriggers
                                                                : triggers == QueryTriggerInteraction::Collide,
                 tag};
    cb.from = ToBt(seg->origin);
    cb.direction = seg->direction;
    const btVector3 to = ToBt(seg->origin + seg->direction * seg->length);
    world_->world.rayTest(cb.from, to, cb);
    if (!cb.closest) return std::nullopt;
    // The fraction runs from 0 to 1 along the segment: 0.25 of a length of 80 is a distance of 20.
    // The hit point is rebuilt from that distance, so it lies on the ray.
    const float distance = float(cb.closest->fraction) * seg->length;
    return MakeHit(*cb.closest->record, seg->origin + seg->direction * distance, cb.closest->normal, distance);
}

void PhysicsSystem::RaycastAll(std::vector<RaycastHit>& out, const Vector3& origin, const Vector3& direction,
                               float maxDistance, LayerMask mask, QueryTriggerInteraction triggers) {
    // Cleared before the input check, so a refused query leaves an empty list and not the hits of
    // an earlier call.
    out.clear();
    auto seg = MakeSegment(origin, direction, maxDistance);
    if (!seg) return;
    syncForQuery();
    RayCallback cb;
    cb.all = true;
    // The list belongs to the system and keeps its capacity between calls. Being shared, it cannot
    // serve two RaycastAll calls at the same time.
    rayHits_.clear();
    cb.perCollider = &rayHits_;
    cb.filter = {mask, triggers == QueryTriggerInteraction::UseGlobal ? queriesHitTriggers
                                                                       : triggers == QueryTriggerInteraction::Collide};
    cb.from = ToBt(seg->origin);
    cb.direction = seg->direction;
    world_->world.rayTest(cb.from, ToBt(seg->origin + seg->direction * seg->length), cb);
    // Nearest first; equal distances in the order the colliders were registered.
    for (ColliderHit& hit : rayHits_) hit.fraction = hit.fraction * seg->length;
    // By now the fraction field holds a distance: 0.5 on a length of 40 has become 20. The sort
    // and the loop that builds the hits both rely on that.
    std::sort(rayHits_.begin(), rayHits_.end(), [](const ColliderHit& a, const ColliderHit& b) {
        // std::sort does not keep the order of equal elements, so the ordinal is needed to make
        // the result repeatable.
        return a.fraction != b.fraction ? a.fraction < b.fraction : a.ordinal < b.ordinal;
    });
    for (const ColliderHit& hit : rayHits_)
        out.push_back(MakeHit(*static_cast<const ColliderRecord*>(hit.record), seg->origin + seg->direction * hit.fraction,
                              hit.normal, hit.fraction));
}

std::vector<Collider*> PhysicsSystem::OverlapSphere(const Vector3& center, float radius, LayerMask mask,
                                                    QueryTriggerInteraction triggers) {
    std::vector<Collider*> out;
    // `!(radius > 0)` also refuses NaN, which `radius <= 0` would let through.
    if (!Finite(center) || !(radius > 0) || !std::isfinite(radius)) return out;
    syncForQuery();
    const QueryFilter filter{mask, triggers == QueryTriggerInteraction::UseGlobal
                                       ? queriesHitTriggers
                                       : triggers == QueryTriggerInteraction::Collide};
    btSphereShape sphere(radius);
    // The probe is never added to the world; contactTest checks it against the colliders from
    // outside, so nothing has to be removed afterwards.
    btCollisionObject probe;
    PlaceProbe(probe, &sphere, ToBt(center));
    OverlapCallback cb;
    std::vector<OverlapCallback::Contact> contacts;
    cb.all = &contacts;
    cb.self = &probe;
    cb.accepts = [&](const ColliderRecord* r) { return filter.Accepts(r); };
    world_->world.contactTest(&probe, cb);
    std::vector<ColliderRecord*> found;
    // A collider can touch the sphere at several points and then has several contacts, so each
    // record is taken once.
    for (auto& c : contacts)
        if (std::find(found.begin(), found.end(), c.record) == found.end()) found.push_back(c.record);
    // Contacts arrive in whatever order Bullet visits the pairs; sorting by ordinal gives callers
    // registration order.
    std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->ordinal < b->ordinal; });
    for (ColliderRecord* r : found) out.push_back(r->collider);
    return out;
}

std::optional<RaycastHit> PhysicsSystem::SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                                                    float maxDistance, LayerMask mask, QueryTriggerInteraction triggers) {
    auto seg = MakeSegment(origin, direction, maxDistance);
    // The OverlapSphere call that follows also brings the world up to date. The sweep has no sync
    // of its own, so dropping or moving that call would leave it on old poses.
    if (!seg || !(radius > 0) || !std::isfinite(radius)) return std::nullopt;
    // Colliders the sphere overlaps where it starts are not reported.
    const std::vector<Collider*> overlapped = OverlapSphere(origin, radius, mask, triggers);
    const QueryFilter filter{mask, triggers == QueryTriggerInteraction::UseGlobal
                                       ? queriesHitTriggers
                                       : triggers == QueryTriggerInteraction::Collide};
    btSphereShape sphere(radius);
    SweepCallback cb;
    cb.direction = seg->direction;
    cb.accepts = [&](const ColliderRecord* r) {
        // The filter goes first because it refuses null, and the search after it reads
        // r->collider.
        return filter.Accepts(r) && std::find(overlapped.begin(), overlapped.end(), r->collider) == overlapped.end();
    };
    const btTransform from(btQuaternion::getIdentity(), ToBt(seg->origin));
    const btTransform to(btQuaternion::getIdentity(), ToBt(seg->origin + seg->direction * seg->length));
    world_->world.convexSweepTest(&sphere, from, to, cb);
    if (!cb.record) return std::nullopt;
    // This is how far the centre travels, not how far away the contact point is. A sphere of
    // radius 1 moving along x from 0 to a wall at x = 6 has a distance of 5 and a point at x = 6.
    const float distance = float(cb.m_closestHitFraction) * seg->length;
    return MakeHit(*cb.record, cb.point, cb.normal, distance);
}

// ---- character controller support ----

namespace {
// Solid colliders block a controller, but not its own capsule, colliders on its object or below it (its bones'
// colliders, a ragdoll riding along) or layers that ignore its layer.
bool BlocksController(const PhysicsWorld& world, const PhysicsSystem::CapsuleQuery& q, const ColliderRecord* r) {
    // Triggers never block a controller. A null q.self is allowed: it matches no collider here,
    // and the hierarchy test below is then skipped.
    if (!r || !r->inWorld || r->trigger || r->collider == q.self) return false;
    if (world.LayersIgnored(q.layer, r->layer)) return false;
    return !(q.self && r->collider->transform().IsChildOf(q.self->transform()));
}
}  // namespace

std::optional<PhysicsSystem::SweepHit> PhysicsSystem::SweepCapsule(const CapsuleQuery& q, const Vector3& center,
                                                                   const Vector3& motion) {
    const float length = glm::length(motion);
    // The negated test refuses NaN motion as well as motion too short to give a direction, which
    // would divide by almost zero below.
    if (!(length > 1e-7f) || !Finite(center)) return std::nullopt;
    const float radius = std::max(q.radius, 1e-4f);
    // Bullet wants the length between the two cap centres, not the whole height. A height of 2
    // with radius 0.5 gives 2 - 2 * 0.5 = 1. When the height is less than twice the radius the
    // result is held at 0, leaving a sphere.
    btCapsuleShape capsule(radius, std::max(0.f, q.height - 2 * radius));
    SweepCallback cb;
    cb.direction = motion / length;
    cb.accepts = [&](const ColliderRecord* r) { return BlocksController(*world_, q, r); };
    const btTransform from(btQuaternion::getIdentity(), ToBt(center));
    const btTransform to(btQuaternion::getIdentity(), ToBt(center + motion));
    world_->world.convexSweepTest(&capsule, from, to, cb);
    if (!cb.record) return std::nullopt;
    return SweepHit{float(cb.m_closestHitFraction) * length, cb.point, cb.normal, cb.record->collider};
}

// Works step by step: finds the deepest contact at the current position, moves out of that one,
// then tests again, since the move may reveal or cause another. It stops when no contact is left
// or the iterations run out, so in a tight spot the capsule can still overlap afterwards.
Vector3 PhysicsSystem::Depenetrate(const CapsuleQuery& q, const Vector3& center, float clearance, int iterations) {
    Vector3 total(0.f);
    if (!Finite(center)) return total;
    const float radius = std::max(q.radius, 1e-4f);
    btCapsuleShape capsule(radius, std::max(0.f, q.height - 2 * radius));
    // Reaches from the centre to a cap centre. For a height of 2 and a radius of 0.5 that is 0.5
    // up and 0.5 down.
    const btVector3 halfAxis(0, capsule.getHalfHeight(), 0);
    for (int i = 0; i < iterations; ++i) {
        btCollisionObject probe;
        const btVector3 at = ToBt(center + total);
        PlaceProbe(probe, &capsule, at);
        OverlapCallback cb;
        cb.self = &probe;
        // The trigger distance is half the distance pushed to. With a clearance of 0.02, contacts
        // within 0.01 count and are pushed out to 0.02, so the next pass no longer finds them.
        // Without clearance only penetration deeper than 0.0001 counts, so mere touching causes no
        // move.
        cb.tolerance = clearance > 0 ? clearance * 0.5f : -1e-4f;
        // The terrain is contact-tested triangle by triangle; a capsule standing clear of it has no contact to find.
        // (One captured reference keeps the filter within std::function's own storage.)
        const struct {
            const PhysicsWorld& world;
            const CapsuleQuery& q;
            // Ends of the capsule's inner segment at this iteration's position. Together with the
            // radius, for which Bullet uses a capsule's margin, they describe the whole capsule.
            btVector3 a, b;
            btScalar radius, tolerance;
        } probeCore{*world_, q, at - halfAxis, at + halfAxis, capsule.getMargin(), cb.tolerance};
        // Holds a reference to a local of this iteration, so the callback must not outlive the
        // loop body; cb is created and dropped within it.
        cb.accepts = [&c = probeCore](const ColliderRecord* r) {
            if (!BlocksController(c.world, c.q, r)) return false;
            if (r->geometry.kind != ColliderGeometry::Kind::Heightfield) return true;
            const auto* field = dynamic_cast<const HeightfieldShape*>(r->object->getCollisionShape());
            // If the cast finds no HeightfieldShape the collider is kept, so the shortcut can only
            // leave out a field that reports itself clear.
            return !(field && field->Clears(r->object->getWorldTransform(), c.a, c.b, c.radius, c.tolerance));
        };
        world_->world.contactTest(&probe, cb);
        if (!cb.deepest) break;
        // Penetration is negative, so subtracting it adds to the push: clearance 0.02 and distance
        // -0.05 move the capsule by 0.07 along the contact's push direction.
        total += cb.deepest->push * (std::max(clearance, 0.f) - float(cb.deepest->distance));
    }
    return total;
}

std::optional<RaycastHit> PhysicsSystem::RaycastOne(const Collider& c, const Vector3& origin, const Vector3& direction,
                                                    float maxDistance) {
    ColliderRecord* r = c.record();
    auto seg = MakeSegment(origin, direction, maxDistance);
    // A collider that is registered but out of the world gives no hit, as in the filtered queries.
    if (!r || !r->inWorld || !seg) return std::nullopt;
    const btVector3 from = ToBt(seg->origin), to = ToBt(seg->origin + seg->direction * seg->length);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    cb.m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    // Tests this one shape at the record's pose without searching the world, so colliders in front
    // of it do not matter.
    world_->world.rayTestSingle(btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to),
                                r->object.get(), r->shape.get(), r->pose, cb);
    if (!cb.hasHit()) return std::nullopt;
    const float distance = float(cb.m_closestHitFraction) * seg->length;
    return MakeHit(*r, seg->origin + seg->direction * distance, math::Normalized(FromBt(cb.m_hitNormalWorld)), distance);
}

// ---- settings ----

Vector3 PhysicsSystem::gravity() const { return world_->gravity; }
void PhysicsSystem::setGravity(const Vector3& g) {
    // A non-finite value would spread into the velocity of each body it is applied to, so the old
    // gravity stays.
    if (!Finite(g)) return;
    world_->gravity = g;
    world_->world.setGravity(ToBt(g));
    for (auto& b : world_->bodies)
        if (b->body && b->appliedGravity && !b->kinematic) {
            // Bullet's world-wide setter passes over sleeping bodies, so they are given the new
            // value here and woken; otherwise a body at rest would hang in place after gravity
            // changed.
            b->body->setGravity(ToBt(g));
            b->body->activate(true);
        }
}

void PhysicsSystem::IgnoreLayerCollision(int a, int b, bool ignore) {
    // Each row is a 32-bit mask with one bit per layer, so a layer outside 0 to 31 has no bit, and
    // shifting by it would be undefined.
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    auto set = [&](int x, int y) {
        auto& row = world_->ignoredLayers[std::size_t(x)];
        // Ignoring layers 3 and 5 sets bit 5 (value 32) in row 3 and, through the second call, bit
        // 3 (value 8) in row 5. Writing both rows gives the same answer whichever layer is asked
        // about first.
        row = ignore ? (row | (1u << y)) : (row & ~(1u << y));
    };
    set(a, b);
    set(b, a);
    // Pairs already made between these layers are dropped by taking the colliders out and in again.
    for (auto& c : world_->colliders) {
        if (c->layer == a || c->layer == b) world_->TakeOutOfWorld(*c);
        world_->PlaceInWorld(*c);
    }
    // Bodies on either layer are only marked here; this function does not rebuild them itself.
    for (auto& body : world_->bodies)
        if (body->layer == a || body->layer == b) body->shapeDirty = true;
}

bool PhysicsSystem::LayersIgnored(int a, int b) const { return world_->LayersIgnored(a, b); }

}  // namespace engine
