/*
 * Keeps a Bullet dynamics world in step with the engine's components. Each collider gets its own
 * collision object for triggers and static contact, while the solid colliders of a Rigidbody are
 * also gathered into one compound shape on its btRigidBody. Adding or removing a component mainly
 * updates records and dirty flags; bodies and constraints are built later. Simulate first runs
 * SyncAll, which goes through changed transforms, attachments, colliders, bodies and then joints,
 * because each stage reads what the one before produced. It then steps Bullet and writes the poses
 * of dynamic bodies back to their transforms.
 */
#include "engine/physics/PhysicsWorld.h"

#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HeightfieldShape.h"
#include "engine/services/Log.h"

namespace engine {
namespace {

// Bullet's own default filter groups use bits 0 to 5, so these begin at bit 6. The query group
// holds colliders that belong to a body: the body's compound does the colliding, and the separate
// object is there to be found.
constexpr int kStaticGroup = 1 << 6;
constexpr int kBodyGroup = 1 << 7;
constexpr int kQueryGroup = 1 << 8;
constexpr int kTriggerGroup = 1 << 9;
// Floor for shape dimensions, so a collider scaled to zero still gives Bullet a shape with some
// size.
constexpr float kMinExtent = 1e-4f;
// Bullet reads a mass of zero as an immovable body, so a dynamic body's mass is raised to at least
// this.
constexpr float kMinMass = 1e-7f;
constexpr float kBoxMargin = 0.01f;  // Bullet rounds a box's edges by its margin

// A transform's world matrix, rotation and lossy scale, in one walk up the hierarchy (as Transform computes them).
struct WorldFrame {
    Matrix4 matrix{1.f};
    Quaternion rotation{1.f, 0.f, 0.f, 0.f};
    Vector3 scale{1.f};
};


WorldFrame FrameOf(const Transform& t) {
    WorldFrame f;
    f.matrix = math::Trs(t.localPosition(), t.localRotation(), t.localScale());
    f.rotation = t.localRotation();
    f.scale = t.localScale();
    // Each parent is applied on the left, so the loop ends with root * ... * local. Scale is a
    // plain product per component: a child scaled 2 under a parent scaled 3 gives 6, and any shear
    // from rotated parents shows only in the matrix.
    for (const Transform* p = t.parent(); p; p = p->parent()) {
        f.matrix = math::Trs(p->localPosition(), p->localRotation(), p->localScale()) * f.matrix;
        f.rotation = p->localRotation() * f.rotation;
        f.scale *= p->localScale();
    }
    return f;
}

float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
// Negative sizes are mirrored to positive ones, and NaN or infinity becomes 0 and then the
// minimum: -0.5 gives 0.5, NaN gives 1e-4.
float Extent(float v) { return std::max(std::abs(Finite(v, 0.f)), kMinExtent); }

ScaledShape ScaleShape(const ColliderGeometry& g, const Vector3& scale) {
    ScaledShape s;
    s.kind = g.kind;
    const Vector3 a = glm::abs(scale);
    switch (g.kind) {
        case ColliderGeometry::Kind::Box:
            s.halfExtents = {Extent(g.halfExtents.x * a.x), Extent(g.halfExtents.y * a.y), Extent(g.halfExtents.z * a.z)};
            break;
        case ColliderGeometry::Kind::Sphere:
            // A sphere cannot be stretched, so the largest axis scale decides: radius 0.5 under
            // scale (1, 3, 2) becomes 1.5.
            s.radius = Extent(g.radius * std::max({a.x, a.y, a.z}));
            break;
        case ColliderGeometry::Kind::Capsule: {
            // The axis indexes vectors here and in ContainsPoint, so it is held to 0..2.
            s.axis = std::clamp(g.axis, 0, 2);
            const float along = a[s.axis];
            const float across = std::max(a[(s.axis + 1) % 3], a[(s.axis + 2) % 3]);
            s.radius = Extent(g.radius * across);
            // The height includes both caps, so the radius is taken off each half. Height 2,
            // radius 0.5, axis 1 and scale (1, 2, 1) give a half of 2 and a halfLength of 1.5. A
            // capsule shorter than its diameter gets 0 and is in effect a sphere.
            s.halfLength = std::max(0.f, Extent(g.height * along) * 0.5f - s.radius);
            break;
        }
        default:
            break;
    }
    return s;
}

std::unique_ptr<btCollisionShape> MakeShape(const ScaledShape& s, const ColliderGeometry& g) {
    switch (s.kind) {
        case ColliderGeometry::Kind::Box: {
            auto box = std::make_unique<btBoxShape>(ToBt(s.halfExtents));
            // A thin box keeps its size: Bullet's margin lies inside the extents and must be smaller than them.
            const float smallest = std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
            // With a smallest half extent of 0.004 the margin becomes 0.002 instead of 0.01.
            box->setMargin(std::min(kBoxMargin, smallest * 0.5f));
            return box;
        }
        case ColliderGeometry::Kind::Sphere:
            return std::make_unique<btSphereShape>(s.radius);
        case ColliderGeometry::Kind::Capsule: {
            // Bullet takes the distance between the cap centres, not the full height.
            const btScalar length = s.halfLength * 2;
            if (s.axis == 0) return std::make_unique<btCapsuleShapeX>(s.radius, length);
            if (s.axis == 2) return std::make_unique<btCapsuleShapeZ>(s.radius, length);
            return std::make_unique<btCapsuleShape>(s.radius, length);
        }
        case ColliderGeometry::Kind::Heightfield: {
            const HeightfieldSamples* h = g.heightfield.get();
            // The samples must form a full square grid with at least two per side: the spacing
            // below divides by resolution - 1. Null makes the caller keep the collider out of the
            // world.
            if (!h || h->resolution < 2 || h->heights.size() != std::size_t(h->resolution) * std::size_t(h->resolution))
                return nullptr;
            // PoseOf applies the same floor to the height. The two must agree, or the field would
            // sit off its intended base.
            const btScalar top = std::max(h->size.y, 1e-3f);
            auto field = std::make_unique<HeightfieldShape>(h->resolution, h->resolution, h->heights.data(), btScalar(0), top,
                                                             1, false);
            // N samples span N - 1 cells, so 101 samples over a width of 100 are spaced 1 apart.
            // The vertical scale is 1, so the heights are used as they are.
            field->setLocalScaling(btVector3(h->size.x / btScalar(h->resolution - 1), 1,
                                             h->size.z / btScalar(h->resolution - 1)));
            return field;
        }
        default:
            return nullptr;
    }
}

// The collision object's pose: the collider's centre in the world and (unless upright) the object's rotation.
btTransform PoseOf(const ColliderRecord& r, const Transform& t, const WorldFrame& f) {
    const ColliderGeometry& g = r.geometry;
    if (g.kind == ColliderGeometry::Kind::Heightfield) {
        // Bullet centres a heightfield on its box; the terrain's corner is at the transform's position.
        const HeightfieldSamples* h = g.heightfield.get();
        const Vector3 size = h ? h->size : Vector3(0.f);
        const float top = std::max(size.y, 1e-3f);
        // Only the position counts here; the object's rotation and scale are ignored. With a size
        // of (100, 20, 100) and no offset, a terrain at the origin has its pose at (50, 10, 50).
        const Vector3 p = t.position() + g.center + Vector3(size.x * 0.5f, top * 0.5f, size.z * 0.5f);
        return btTransform(btQuaternion::getIdentity(), ToBt(p));
    }
    // The centre goes through the full matrix and so follows scale and rotation, even for an
    // upright shape, whose own rotation stays identity.
    const Vector3 c = Vector3(f.matrix * Vector4(g.center, 1.f));
    const Quaternion q = g.upright ? Quaternion(1.f, 0.f, 0.f, 0.f) : f.rotation;
    return btTransform(ToBt(q), ToBt(c));
}

// Exact comparison: the same inputs give the same pose again, so a resting collider costs no box
// update, and even a tiny real move is passed on.
bool SamePose(const btTransform& a, const btTransform& b) {
    return a.getOrigin() == b.getOrigin() && a.getBasis() == b.getBasis();
}

// Tolerant comparison for poses that went through an inverse and a product, where rounding alone
// makes differences. It allows about 1e-5 units of distance, and the absolute value of the dot
// product is used because q and -q are the same rotation.
bool NearPose(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > btScalar(1e-10)) return false;
    const btQuaternion qa = a.getRotation(), qb = b.getRotation();
    return std::abs(std::abs(qa.dot(qb)) - 1) < btScalar(1e-9);
}

}  // namespace

