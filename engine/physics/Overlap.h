#pragma once
// Whether two colliders in the physics world overlap: a yes or no answer with no contact points or depths, as
// Bullet's contact test would give it (some contact at a distance of 0 or less), for the trigger pairs of a step.
//
// Shapes as Bullet sees them: a sphere and a capsule exactly; a box as its core (the half extents less its
// margin) grown by the margin when it meets a sphere or a capsule, and with its sharp corners when it meets
// another box or a heightfield; a heightfield as its two triangles a cell (see TerrainData.h), two-sided, with
// no inside (a shape wholly below the surface does not touch it). A pair of shapes not handled here (a capsule
// against a heightfield, two heightfields) returns nothing, and the caller asks Bullet.

#include <optional>

#include "engine/physics/PhysicsWorld.h"

namespace engine {

std::optional<bool> Overlaps(const ColliderRecord& a, const ColliderRecord& b);

}  // namespace engine
