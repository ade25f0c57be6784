// Trigger and collision events: the pairs found after each step, and the enter, stay and exit messages sent to
// the receiving objects of both sides.

#include <algorithm>
#include <optional>

#include "engine/core/Errors.h"
#include "engine/core/Transform.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Overlap.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {
namespace {

// In world units, and compared with Bullet's signed distance, where negative means penetration:
// points at -0.02 and 0.004 both count, one at 0.03 does not. Triggers use 0 instead.
constexpr btScalar kContactDistance = 0.01f;  // surfaces this close count as touching for collision events
// Null, destroyed and inactive objects never receive. While colliders are being removed, an object
// is also refused if it or any ancestor has been asked to be destroyed, which is why the loop
// climbs the parents: the request may sit on a parent alone.
bool Receivable(const GameObject* g, bool duringRemoval) {
    if (!g || g->isDestroyed() || !g->activeInHierarchy()) return false;
    if (!duringRemoval) return true;
    for (const Transform* t = &g->transform(); t; t = t->parent())
        if (t->gameObject().destroyRequested()) return false;
    return true;
}

// Calls f on every awoken component of each receiving object still fit to receive.
template <class F>
void ForEachReceiver(std::span<const Ref<GameObject>> objects, bool duringRemoval, F&& f) {
    // Fitness is tested just before each object's turn, so what a handler on the first object does
    // to the second is taken into account.
    for (const auto& ref : objects) {
        GameObject* g = ref.get();
        if (!Receivable(g, duringRemoval)) continue;
        const auto& components = g->components();
        // Goes by index and rereads the size each time, because a handler may add components and
        // so invalidate iterators into this list.
        for (std::size_t i = 0; i < components.size(); ++i) {
            Component* c = components[i].get();
            if (c->isDestroyed() || !c->awoken()) continue;
            CallGuarded(c->name(), [&] { f(*c); });
            // The handler just run may have destroyed its own object; the remaining components
            // must then get nothing.
            if (g->isDestroyed()) break;
        }
    }
}

// Turns raw pointers into handles before any handler runs, so that ForEachReceiver looks each
// object up again instead of following a pointer that a handler may have left dangling.
std::vector<Ref<GameObject>> Refs(const std::vector<GameObject*>& objects) {
    std::vector<Ref<GameObject>> out;
    out.reserve(objects.size());
    for (GameObject* g : objects) out.emplace_back(g);
    return out;
}

// The smaller id goes first, so a pair has one key whichever way round it is found: ids 9 and 4
// give {4, 9}, as do 4 and 9.
PairKey KeyOf(const Collider& a, const Collider& b) {
    auto x = a.instanceId(), y = b.instanceId();
    return x < y ? PairKey{x, y} : PairKey{y, x};
}

enum class Phase { Enter, Stay, Exit };

// Sends a trigger event about `other` to the receiving objects.
void SendTrigger(Phase phase, Collider& other, std::span<const Ref<GameObject>> receivers, bool duringRemoval) {
    // Held as a handle and resolved again for each component: once one handler destroys the other
    // collider, the components after it are skipped.
    Ref<Collider> otherRef(&other);
    ForEachReceiver(receivers, duringRemoval, [&](Component& c) {
        Collider* o = otherRef.get();
        if (!o) return;
        if (phase == Phase::Enter) c.OnTriggerEnter(*o);
        else if (phase == Phase::Stay) c.OnTriggerStay(*o);
        else c.OnTriggerExit(*o);
    });
}

// The same Collision object is handed to each component in turn, so it must already be filled from
// the receiving side's point of view.
void SendCollision(Phase phase, Collision& collision, std::span<const Ref<GameObject>> receivers,
                   bool duringRemoval) {
    ForEachReceiver(receivers, duringRemoval, [&](Component& c) {
        if (phase == Phase::Enter) c.OnCollisionEnter(collision);
        else if (phase == Phase::Stay) c.OnCollisionStay(collision);
        else c.OnCollisionExit(collision);
    });
}

// Fills `c` (reusing its storage) with what the receiving side learns: `other` is the other collider, `flip`
// turns the data's view from side a to side b.
void FillCollision(Collision& c, const Ref<Collider>& other, const ContactData& data, bool flip) {
    c.collider = other;
    // Cleared first because the object is reused: without this, a collider with no body would show
    // the body of the previous event.
    c.rigidbody = {};
    if (Collider* o = other.get()) c.rigidbody = Ref<Rigidbody>(o->attachedRigidbody());
    const float sign = flip ? -1.f : 1.f;
    c.relativeVelocity = data.relativeVelocity * sign;
    c.impulse = data.impulse * sign;
    c.contacts = data.contacts;
    // The stored data is as side a sees it. For side b the normal turns round, (0, 1, 0) becoming
    // (0, -1, 0), and the two colliders of each point change places, so thisCollider is again the
    // receiver's own.
    for (auto& p : c.contacts) {
        p.normal *= sign;
        if (flip) std::swap(p.thisCollider, p.otherCollider);
    }
}

Collision MakeCollision(const Ref<Collider>& other, const ContactData& data, bool flip) {
    Collision c;
    FillCollision(c, other, data, flip);
    return c;
}

}  // namespace