// ---- point containment ----

bool ContainsPoint(const ColliderRecord& r, const btVector3& point) {
    // The point is brought into the shape's own space, where the tests need no rotation. They are
    // all strict, so a point exactly on the surface is outside; a heightfield contains no point.
    const btVector3 p = r.pose.invXform(point);
    const ScaledShape& s = r.scaled;
    switch (s.kind) {
        case ColliderGeometry::Kind::Box:
            return std::abs(p.x()) < s.halfExtents.x && std::abs(p.y()) < s.halfExtents.y &&
                   std::abs(p.z()) < s.halfExtents.z;
        case ColliderGeometry::Kind::Sphere:
            return p.length2() < btScalar(s.radius) * s.radius;
        case ColliderGeometry::Kind::Capsule: {
            btVector3 q(0, 0, 0);  // the nearest point of the capsule's core segment
            // For a halfLength of 1.5, a point at 2 along the axis is measured from 1.5, the
            // centre of the cap; one at 1 is measured from 1, straight out from the side.
            q[s.axis] = std::clamp(p[s.axis], -btScalar(s.halfLength), btScalar(s.halfLength));
            return (p - q).length2() < btScalar(s.radius) * s.radius;
        }
        default:
            return false;
    }
}

// ---- broadphase filter ----

bool LayerPairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    // Both sides must accept each other, so a pair is made only when each group is in the other's
    // mask.
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
    const PhysicsHandle* a = HandleOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const PhysicsHandle* b = HandleOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
    if (!a || !b) return true;
    // This runs when a pair is made, not on every step, so an object whose layer changes has to
    // leave the world and enter it again. SyncCollider and SyncBody see to that.
    if (world && world->LayersIgnored(a->layer, b->layer)) return false;
    // The handle's kind is checked before the cast to BodyRecord. Two kinematic bodies are both
    // driven by their transforms, so neither could respond to a contact.
    if (a->kind == HandleKind::Body && b->kind == HandleKind::Body &&
        static_cast<const BodyRecord*>(a)->kinematic && static_cast<const BodyRecord*>(b)->kinematic)
        return false;
    return true;
}

