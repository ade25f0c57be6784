#include "engine/physics/CharacterController.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {
namespace {

constexpr int kSideIterations = 5;
constexpr int kDownIterations = 4;
constexpr float kGap = 1e-3f;            // clearance left along the normal at each stop (beyond skinWidth)
constexpr float kTiny = 1e-6f;
constexpr float kHeightTolerance = 1e-3f;
constexpr float kSameFaceDegrees = 5.f;  // a contact normal this close to the face under it lies on that face
constexpr float kProbeInset = 0.01f;
constexpr float kGroundProbe = 3 * kGap;  // how far below the end of a move ground still counts as touched

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
float Sanitize(float v, float fallback, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback; }
Vector3 Horizontal(const Vector3& v) { return {v.x, 0.f, v.z}; }
float DegreesFromUp(const Vector3& n) { return std::acos(std::clamp(n.y, -1.f, 1.f)) * math::Rad2Deg; }

struct Settings {
    float stepOffset;
    float slopeLimit;
    float footStart;  // the bottom of the (skin-inflated) capsule where the move began
};

// One attempt at a move: the up, side and down sweeps from a start position.
class MoveSolver {
public:
    MoveSolver(PhysicsSystem& physics, const PhysicsSystem::CapsuleQuery& query, const Settings& settings)
        : physics_(physics), query_(query), s_(settings) {}

    struct Result {
        Vector3 position{0.f};
        CollisionFlags flags = CollisionFlags::None;
        bool supported = false;  // the down sweep ended on walkable ground or an edge within step reach
    };

    Result Run(const Vector3& start, const Vector3& motion, float step) {
        Result r;
        Vector3 p = start;
        const float vertical = motion.y;
        const Vector3 sideways = Horizontal(motion);

        const float up = std::max(vertical, 0.f) + step;
        float lifted = 0.f;
        if (up > kTiny) {
            auto hit = advance(p, math::Up() * up);
            lifted = p.y - start.y;
            if (hit && vertical > 0) r.flags |= CollisionFlags::Above;
        }
        const float stepTaken = std::clamp(lifted, 0.f, step);

        if (glm::length(sideways) > kTiny) slideSideways(p, sideways, r.flags);

        const float down = std::max(-vertical, 0.f) + stepTaken;
        if (down > kTiny)
            r.supported = slideDown(p, math::Down() * down, stepTaken > 0, r.flags);
        else
            r.supported = touchGround(p, r.flags);
        r.position = p;
        return r;
    }

private:
    // Moves p along motion up to the first contact (leaving a small gap); returns that contact with `distance`
    // set to how far p moved.
    // `probe` looks that much further for a contact without moving further (to find the ground the capsule
    // rests on, kGap away).
    std::optional<PhysicsSystem::SweepHit> advance(Vector3& p, const Vector3& motion, float probe = 0.f) {
        const float length = glm::length(motion);
        const Vector3 dir = motion / length;
        auto hit = physics_.SweepCapsule(query_, p, dir * (length + probe));
        if (!hit) {
            p += motion;
            return std::nullopt;
        }
        const float facing = std::max(-math::Dot(dir, hit->normal), 0.1f);
        const float moved = std::clamp(hit->distance - kGap / facing, 0.f, length);
        p += dir * moved;
        hit->distance = moved;
        return hit;
    }

    // A move without a downward part still notes the ground it ends on (within kGroundProbe).
    bool touchGround(const Vector3& p, CollisionFlags& flags) {
        auto hit = physics_.SweepCapsule(query_, p, math::Down() * kGroundProbe);
        if (!hit || hit->normal.y <= 1e-3f) return false;
        flags |= CollisionFlags::Below;
        return onFace(*hit) ? DegreesFromUp(hit->normal) <= s_.slopeLimit : withinStepReach(*hit);
    }

    bool withinStepReach(const PhysicsSystem::SweepHit& hit) const {
        return hit.point.y - s_.footStart <= s_.stepOffset + kHeightTolerance;
    }

    // Whether a contact lies on a face with that normal (a slope or a floor) rather than on an edge or corner:
    // a short ray just inside the contact, from above, meets a face turned the same way (or nothing).
    bool onFace(const PhysicsSystem::SweepHit& hit) {
        const Vector3 h = Horizontal(hit.normal);
        const float hl = glm::length(h);
        if (hl < 1e-4f) return true;
        const float angle = DegreesFromUp(hit.normal);
        if (angle > 85.f) return true;  // a wall
        const Vector3 inward = -h / hl;
        const float rise = kProbeInset * std::tan(angle * math::Deg2Rad) + 0.05f;
        const Vector3 origin = hit.point + inward * kProbeInset + math::Up() * rise;
        auto face = physics_.RaycastOne(*hit.collider, origin, math::Down(), rise + 0.1f);
        // Only a face turned another way shows an edge; finding nothing is no evidence of one.
        return !face || math::Angle(face->normal, hit.normal) <= kSameFaceDegrees;
    }

    static void removeInto(Vector3& v, const Vector3& plane) {
        const float d = math::Dot(v, plane);
        if (d < 0) v -= plane * d;
    }

    // Keeps the motion off both the previous and the current plane (sliding along their crease).
    static void crease(Vector3& v, std::optional<Vector3>& previous, const Vector3& plane) {
        if (previous && math::Dot(v, *previous) < -kTiny) {
            Vector3 c = math::Cross(*previous, plane);
            const float cl = glm::length(c);
            v = cl < 1e-6f ? Vector3(0.f) : (c / cl) * math::Dot(v, c / cl);
        }
        previous = plane;
    }