// Gives one or two objects: the collider's own, and the one holding the rigidbody its record is
// attached to, if that is a different object. A collider on a child of a body yields both; one on
// the body's own object yields one, so nobody is told twice.
PhysicsWorld::Receivers PhysicsWorld::ReceiverRefsOf(const Collider& collider) const {
    Receivers out;
    out.objects[out.count++] = Ref<GameObject>(&collider.gameObject());
    if (const ColliderRecord* r = collider.record(); r && r->body) {
        GameObject* owner = &r->body->rigidbody->gameObject();
        if (owner != &collider.gameObject()) out.objects[out.count++] = Ref<GameObject>(owner);
    }
    return out;
}

// The same objects as plain pointers. They hold nothing alive and are not rechecked, so wrap them
// with Refs before running handlers.
std::vector<GameObject*> PhysicsWorld::ReceiversOf(const Collider& collider) const {
    const Receivers receivers = ReceiverRefsOf(collider);
    std::vector<GameObject*> out;
    for (const Ref<GameObject>& g : receivers.all()) out.push_back(g.get());
    return out;
}

namespace {

// Bullet's answer for the shape pairs Overlaps leaves open: some contact at a distance of 0 or less.
struct TouchCallback : btCollisionWorld::ContactResultCallback {
    // Called once per contact point; a single point at 0 or less sets this, and later points
    // cannot clear it.
    bool touched = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (cp.getDistance() <= 0) touched = true;
        return 0;
    }
};

}  // namespace

// The candidates are the broadphase's pairs with a trigger in them (see PlaceInWorld's groups); the simulation
// keeps them current as colliders move, so only pairs whose boxes meet are tested.
void PhysicsWorld::FindTriggerPairs() {
    // Mark and sweep: pairs found again below are marked, and Events ends those left unmarked.
    for (auto& [key, pair] : triggerPairs) pair.seen = false;
    btBroadphasePairArray& pairs = world.getPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        ColliderRecord* a = ColliderRecordOf(pairs[i].m_pProxy0);
        ColliderRecord* b = ColliderRecordOf(pairs[i].m_pProxy1);
        // A proxy may belong to something without a collider record, hence the null tests. One
        // trigger of the two is enough.
        if (!a || !b || a == b || !(a->trigger || b->trigger) || !a->inWorld || !b->inWorld) continue;
        // Skips pairs of one owner, pairs where neither side has a mover, and pairs on layers set
        // to ignore each other. A known pair that starts to fail here stays unmarked, so it ends
        // with an exit.
        if (a->owner == b->owner || (!a->hasMover && !b->hasMover) || LayersIgnored(a->layer, b->layer)) continue;
        std::optional<bool> overlap = Overlaps(*a, *b);
        // No value means the cheap test could not decide; only then is Bullet's costlier contact
        // test run on the two objects.
        if (!overlap) {
            TouchCallback touch;
            world.contactPairTest(a->object.get(), b->object.get(), touch);
            overlap = touch.touched;
        }
        if (!*overlap) continue;
        // Puts the lower id in a, so the key and the stored handles agree on the order. EndPairsOf
        // relies on this to tell which handle is the other side.
        if (b->id < a->id) std::swap(a, b);
        auto [it, inserted] = triggerPairs.Get(PairKey{a->id, b->id});
        if (inserted) {
            it->second.a = Ref<Collider>(a->collider);
            it->second.b = Ref<Collider>(b->collider);
        }
        it->second.seen = true;
    }
}

