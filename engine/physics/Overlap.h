#pragma once
// Whether two colliders in the physics world overlap: a yes or no answer with no contact points or depths, as
// Bullet's contact test would give it (some contact at a distance of 0 or less), for the trigger pairs of a step.
//
// Shapes as Bullet sees them: a sphere and a capsule exactly; a box as its core (the half extents less its
// margin) grown by the margin, so with rounded edges; a heightfield as its two triangles a cell (see
// TerrainData.h), two-sided, with no inside (a shape wholly below the surface does not touch it). Nothing is
// returned, and the caller asks Bullet, for what this leaves open: a box whose rounded edge is all that may touch
// another box or the terrain (both the sharp box and its core decide every other case), a capsule against a
// heightfield, two heightfields.

#include <optional>

#include "engine/physics/PhysicsWorld.h"

namespace engine {

std::optional<bool> Overlaps(const ColliderRecord& a, const ColliderRecord& b);

}  // namespace engine
