#pragma once
// Scene queries and world settings of the physics system of the current engine.
//
// Queries see every enabled collider on an active object whose layer is in the mask. Triggers count unless
// the query asks to ignore them (QueryTriggerInteraction::Ignore), or it says UseGlobal and
// Physics::queriesHitTriggers() is false (it is true by default).
//
// Conventions:
// - A ray or sphere cast that starts inside (or, for a sphere, overlapping) a collider does not report it.
// - Directions need not be unit length; a zero or non-finite direction, a negative or NaN distance, or a
//   non-positive radius finds nothing. An infinite distance is capped at kMaxQueryDistance.
// - Normals point out of the collider that was hit; distance is along the (normalized) direction.
// - With autoSyncTransforms on (the default) every query first takes the current transforms of all colliders,
//   so a collider moved in this frame is found where it now is.

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

struct RaycastHit {
    Vector3 point{0.f};
    Vector3 normal{0.f};
    float distance = 0.f;
    Ref<Collider> collider;
    Ref<Transform> transform;  // the collider's transform
    Ref<Rigidbody> rigidbody;  // the body the collider is attached to, if any
};

class Physics {
public:
    static constexpr float kMaxQueryDistance = 1e6f;
    // Every layer but "Ignore Raycast" (layer 2).
    static constexpr LayerMask kDefaultRaycastLayers{~(1u << 2)};
    static constexpr LayerMask kAllLayers{0xFFFFFFFFu};

    // The closest hit along the ray, if any.
    static std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction,
                                             float maxDistance = std::numeric_limits<float>::infinity(),
                                             LayerMask layerMask = kDefaultRaycastLayers,
                                             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The closest hit along the ray among the colliders whose object carries `tag` (the others let it through).
    static std::optional<RaycastHit> RaycastTagged(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                   std::string_view tag, LayerMask layerMask = kDefaultRaycastLayers,
                                                   QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every collider the ray passes into, one hit each (its entry point), nearest first.
    static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = std::numeric_limits<float>::infinity(),
                                              LayerMask layerMask = kDefaultRaycastLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The same hits into `hits` (emptied first; its storage is kept, so a reused vector allocates nothing).
    static void RaycastAll(std::vector<RaycastHit>& hits, const Vector3& origin, const Vector3& direction,
                           float maxDistance = std::numeric_limits<float>::infinity(),
                           LayerMask layerMask = kDefaultRaycastLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The first collider a sphere of `radius` touches when moved from origin along direction; the hit's point is
    // the contact point and its distance how far the sphere's centre moved.
    static std::optional<RaycastHit> SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                                                float maxDistance = std::numeric_limits<float>::infinity(),
                                                LayerMask layerMask = kDefaultRaycastLayers,
                                                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Colliders touching or inside the sphere, in the order they were enabled.
    static std::vector<Collider*> OverlapSphere(const Vector3& center, float radius,
                                                LayerMask layerMask = kAllLayers,
                                                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool CheckSphere(const Vector3& center, float radius, LayerMask layerMask = kDefaultRaycastLayers,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // World settings (per engine).
    static Vector3 gravity();  // (0, -9.81, 0) unless set
    static void setGravity(const Vector3& g);
    static bool queriesHitTriggers();  // what UseGlobal means; true unless set
    static void setQueriesHitTriggers(bool on);
    static bool autoSyncTransforms();
    static void setAutoSyncTransforms(bool on);
    // Takes the current transforms of every collider and body into the physics world.
    static void SyncTransforms();

    // Which layers collide with which (all by default). Ignored pairs do not touch in the simulation, do not
    // block character controllers and raise no trigger or collision events. Layers outside 0..31 are ignored.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
};

}  // namespace engine