namespace {

// The collider of one side of a manifold: a collider object, or the part of a body's compound it names.
ColliderRecord* SideOf(const btCollisionObject* object, int childIndex) {
    // A collider with its own collision object is found directly. Otherwise the object is a body,
    // and the child index picks the part: with three parts, index 1 gives the second, while -1 or
    // 5 falls back to the first. A body with no parts gives null, and the manifold is skipped.
    if (ColliderRecord* c = ColliderRecordOf(object)) return c;
    BodyRecord* b = BodyRecordOf(object);
    if (!b || b->parts.empty()) return nullptr;
    if (childIndex >= 0 && std::size_t(childIndex) < b->parts.size()) return b->parts[std::size_t(childIndex)];
    return b->parts.front();
}

// A side's velocity at a contact point as the step began.
Vector3 VelocityAt(const btCollisionObject* object, const ColliderRecord& side, const btVector3& point) {
    // Linear velocity plus spin times lever arm: a spin of (0, 0, 2) at a point (1, 0, 0) from the
    // centre of mass adds (0, 2, 0). The velocities stored at the start of the step are used
    // because the solver has already changed the current ones. Without a body, a controller gives
    // its own velocity and anything else counts as still.
    if (const BodyRecord* b = BodyRecordOf(object); b && b->body)
        return FromBt(b->stepStartVelocity +
                      b->stepStartAngularVelocity.cross(point - b->body->getCenterOfMassPosition()));
    if (side.controller) return static_cast<const CharacterController*>(side.collider)->velocity();
    return Vector3(0.f);
}

}  // namespace

// Rebuilds the contact pairs from Bullet's manifolds. Entries survive from step to step, since
// their entered flag tells an enter from a stay; only the marks and the contact data start anew.
void PhysicsWorld::FindContactPairs() {
    for (auto& [key, pair] : contactPairs) {
        pair.seen = false;
        pair.data.contacts.clear();  // keeps its storage for this step's points
        pair.data.relativeVelocity = pair.data.impulse = Vector3(0.f);
    }
    const int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        const BodyRecord* b0 = BodyRecordOf(o0);
        const BodyRecord* b1 = BodyRecordOf(o1);
        // At least one side must be a dynamic body, so contacts among static and kinematic objects
        // alone raise no collision events.
        if (!((b0 && b0->dynamic()) || (b1 && b1->dynamic()))) continue;
        btScalar closest = BT_LARGE_FLOAT;
        for (int k = 0; k < points; ++k) closest = std::min(closest, m->getContactPoint(k).getDistance());
        // Bullet keeps manifolds for surfaces that are near but not touching; one whose nearest
        // point is beyond the limit does not make a pair.
        if (closest > kContactDistance) continue;
        // The first point's child indices name the colliders for the whole manifold.
        const btManifoldPoint& first = m->getContactPoint(0);
        ColliderRecord* c0 = SideOf(o0, first.m_index0);
        ColliderRecord* c1 = SideOf(o1, first.m_index1);
        if (!c0 || !c1 || c0 == c1) continue;
        // Sides are ordered by record id but the key by instanceId, so the two ids must sort
        // colliders alike for a to match the key's first half.
        const bool zeroFirst = c0->id < c1->id;  // side 0 is pair side a
        const PairKey key = KeyOf(*c0->collider, *c1->collider);
        auto [it, inserted] = contactPairs.Get(key);
        ContactPair& pair = it->second;
        if (inserted) {
            pair.a = Ref<Collider>(zeroFirst ? c0->collider : c1->collider);
            pair.b = Ref<Collider>(zeroFirst ? c1->collider : c0->collider);
        }
        // Several manifolds may belong to one pair. Their points and impulses add up, but the
        // relative velocity comes from the first one only.
        const bool firstManifold = !pair.seen;
        pair.seen = true;
        // Bullet's normal points from body 1 toward body 0; ours from the other side toward a.
        const float sign = zeroFirst ? 1.f : -1.f;
        for (int k = 0; k < points; ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            if (p.getDistance() > kContactDistance) continue;
            ContactPoint cp;
            // Halfway between the two surfaces' contact points, so it does not depend on which
            // side is which.
            cp.point = FromBt((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * btScalar(0.5));
            cp.normal = FromBt(p.m_normalWorldOnB) * sign;
            cp.separation = float(p.getDistance());
            cp.thisCollider = pair.a;
            cp.otherCollider = pair.b;
            pair.data.contacts.push_back(cp);
            // Sums the impulse along the normals, signed as the push on a; friction is not
            // included.
            pair.data.impulse += FromBt(p.m_normalWorldOnB * p.getAppliedImpulse()) * sign;
        }
        if (firstManifold) {
            const btVector3 at = first.getPositionWorldOnB();
            const Vector3 v0 = VelocityAt(o0, *c0, at), v1 = VelocityAt(o1, *c1, at);
            // Velocity of a as seen from b, whichever body Bullet lists first. FillCollision
            // negates it for b.
            pair.data.relativeVelocity = zeroFirst ? v0 - v1 : v1 - v0;
        }
    }
}