namespace {
// Pairs with a trigger or a body's collider are the broadphase's candidates for trigger pairs, tested in
// FindTriggerPairs; the simulation leaves them alone.
void SimulatedPairsOnly(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    // The groups of both proxies are combined, so one trigger or query object is enough to keep
    // the pair from the contact solver.
    const int groups = pair.m_pProxy0->m_collisionFilterGroup | pair.m_pProxy1->m_collisionFilterGroup;
    if (groups & (kTriggerGroup | kQueryGroup)) return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}
}  // namespace

// ---- world ----

PhysicsWorld::PhysicsWorld(Engine& e)
    : engine(e),
      dispatcher(&configuration),
      world(&dispatcher, &broadphase, &solver, &configuration) {
    world.setGravity(ToBt(gravity));
    pairFilter.world = this;
    world.getPairCache()->setOverlapFilterCallback(&pairFilter);
    dispatcher.setNearCallback(&SimulatedPairsOnly);
    // Only active objects have their boxes refreshed each step. Static colliders rest (as the physics library
    // rests its own static bodies) and are re-boxed when they are moved.
    world.setForceUpdateAllAabbs(false);
    // The broadphase then looks for overlaps in one pass when pairs are calculated, not at each
    // insertion or box update.
    broadphase.m_deferedcollide = true;
}

// Constraints go first because they refer to the bodies. The components can outlive this world, so
// their record pointers are cleared before the records are freed.
PhysicsWorld::~PhysicsWorld() {
    for (auto& j : joints)
        if (j->constraint) world.removeConstraint(j->constraint.get());
    for (auto& b : bodies) {
        if (b->body) world.removeRigidBody(b->body.get());
        b->rigidbody->setRecord(nullptr);
    }
    for (auto& c : colliders) {
        if (c->inWorld) world.removeCollisionObject(c->object.get());
        c->collider->setRecord(nullptr);
    }
    for (auto& j : joints) j->joint->setRecord(nullptr);
}

void PhysicsWorld::Add(Collider& collider) {
    if (collider.record()) return;
    auto record = std::make_unique<ColliderRecord>();
    record->collider = &collider;
    record->id = collider.instanceId();
    // Ordinals only rise and the list is only appended to or erased from, so ordinal order is also
    // list order. Sorting by ordinal later restores registration order.
    record->ordinal = nextOrdinal++;
    record->controller = ComponentCast<CharacterController>(&collider) != nullptr;
    record->object = std::make_unique<btCollisionObject>();
    record->object->setUserPointer(static_cast<PhysicsHandle*>(record.get()));
    collider.setRecord(record.get());
    collider.transform().Follow(true);
    // The record lives on the heap, so this reference stays valid when its owning pointer moves
    // into the list.
    ColliderRecord& r = *record;
    colliders.push_back(std::move(record));
    attachColliders.emplace_back(collider);
    if (r.controller) attachRoots.emplace_back(collider.gameObject());  // the mover of the colliders below
    attachmentsDirty = true;
    // The collider is placed at once, before its body has been looked up; ResolveAttachments
    // regroups it if it turns out to have one.
    SyncCollider(r);
    if (!r.shape && !r.warnedNoShape) {
        r.warnedNoShape = true;
        Log::Warning("collider without a shape (a TerrainCollider needs a Terrain on its object) stays out of the "
                     "physics world until it has one: " + collider.transform().path());
    }
}

void PhysicsWorld::Remove(Collider& collider) {
    ColliderRecord* r = collider.record();
    if (!r) return;
    // Who hears about the pairs that end, taken while the record still knows its body.
    std::vector<GameObject*> receivers = ReceiversOf(collider);
    TakeOutOfWorld(*r);
    if (r->body) r->body->shapeDirty = true;
    // The body's compound may still point at this shape until SyncBody rebuilds it, so the shape
    // is kept alive until SyncAll clears the retired list.
    if (r->shape) retiredShapes.push_back(std::move(r->shape));
    collider.setRecord(nullptr);
    collider.transform().Follow(false);
    const bool controller = r->controller;
    // Erasing frees the record and its collision object, so this must come after TakeOutOfWorld
    // and after the last use of r.
    colliders.erase(std::find_if(colliders.begin(), colliders.end(), [&](auto& p) { return p.get() == r; }));
    if (controller) attachRoots.emplace_back(collider.gameObject());
    attachmentsDirty = true;
    EndPairsOf(collider, receivers);
}