    void slideSideways(Vector3& p, Vector3 remaining, CollisionFlags& flags) {
        std::optional<Vector3> previous;
        for (int i = 0; i < kSideIterations && glm::length(remaining) > kTiny; ++i) {
            const float length = glm::length(remaining);
            auto hit = advance(p, remaining);
            if (!hit) return;
            Vector3 rest = remaining / length * (length - hit->distance);
            const float angle = DegreesFromUp(hit->normal);
            const bool walkable = angle <= s_.slopeLimit && (withinStepReach(*hit) || onFace(*hit));
            Vector3 plane = hit->normal;
            if (walkable) {
                flags |= CollisionFlags::Below;
            } else {
                flags |= CollisionFlags::Sides;
                const Vector3 h = Horizontal(hit->normal);
                if (glm::length(h) > 1e-4f) plane = math::Normalized(h);  // a wall: block, do not climb
            }
            if (math::Dot(rest, plane) >= 0) plane = hit->normal;
            removeInto(rest, plane);
            crease(rest, previous, plane);
            remaining = rest;
        }
    }

    // With `stepped`, an edge above step reach ends the sweep unsupported (the move is then done again without
    // the step, which puts the capsule against it); otherwise the capsule slides off it.
    bool slideDown(Vector3& p, Vector3 remaining, bool stepped, CollisionFlags& flags) {
        std::optional<Vector3> previous;
        for (int i = 0; i < kDownIterations && glm::length(remaining) > kTiny; ++i) {
            const float length = glm::length(remaining);
            auto hit = advance(p, remaining, i == 0 ? kGroundProbe : 0.f);
            if (!hit) return false;
            flags |= hit->normal.y > 1e-3f ? CollisionFlags::Below : CollisionFlags::Sides;
            const float angle = DegreesFromUp(hit->normal);
            const bool face = onFace(*hit);
            const bool support = face ? angle <= s_.slopeLimit : withinStepReach(*hit);
            if (support) return true;
            if (stepped && !face) return false;
            Vector3 rest = remaining / length * (length - hit->distance);
            removeInto(rest, hit->normal);
            crease(rest, previous, hit->normal);
            remaining = rest;
        }
        return false;
    }

    PhysicsSystem& physics_;
    const PhysicsSystem::CapsuleQuery& query_;
    Settings s_;
};

}  // namespace

ColliderGeometry CharacterController::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Capsule;
    g.center = center;
    g.radius = Sanitize(radius, 0.5f, 1e-3f, 1e6f);
    g.height = Sanitize(height, 2.f, 0.f, 1e6f);
    g.axis = 1;
    g.upright = true;
    return g;
}

CollisionFlags CharacterController::Move(const Vector3& motion) {
    if (!isActiveAndEnabled() || !registered() || !Finite(motion)) return CollisionFlags::None;
    PhysicsSystem& physics = gameObject().engine().system<PhysicsSystem>();
    if (physics.autoSyncTransforms)
        physics.SyncChangedTransforms();
    else
        physics.SyncCollider(*this);

    const float r = Sanitize(radius, 0.5f, 1e-3f, 1e6f);
    const float h = std::max(Sanitize(height, 2.f, 0.f, 1e6f), 2 * r);
    const float skin = Sanitize(skinWidth, 0.08f, 0.f, r);
    PhysicsSystem::CapsuleQuery query{this, gameObject().layer(), r + skin, h + 2 * skin};

    Transform& t = transform();
    const Vector3 begin = t.TransformPoint(center);
    const Vector3 start = begin + physics.Depenetrate(query, begin, kGap);
    const Settings settings{Sanitize(stepOffset, 0.3f, 0.f, h), Sanitize(slopeLimit, 45.f, 0.f, 90.f),
                            start.y - query.height * 0.5f};
    MoveSolver solver(physics, query, settings);
    const bool sideways = glm::length(Horizontal(motion)) > kTiny;
    const float step = sideways ? settings.stepOffset : 0.f;
    MoveSolver::Result result = solver.Run(start, motion, step);
    // A step that only lifted the capsule onto something it cannot stand on is not taken.
    if (step > 0 && !result.supported && result.position.y > start.y + std::max(motion.y, 0.f) + kHeightTolerance)
        result = solver.Run(start, motion, 0.f);

    const Vector3 displacement = result.position - begin;
    t.setPosition(t.position() + displacement);
    physics.SyncCollider(*this);

    const double dt = gameObject().engine().clock().deltaTime;
    velocity_ = dt > 0 ? displacement / float(dt) : Vector3(0.f);
    flags_ = result.flags;
    isGrounded_ = HasFlag(flags_, CollisionFlags::Below);
    return flags_;
}

bool CharacterController::SimpleMove(const Vector3& speed) {
    if (!Finite(speed)) return isGrounded_;
    PhysicsSystem& physics = gameObject().engine().system<PhysicsSystem>();
    const float dt = float(gameObject().engine().clock().deltaTime);
    const float g = physics.gravity().y;
    fallSpeed_ = isGrounded_ ? g * dt : fallSpeed_ + g * dt;
    Move(Vector3(speed.x, fallSpeed_, speed.z) * dt);
    return isGrounded_;
}

}  // namespace engine