// Runs after a step. Pairs are first brought up to date and sorted into lists, with no handler
// running; then messages go out: trigger exits, enters and stays, then the same for contacts.
// Handlers may destroy objects or end pairs, so the lists hold handles and keys, which are looked
// up again before use.
void PhysicsWorld::Events() {
    SyncAll();
    FindTriggerPairs();
    FindContactPairs();

    EventLists& lists = eventLists;
    lists.Clear();
    // Plain references, not a structured binding: the lambdas below use them, which clang 14 does not allow.
    auto& triggerExits = lists.triggerExits;
    auto& contactExits = lists.contactExits;
    auto& triggerEnters = lists.triggerEnters;
    auto& triggerStays = lists.triggerStays;
    auto& contactEnters = lists.contactEnters;
    auto& contactStays = lists.contactStays;
    auto& data = lists.data;
    auto& collision = lists.collision;
    for (auto it = triggerPairs.begin(); it != triggerPairs.end();) {
        if (!it->second.seen) {
            // A pair that never got its enter message ends silently, so an exit is not sent
            // without an enter.
            if (it->second.entered) triggerExits.push_back({it->second.a, it->second.b});
            it = triggerPairs.Erase(it);
            continue;
        }
        (it->second.entered ? triggerStays : triggerEnters).push_back(it->first);
        ++it;
    }
    for (auto it = contactPairs.begin(); it != contactPairs.end();) {
        if (!it->second.seen) {
            if (it->second.entered) contactExits.push_back({it->second.a, it->second.b});
            it = contactPairs.Erase(it);
            continue;
        }
        (it->second.entered ? contactStays : contactEnters).push_back(it->first);
        ++it;
    }

    auto receivers = [&](Collider* c) { return ReceiverRefsOf(*c); };

    for (auto& e : triggerExits) {
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        if (!a || !b) continue;
        // The Receivers value lives until the end of this full expression, so the span from all()
        // stays valid throughout the call. Storing the span alone would leave it dangling.
        SendTrigger(Phase::Exit, *b, receivers(a).all(), false);
        // Both handles are read again, as the first side's handlers may have destroyed either
        // collider.
        if ((a = e.a.get()) && (b = e.b.get())) SendTrigger(Phase::Exit, *a, receivers(b).all(), false);
    }
    auto triggerPhase = [&](const std::vector<PairKey>& keys, Phase phase) {
        for (const PairKey& key : keys) {
            auto it = triggerPairs.find(key);
            // An earlier handler may have ended this pair, or it may have been made anew; the
            // entered flag must still fit the phase.
            if (it == triggerPairs.end() || it->second.entered != (phase == Phase::Stay)) continue;
            // Set before sending, so that if a handler removes one of the colliders, EndPairsOf
            // sees a begun pair and sends its exit.
            it->second.entered = true;
            Ref<Collider> ra = it->second.a, rb = it->second.b;
            if (!ra || !rb) continue;
            SendTrigger(phase, *rb, receivers(ra.get()).all(), false);
            if (triggerPairs.contains(key) && ra && rb) SendTrigger(phase, *ra, receivers(rb.get()).all(), false);
        }
    };
    triggerPhase(triggerEnters, Phase::Enter);
    // The lists were split before any message went out, so a pair entering in this step gets its
    // first stay in the next.
    triggerPhase(triggerStays, Phase::Stay);

    for (auto& e : contactExits) {
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        if (!a || !b) continue;
        // An exit has no contact points, and its velocity and impulse are zero; only the other
        // collider and its body are filled in.
        data.contacts.clear();
        data.relativeVelocity = data.impulse = Vector3(0.f);
        FillCollision(collision, e.b, data, false);
        SendCollision(Phase::Exit, collision, receivers(a).all(), false);
        if ((a = e.a.get()) && (b = e.b.get())) {
            FillCollision(collision, e.a, data, true);
            SendCollision(Phase::Exit, collision, receivers(b).all(), false);
        }
    }
    auto contactPhase = [&](const std::vector<PairKey>& keys, Phase phase) {
        for (const PairKey& key : keys) {
            auto it = contactPairs.find(key);
            if (it == contactPairs.end() || it->second.entered != (phase == Phase::Stay)) continue;
            it->second.entered = true;
            Ref<Collider> ra = it->second.a, rb = it->second.b;
            data = it->second.data;  // a copy: the handlers may end the pair
            if (!ra || !rb) continue;
            FillCollision(collision, rb, data, false);
            SendCollision(phase, collision, receivers(ra.get()).all(), false);
            // If the first side's handlers ended the pair, the second side is not told of this
            // phase.
            if (contactPairs.contains(key) && ra && rb) {
                FillCollision(collision, ra, data, true);
                SendCollision(phase, collision, receivers(rb.get()).all(), false);
            }
        }
    };
    contactPhase(contactEnters, Phase::Enter);
    contactPhase(contactStays, Phase::Stay);
    lists.Clear();  // no handles kept between steps
}