// Only the record is made here. The Bullet body is built by the first SyncBody, once the colliders
// below this object are attached.
void PhysicsWorld::Add(Rigidbody& rb) {
    if (rb.record()) return;
    auto record = std::make_unique<BodyRecord>();
    record->rigidbody = &rb;
    record->id = rb.instanceId();
    rb.setRecord(record.get());
    bodies.push_back(std::move(record));
    MoversChanged(rb.gameObject());
}

void PhysicsWorld::Remove(Rigidbody& rb) {
    BodyRecord* b = rb.record();
    if (!b) return;
    // The Bullet body goes before its record, and the loop below clears the colliders' pointers to
    // that record, so nothing refers to it when it is erased.
    DestroyBody(*b);
    for (auto& c : colliders)
        if (c->body == b) {
            c->body = nullptr;  // a collider without a body until attachments are resolved again
            PlaceInWorld(*c);
        }
    rb.setRecord(nullptr);
    bodies.erase(std::find_if(bodies.begin(), bodies.end(), [&](auto& p) { return p.get() == b; }));
    MoversChanged(rb.gameObject());
}

// The constraint itself is made in SyncJoints, when the bodies it needs exist.
void PhysicsWorld::Add(FixedJoint& joint) {
    if (joint.record()) return;
    auto record = std::make_unique<JointRecord>();
    record->joint = &joint;
    joint.setRecord(record.get());
    joints.push_back(std::move(record));
}

void PhysicsWorld::Remove(FixedJoint& joint) {
    JointRecord* j = joint.record();
    if (!j) return;
    if (j->constraint) world.removeConstraint(j->constraint.get());
    joint.setRecord(nullptr);
    joints.erase(std::find_if(joints.begin(), joints.end(), [&](auto& p) { return p.get() == j; }));
}

// ---- syncing ----

void PhysicsWorld::TakeOutOfWorld(ColliderRecord& r) {
    if (!r.inWorld) return;
    world.removeCollisionObject(r.object.get());
    r.inWorld = false;
}

// Chooses the groups from the trigger flag first and then the body. A trigger meets static
// colliders, query objects and other triggers, but not the body's compound, so the body is met
// through its individual colliders. Static colliders do not pair with each other.
void PhysicsWorld::PlaceInWorld(ColliderRecord& r) {
    int group = 0, mask = 0;
    if (r.trigger) {
        group = kTriggerGroup;
        mask = kStaticGroup | kQueryGroup | kTriggerGroup;
    } else if (r.body) {
        group = kQueryGroup;
        mask = kTriggerGroup;
    } else {
        group = kStaticGroup;
        mask = kBodyGroup | kTriggerGroup;
    }
    // Bullet fixes group and mask when an object is added, so a change means removing and adding
    // it again. If neither changed, the existing pairs are kept.
    if (r.inWorld && group == r.group && mask == r.mask) return;
    TakeOutOfWorld(r);
    if (!r.shape) return;
    r.group = group;
    r.mask = mask;
    int flags = r.object->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT |
                                                  btCollisionObject::CF_KINEMATIC_OBJECT |
                                                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    flags |= r.controller ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (group != kStaticGroup) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    r.object->setCollisionFlags(flags);
    // The pose is set before the object is added because Bullet computes the first bounding box
    // from it.
    r.object->setWorldTransform(r.pose);
    // Objects outside the static group stay active so that their boxes are refreshed at each step;
    // static ones are re-boxed by SyncCollider.
    r.object->forceActivationState(group == kStaticGroup ? ISLAND_SLEEPING : ACTIVE_TAG);
    world.addCollisionObject(r.object.get(), group, mask);
    r.inWorld = true;
}

// Compares the component with what the record last applied and redoes only what differs. Any
// change that affects the group or the pairs sets regroup, and the object is placed once at the
// end, with its new pose.
void PhysicsWorld::SyncCollider(ColliderRecord& r) {
    r.moved = false;
    Collider& c = *r.collider;
    const Transform& t = c.transform();
    const WorldFrame f = FrameOf(t);
    const ColliderGeometry g = c.geometry();
    // A mirrored scale gives the same shape, so switching the sign of the scale causes no rebuild.
    const Vector3 scale = glm::abs(f.scale);
    bool regroup = !r.inWorld;
    if (!r.built || !(g == r.geometry) || scale != r.scale) {
        r.geometry = g;
        r.scale = scale;
        r.built = true;
        r.scaled = ScaleShape(g, scale);
        // The object leaves the world before its shape is replaced, so no pair or box based on the
        // old shape remains. If the new shape is null, it stays out.
        TakeOutOfWorld(r);
        // The old shape is retired, not freed, because a compound may still hold it until the body
        // is rebuilt.
        if (r.shape) retiredShapes.push_back(std::move(r.shape));
        r.shape = MakeShape(r.scaled, g);
        if (r.shape) r.object->setCollisionShape(r.shape.get());
        if (r.body) r.body->shapeDirty = true;
        regroup = true;
    }
    const bool trigger = !r.controller && c.isTrigger;
    if (trigger != r.trigger) {
        r.trigger = trigger;
        // Triggers are left out of the compound, so the body has to be rebuilt without or with
        // this part.
        if (r.body) r.body->shapeDirty = true;
        regroup = true;
    }
    const int layer = c.gameObject().layer();
    if (layer != r.layer) {
        r.layer = layer;
        TakeOutOfWorld(r);  // pairs are filtered by layer when they are made
        regroup = true;
    }
    const btTransform pose = PoseOf(r, t, f);
    if (!SamePose(pose, r.pose)) {
        r.pose = pose;
        r.object->setWorldTransform(pose);
        // Static objects are not refreshed by the step, so their box is updated here. When a
        // regroup follows, adding the object computes the box instead.
        if (r.inWorld && !regroup) world.updateSingleAabb(r.object.get());
    }
    if (regroup) PlaceInWorld(r);
}

