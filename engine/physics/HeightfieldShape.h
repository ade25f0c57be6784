#pragma once

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

namespace engine {

// The terrain's collision shape. A capsule swept across the terrain takes the heightfield's triangles under its
// box one by one, each at the cost of a time-of-impact search; this shape passes over, before that search, the
// triangles the search would find no hit on for certain: those the swept capsule stays clear of by a margin
// (beyond both shapes' margins) on the triangle's own axis or, seen from above, by its upright axis's path, and
// those wholly behind the capsule's start in the direction of the sweep (which the search rejects as motion
// away from them). Every other query sees the
// heightfield unchanged, so a sweep finds the same hit, to the bit, as on the plain heightfield.
class HeightfieldShape : public btHeightfieldTerrainShape {
public:
    using btHeightfieldTerrainShape::btHeightfieldTerrainShape;

    // Whether a capsule (the segment a-b in the world, inflated by `radius`) stands more than `clearance` clear of
    // every triangle of this heightfield placed at `pose`, beyond the heightfield's margin: then a contact test
    // finds no contact with it nearer than that (its distances are exact to far less than kClearSafety).
    bool Clears(const btTransform& pose, const btVector3& a, const btVector3& b, btScalar radius,
                btScalar clearance) const;
    static constexpr btScalar kClearSafety = 2e-4f;

    void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                             const btVector3& aabbMax) const override;
};

}  // namespace engine