// Ends the pairs of one collider at once instead of waiting for the next step. The caller supplies
// the receivers on the collider's own side; those on the other side are worked out here.
void PhysicsWorld::EndPairsOf(const Collider& collider, const std::vector<GameObject*>& removedReceivers) {
    const std::uint64_t id = collider.instanceId();
    struct Ended {
        Ref<Collider> other;
        bool contact;
    };
    std::vector<Ended> ended;
    for (auto it = triggerPairs.begin(); it != triggerPairs.end();) {
        if (it->first.first == id || it->first.second == id) {
            // Handle a goes with the key's first id. For id 7 in pair {3, 7} the first id does not
            // match, so the other collider is a; in {7, 12} it is b.
            if (it->second.entered) ended.push_back({it->first.first == id ? it->second.b : it->second.a, false});
            it = triggerPairs.Erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = contactPairs.begin(); it != contactPairs.end();) {
        if (it->first.first == id || it->first.second == id) {
            if (it->second.entered) ended.push_back({it->first.first == id ? it->second.b : it->second.a, true});
            it = contactPairs.Erase(it);
        } else {
            ++it;
        }
    }
    // By now the pairs are erased, and no handler has run yet. Handlers may therefore change the
    // pair tables freely, and a nested call for the same collider does not find these pairs again.
    if (ended.empty()) return;
    Ref<Collider> self(const_cast<Collider*>(&collider));
    const std::vector<Ref<GameObject>> selfReceivers = Refs(removedReceivers);
    for (auto& e : ended) {
        Collider* other = e.other.get();
        if (!other || !self) continue;
        // Gathered before the first message, while the other collider is known to exist; its
        // handlers may be gone by the time the second is sent.
        const std::vector<Ref<GameObject>> otherReceivers = Refs(ReceiversOf(*other));
        if (e.contact) {
            // Built from empty contact data, so these exits look like those sent from Events.
            Collision toSelf = MakeCollision(e.other, {}, false);
            SendCollision(Phase::Exit, toSelf, selfReceivers, true);
            if (self && e.other) {
                Collision toOther = MakeCollision(self, {}, false);
                SendCollision(Phase::Exit, toOther, otherReceivers, true);
            }
        } else {
            SendTrigger(Phase::Exit, *other, selfReceivers, true);
            if (self && (other = e.other.get())) SendTrigger(Phase::Exit, *self, otherReceivers, true);
        }
    }
}

}  // namespace engine