void PhysicsWorld::MoversChanged(GameObject& object) {
    attachRoots.emplace_back(object);
    attachmentsDirty = true;
}

namespace {
// Takes the whole subtree, since a mover added or removed on an object can change the body or
// owner of every collider below it.
void CollectRecords(const Transform& t, std::vector<ColliderRecord*>& out) {
    for (const auto& component : t.gameObject().components())
        if (auto* c = ComponentCast<Collider>(component.get()); c && c->record()) out.push_back(c->record());
    for (const Transform* child : t.children()) CollectRecords(*child, out);
}
}  // namespace

void PhysicsWorld::ResolveAttachments() {
    attachmentsDirty = false;
    const std::uint64_t hierarchy = engine.hierarchyStamp();
    // When the hierarchy has changed, any collider may have new ancestors, so all are resolved and
    // the queues, which the full pass covers, are dropped.
    if (resolvedHierarchy != hierarchy) {
        resolvedHierarchy = hierarchy;
        attachColliders.clear();
        attachRoots.clear();
        for (auto& rec : colliders) ResolveAttachment(*rec);
        return;
    }
    // In registration order, as the whole list is taken (a collider that changes body is placed in the world
    // again, and the order of those shapes the broadphase).
    attachWork.clear();
    // The queues hold references, not record pointers, because a collider or object may be gone by
    // the time they are read.
    for (const Ref<Collider>& c : attachColliders)
        if (c && c->record()) attachWork.push_back(c->record());
    for (const Ref<GameObject>& root : attachRoots)
        if (root) CollectRecords(root->transform(), attachWork);
    attachColliders.clear();
    attachRoots.clear();
    std::sort(attachWork.begin(), attachWork.end(),
              [](const ColliderRecord* a, const ColliderRecord* b) { return a->ordinal < b->ordinal; });
    // A collider can be queued itself and also lie under one or more queued roots; after sorting,
    // its duplicates are adjacent and are removed.
    attachWork.erase(std::unique(attachWork.begin(), attachWork.end()), attachWork.end());
    for (ColliderRecord* r : attachWork) ResolveAttachment(*r);
    attachWork.clear();
}

// Walks from the collider up to the root. The nearest Rigidbody gives the body, the nearest
// Rigidbody or CharacterController the owner, and the collider's own object is the owner if there
// is neither. A controller gets no body, even under a Rigidbody, but such a parent still counts as
// a mover.
void PhysicsWorld::ResolveAttachment(ColliderRecord& r) {
    BodyRecord* body = nullptr;
    const void* owner = nullptr;
    bool mover = false;
    bool bodySearch = !r.controller;
    for (const Transform* t = &r.collider->transform(); t; t = t->parent()) {
        for (auto& comp : t->gameObject().components()) {
            if (comp->isDestroyed()) continue;
            if (auto* rb = ComponentCast<Rigidbody>(comp.get())) {
                mover = true;
                if (!owner) owner = rb;
                if (bodySearch) {
                    body = rb->record();
                    bodySearch = false;
                }
            } else if (auto* cc = ComponentCast<CharacterController>(comp.get())) {
                mover = true;
                if (!owner) owner = cc;
            }
        }
    }
    if (!owner) owner = &r.collider->gameObject();
    r.owner = owner;
    r.hasMover = mover;
    if (body != r.body) {
        // Both the body that loses the collider and the one that gains it need a new compound.
        if (r.body) r.body->shapeDirty = true;
        if (body) body->shapeDirty = true;
        r.body = body;
        PlaceInWorld(r);
    }
}

// A constraint holds references to its bodies, so it must go before either is destroyed. The
// joint's record stays, and SyncJoints makes a new constraint once the bodies are ready.
void PhysicsWorld::DetachJoints(const btRigidBody* body) {
    for (auto& j : joints) {
        if (j->constraint && (j->bodyA == body || j->bodyB == body)) {
            world.removeConstraint(j->constraint.get());
            j->constraint.reset();
            j->bodyA = j->bodyB = nullptr;
        }
    }
}

