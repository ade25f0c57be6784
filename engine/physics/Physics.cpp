/*
 * Forwards scene queries and world settings from static functions to the PhysicsSystem of
 * whichever engine is current at the time of the call. No state is kept here: the gravity, the
 * trigger and sync switches and the layer pairs are read from and written to that system.
 * Arguments pass through unchanged, so limits on directions, distances and radii are left to the
 * system. The little logic added here covers empty tags, returning hits by value and turning an
 * overlap list into a yes or no.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {
namespace {
// Looked up afresh on each call, so a change of current engine takes effect at once. A current
// engine must exist before anything in Physics is used.
PhysicsSystem& System() { return Engine::Current().system<PhysicsSystem>(); }
}  // namespace

std::optional<RaycastHit> Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                           LayerMask layerMask, QueryTriggerInteraction triggers) {
    return System().Raycast(origin, direction, maxDistance, layerMask, triggers);
}
std::optional<RaycastHit> Physics::RaycastTagged(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                 std::string_view tag, LayerMask layerMask,
                                                 QueryTriggerInteraction triggers) {
    // An empty tag finds nothing, and the system is not queried at all.
    if (tag.empty()) return std::nullopt;
    return System().Raycast(origin, direction, maxDistance, layerMask, triggers, tag);
}
std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            LayerMask layerMask, QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> hits;
    System().RaycastAll(hits, origin, direction, maxDistance, layerMask, triggers);
    return hits;
}
void Physics::RaycastAll(std::vector<RaycastHit>& hits, const Vector3& origin, const Vector3& direction,
                         float maxDistance, LayerMask layerMask, QueryTriggerInteraction triggers) {
    System().RaycastAll(hits, origin, direction, maxDistance, layerMask, triggers);
}
std::optional<RaycastHit> Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                                              float maxDistance, LayerMask layerMask, QueryTriggerInteraction triggers) {
    return System().SphereCast(origin, radius, direction, maxDistance, layerMask, triggers);
}
std::vector<Collider*> Physics::OverlapSphere(const Vector3& center, float radius, LayerMask layerMask,
                                              QueryTriggerInteraction triggers) {
    return System().OverlapSphere(center, radius, layerMask, triggers);
}
bool Physics::CheckSphere(const Vector3& center, float radius, LayerMask layerMask, QueryTriggerInteraction triggers) {
    // Builds the whole overlap list just to see whether it is empty, so this costs as much as
    // OverlapSphere.
    return !System().OverlapSphere(center, radius, layerMask, triggers).empty();
}

Vector3 Physics::gravity() { return System().gravity(); }
void Physics::setGravity(const Vector3& g) { System().setGravity(g); }
bool Physics::queriesHitTriggers() { return System().queriesHitTriggers; }
// Writes the system's field directly; nothing is recomputed, and the new value is there for
// whatever reads the field next.
void Physics::setQueriesHitTriggers(bool on) { System().queriesHitTriggers = on; }
bool Physics::autoSyncTransforms() { return System().autoSyncTransforms; }
void Physics::setAutoSyncTransforms(bool on) { System().autoSyncTransforms = on; }
void Physics::SyncTransforms() { System().SyncTransforms(); }
void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    System().IgnoreLayerCollision(layer1, layer2, ignore);
}
bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) { return System().LayersIgnored(layer1, layer2); }

}  // namespace engine