void PhysicsWorld::DestroyBody(BodyRecord& b) {
    if (!b.body) return;
    DetachJoints(b.body.get());
    // The velocities are saved so that RebuildBody can restore them and a moving body keeps its
    // motion through a change of shape. A kinematic body leaves the stored values as they were.
    if (!b.kinematic) {
        b.rigidbody->storedVelocity = FromBt(b.body->getLinearVelocity());
        b.rigidbody->storedAngularVelocity = FromBt(b.body->getAngularVelocity());
    }
    world.removeRigidBody(b.body.get());
    // The body points at its motion state and shape, so it is freed before them.
    b.body.reset();
    b.motion.reset();
    b.compound.reset();
    b.emptyShape.reset();
}

// Makes the Bullet body anew from the current component and attached colliders. The colliders must
// have been synced first, since their shapes and poses are read from the records.
void PhysicsWorld::RebuildBody(BodyRecord& b) {
    Rigidbody& rb = *b.rigidbody;
    DestroyBody(b);
    b.shapeDirty = false;
    b.kinematic = rb.isKinematic;
    const WorldFrame f = FrameOf(rb.transform());
    const btTransform bodyPose(ToBt(f.rotation), ToBt(Vector3(f.matrix[3])));
    b.parts.clear();
    for (auto& c : colliders)
        if (c->body == &b && c->shape && !c->trigger) b.parts.push_back(c.get());
    btCollisionShape* shape = nullptr;
    if (b.parts.empty()) {
        b.emptyShape = std::make_unique<btEmptyShape>();
        shape = b.emptyShape.get();
    } else {
        b.compound = std::make_unique<btCompoundShape>(b.parts.size() > 8, int(b.parts.size()));
        // Child poses are relative to the body. The shapes already contain the world scale, so the
        // body pose is made of rotation and position only.
        for (ColliderRecord* part : b.parts) b.compound->addChildShape(bodyPose.inverse() * part->pose, part->shape.get());
        shape = b.compound.get();
    }
    const float mass = b.kinematic ? 0.f : std::max(Finite(rb.mass, kMinMass), kMinMass);
    btVector3 inertia(0, 0, 0);
    if (!b.kinematic) {
        if (b.compound)
            b.compound->calculateLocalInertia(mass, inertia);
        else
            inertia = btVector3(1, 1, 1) * btScalar(mass * 0.1f);
    }
    // Bullet reads a kinematic body's pose from its motion state at each step. A dynamic body has
    // none and starts from m_startWorldTransform.
    if (b.kinematic) b.motion = std::make_unique<btDefaultMotionState>(bodyPose);
    btRigidBody::btRigidBodyConstructionInfo info(mass, b.motion.get(), shape, inertia);
    info.m_startWorldTransform = bodyPose;
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(static_cast<PhysicsHandle*>(&b));
    b.layer = rb.gameObject().layer();
    if (b.kinematic) {
        b.body->setCollisionFlags(b.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // A kinematic body must not fall asleep, since only active objects have their boxes
        // refreshed.
        b.body->setActivationState(DISABLE_DEACTIVATION);
    }
    // A body without parts collides with nothing. A kinematic one skips static colliders, as
    // neither could move the other.
    const int mask = b.parts.empty() ? 0 : (b.kinematic ? kBodyGroup : (kBodyGroup | kStaticGroup));
    world.addRigidBody(b.body.get(), kBodyGroup, mask);
    // Mass and drag are clamped to zero or above before they are compared, so -1 differs from any
    // real setting and forces the first update; the inverted gravity flag does the same.
    b.appliedMass = -1.f;  // settings are applied by SyncBody
    b.appliedDrag = b.appliedAngularDrag = -1.f;
    b.appliedGravity = !rb.useGravity;
    if (!b.kinematic) {
        b.body->setLinearVelocity(ToBt(rb.storedVelocity));
        b.body->setAngularVelocity(ToBt(rb.storedAngularVelocity));
    }
    // Recorded so that SyncBody does not mistake the pose the body was just built with for a later
    // move.
    b.writtenPosition = rb.transform().position();
    b.writtenRotation = rb.transform().rotation();
}

void PhysicsWorld::SyncBody(BodyRecord& b) {
    Rigidbody& rb = *b.rigidbody;
    // The mass type and the layer are fixed when a body enters the world, so a change in either
    // goes through a full rebuild.
    if (rb.isKinematic != b.kinematic || rb.gameObject().layer() != b.layer) b.shapeDirty = true;
    if (b.shapeDirty || !b.body) RebuildBody(b);
    btRigidBody& body = *b.body;
    // A transform not marked since the pose was taken has the same world pose (as for colliders, NeedsSync).
    const Transform& t = rb.transform();
    const bool unchanged = b.frameRound != 0 && t.changedRound() < b.frameRound;
    if (!unchanged) {
        const WorldFrame f = FrameOf(t);
        b.framePose = btTransform(ToBt(f.rotation), ToBt(Vector3(f.matrix[3])));
        const std::uint32_t round = engine.changedTransforms().round;
        // A transform marked in the current round could be marked again in it without a visible
        // difference, so 0 is stored and the pose is taken again next time. Otherwise any later
        // mark has a round no lower than this one and is noticed.
        b.frameRound = t.changedRound() < round ? round : 0;
    }
    const btTransform& bodyPose = b.framePose;

    if (!b.kinematic) {
        const float mass = std::max(Finite(rb.mass, kMinMass), kMinMass);
        if (mass != b.appliedMass) {
            btVector3 inertia(1, 1, 1);
            if (b.compound)
                b.compound->calculateLocalInertia(mass, inertia);
            else
                inertia *= btScalar(mass * 0.1f);
            body.setMassProps(mass, inertia);
            // setMassProps changes the local inertia; the world-space tensor that the solver uses
            // has to be recomputed from it.
            body.updateInertiaTensor();
            b.appliedMass = mass;
        }
        if (rb.useGravity != b.appliedGravity) {
            b.appliedGravity = rb.useGravity;
            int flags = body.getFlags();
            if (rb.useGravity) {
                // The flag controls whether the world applies its gravity to the body; the body's
                // own value is set as well so that the change takes effect at once.
                body.setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
                body.setGravity(ToBt(gravity));
            } else {
                body.setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
                body.setGravity(btVector3(0, 0, 0));
            }
            // A sleeping body would otherwise stay where it is when its gravity is switched on.
            body.activate(true);
        }
        const float drag = std::max(Finite(rb.drag, 0.f), 0.f);
        const float angularDrag = std::max(Finite(rb.angularDrag, 0.f), 0.f);
        if (drag != b.appliedDrag || angularDrag != b.appliedAngularDrag) {
            b.appliedDrag = drag;
            b.appliedAngularDrag = angularDrag;
            // Bullet scales velocity by (1 - damping)^dt, so this damping gives exp(-drag * dt)
            // whatever the step length. Drag 1 becomes a damping of about 0.632, which leaves
            // about 37% of the speed after one second.
            body.setDamping(btScalar(1) - std::exp(-btScalar(drag)), btScalar(1) - std::exp(-btScalar(angularDrag)));
        }
    }

    // Parts that moved relative to the body.
    if (b.compound) {
        bool moved = false;
        for (std::size_t i = 0; i < b.parts.size(); ++i) {
            const btTransform local = bodyPose.inverse() * b.parts[i]->pose;
            if (!NearPose(local, b.compound->getChildTransform(int(i)))) {
                // The compound's bounds are not recalculated for each child; that is done once
                // after the loop if any part moved.
                b.compound->updateChildTransform(int(i), local, false);
                moved = true;
            }
        }
        if (moved) b.compound->recalculateLocalAabb();
    }

    if (b.kinematic) {
        // The step picks the pose up from here and derives the body's velocity from the movement,
        // so that it can push dynamic bodies.
        b.motion->setWorldTransform(bodyPose);
        return;
    }
    if (unchanged) return;  // the pose was compared with the written one when it was taken (or written since)
    const Vector3 position = rb.transform().position();
    const Quaternion rotation = rb.transform().rotation();
    // The transform differs from what physics last wrote, so other code moved it. The body is
    // placed there directly, keeps its velocity and is woken; the interpolation pose is set too so
    // that it does not lag at the old place.
    if (position != b.writtenPosition || rotation != b.writtenRotation) {
        body.setWorldTransform(bodyPose);
        body.setInterpolationWorldTransform(bodyPose);
        body.activate(true);
        world.updateSingleAabb(&body);
        b.writtenPosition = position;
        b.writtenRotation = rotation;
    }
}

void PhysicsWorld::SyncJoints() {
    for (auto& jr : joints) {
        JointRecord& j = *jr;
        FixedJoint& joint = *j.joint;
        auto own = joint.GetComponent<Rigidbody>();
        BodyRecord* a = own ? own->record() : nullptr;
        Rigidbody* other = joint.connectedBody.get();
        BodyRecord* b = other ? other->record() : nullptr;
        btRigidBody* ba = a ? a->body.get() : nullptr;
        btRigidBody* bb = b ? b->body.get() : nullptr;
        // The joint needs a body of its own, and the connected body must exist if one is set. A
        // body cannot be joined to itself.
        const bool ready = ba && (!other || bb) && ba != bb;
        // A constraint made for other bodies is dropped, and a new one is made in the same pass if
        // the joint is ready.
        if (j.constraint && (!ready || j.bodyA != ba || j.bodyB != bb)) {
            world.removeConstraint(j.constraint.get());
            j.constraint.reset();
            j.bodyA = j.bodyB = nullptr;
        }
        if (!ready || j.constraint) continue;
        btTransform frameInA = btTransform::getIdentity();
        if (bb) {
            // The joint sits at A's origin, and this is A's pose as seen from B, so the bodies are
            // held as they stand now. With B at the origin and A at (2, 0, 0), both unrotated, the
            // frame's origin is (2, 0, 0).
            const btTransform frameInB = bb->getWorldTransform().inverse() * ba->getWorldTransform();
            j.constraint = std::make_unique<btFixedConstraint>(*ba, *bb, frameInA, frameInB);
        } else {
            // Bullet's fixed body stands at the world origin, so A's world pose is already its
            // frame in B.
            const btTransform frameInB = ba->getWorldTransform();
            j.constraint = std::make_unique<btFixedConstraint>(*ba, btTypedConstraint::getFixedBody(), frameInA, frameInB);
        }
        j.bodyA = ba;
        j.bodyB = bb;
        // The true turns off collisions between the two linked bodies, which may overlap.
        world.addConstraint(j.constraint.get(), true);
        ba->activate(true);
        if (bb) bb->activate(true);
    }
}

// Empties the list of changed transforms, so CollectChanged must have read it first. Marks made
// from now on carry the new round, which is how SyncBody tells them from older ones.
void PhysicsWorld::StartRound() {
    Engine::ChangedTransforms& changed = engine.changedTransforms();
    changed.followed.clear();
    if (++changed.round == 0) changed.round = 1;  // 0 is no transform's round
}

// A collider whose transform did not change since it was last synced has the same world frame (the frame is a
// function of the local poses up the chain, and every change of those marks the transform): SyncCollider would
// change nothing unless its shape, trigger flag or layer changed, or it is not in the world yet.
bool PhysicsWorld::NeedsSync(const ColliderRecord& r) const {
    // The collider of a dynamic body is synced every time, and so is one that has a shape but is
    // not in the world yet.
    if (r.moved || !r.built || (r.body && r.body->dynamic()) || (!r.inWorld && r.shape)) return true;
    const Collider& c = *r.collider;
    return (!r.controller && c.isTrigger) != r.trigger || c.gameObject().layer() != r.layer ||
           !(c.geometry() == r.geometry);
}

// Brings the whole world up to date before a step. Attachments come before colliders, which need
// their body to choose a group, and colliders before bodies, which build their compounds from
// them.
void PhysicsWorld::SyncAll() {
    CollectChanged();
    StartRound();
    if (attachmentsDirty) ResolveAttachments();
    for (auto& c : colliders)
        if (NeedsSync(*c)) SyncCollider(*c);
    if (attachmentsDirty) ResolveAttachments();  // a collider changed its trigger flag or shape
    for (auto& b : bodies) SyncBody(*b);
    // Every dirty body has been rebuilt by now, so no compound refers to the retired shapes any
    // more.
    retiredShapes.clear();
    // Joints come last because a rebuild replaces the btRigidBody that a constraint has to refer
    // to.
    SyncJoints();
}

void PhysicsWorld::CollectChanged() {
    // In registration order, as SyncAll takes them (the order of the updates shapes the broadphase tree, and
    // with it the order queries meet colliders in).
    changedColliders.clear();
    for (const Ref<Transform>& ref : engine.changedTransforms().followed) {
        Transform* t = ref.get();
        if (!t) continue;
        for (const auto& component : t->gameObject().components()) {
            if (component->isDestroyed()) continue;
            if (auto* c = ComponentCast<Collider>(component.get()); c && c->record())
                changedColliders.push_back(c->record());
        }
    }
    std::sort(changedColliders.begin(), changedColliders.end(),
              [](const ColliderRecord* a, const ColliderRecord* b) { return a->ordinal < b->ordinal; });
    // One transform can be listed more than once, and each collider should be synced once.
    changedColliders.erase(std::unique(changedColliders.begin(), changedColliders.end()), changedColliders.end());
    for (ColliderRecord* r : changedColliders) r->moved = true;
}

// The lighter pass: it updates only colliders whose transforms were marked. Bodies and joints are
// left alone, and retired shapes are kept, since compounds may still use them until the next
// SyncAll.
void PhysicsWorld::SyncChanged() {
    if (attachmentsDirty) ResolveAttachments();
    CollectChanged();
    StartRound();
    for (ColliderRecord* r : changedColliders) SyncCollider(*r);
    if (attachmentsDirty) ResolveAttachments();
}

// ---- the step ----

void PhysicsWorld::Simulate(double dt) {
    SyncAll();
    for (auto& b : bodies) {
        if (!b->body) continue;
        // Kept from before the step, because contacts and gravity change the velocities during it.
        b->stepStartVelocity = b->body->getLinearVelocity();
        b->stepStartAngularVelocity = b->body->getAngularVelocity();
    }
    // With 0 substeps Bullet takes a single step of exactly dt and does not interpolate, so the
    // poses read below are those at the end of the step.
    world.stepSimulation(btScalar(dt), 0);
    for (auto& b : bodies) {
        // Kinematic bodies follow their transforms, so only dynamic poses are written back.
        if (b->kinematic || !b->body) continue;
        Transform& t = b->rigidbody->transform();
        const btTransform& pose = b->body->getWorldTransform();
        t.setPosition(FromBt(pose.getOrigin()));
        t.setRotation(FromBt(pose.getRotation()));
        // Read back from the transform, not copied from the pose: passing through the parents'
        // local space can round the values, and SyncBody compares them exactly. Otherwise a
        // parented body could seem moved from outside at each step.
        b->writtenPosition = t.position();
        b->writtenRotation = t.rotation();
    }
}

}  // namespace engine
