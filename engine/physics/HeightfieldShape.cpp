#include "engine/physics/HeightfieldShape.h"

#include <algorithm>

#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace engine {
namespace {

// How far clear a triangle must be to be passed over. The time-of-impact search reports a contact within a
// thousandth of a unit and its distances are exact to far less; this is fifty times that.
constexpr btScalar kClearance = 0.05f;

// Forwards to the sweep's own callback the triangles a capsule swept without turning could touch.
class SweepFilter : public btTriangleCallback {
public:
    explicit SweepFilter(btTriangleConvexcastCallback& sweep) : sweep_(sweep) {}

    // Whether the sweep can be filtered at all: a capsule that does not turn on its way.
    bool Prepare() {
        if (sweep_.m_convexShape->getShapeType() != CAPSULE_SHAPE_PROXYTYPE) return false;
        const btTransform& from = sweep_.m_convexShapeFrom;
        const btTransform& to = sweep_.m_convexShapeTo;
        if (!(from.getBasis() == to.getBasis())) return false;
        const auto* capsule = static_cast<const btCapsuleShape*>(sweep_.m_convexShape);
        const btTransform toLocal = sweep_.m_triangleToWorld.inverse();
        const btVector3 centre = toLocal * from.getOrigin();
        btVector3 axis(0, 0, 0);
        axis[capsule->getUpAxis()] = capsule->getHalfHeight();
        axis = toLocal.getBasis() * (from.getBasis() * axis);
        motion_ = toLocal.getBasis() * (to.getOrigin() - from.getOrigin());
        core_[0] = centre - axis;
        core_[1] = centre + axis;
        core_[2] = core_[0] + motion_;
        core_[3] = core_[1] + motion_;
        reach_ = capsule->getMargin() + sweep_.m_triangleCollisionMargin + kClearance;
        const btScalar length = motion_.length();
        hasDirection_ = length > btScalar(1e-6);
        if (hasDirection_) {
            direction_ = motion_ / length;
            ahead_ = std::min(core_[0].dot(direction_), core_[1].dot(direction_));
        }
        return true;
    }

    void processTriangle(btVector3* triangle, int partId, int triangleIndex) override {
        if (Clear(triangle)) return;
        sweep_.processTriangle(triangle, partId, triangleIndex);
    }

private:
    bool Clear(const btVector3* t) const {
        // Wholly behind the capsule's start: the search sees the capsule leave it and stops.
        if (hasDirection_) {
            const btScalar behind = std::max({t[0].dot(direction_), t[1].dot(direction_), t[2].dot(direction_)});
            if (ahead_ - behind >= kClearance) return true;
        }
        // Out of reach of the triangle's plane all along the sweep.
        btVector3 normal = (t[1] - t[0]).cross(t[2] - t[0]);
        const btScalar area = normal.length();
        if (!(area > SIMD_EPSILON)) return false;
        normal /= area;
        btScalar lo = BT_LARGE_FLOAT, hi = -BT_LARGE_FLOAT;
        for (const btVector3& c : core_) {
            const btScalar d = normal.dot(c - t[0]);
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        return lo > reach_ || hi < -reach_;
    }

    btTriangleConvexcastCallback& sweep_;
    btVector3 core_[4];
    btVector3 motion_{0, 0, 0};
    btVector3 direction_{0, 0, 0};
    btScalar reach_ = 0;
    btScalar ahead_ = 0;
    bool hasDirection_ = false;
};

}  // namespace

void HeightfieldShape::processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                                           const btVector3& aabbMax) const {
    if (auto* sweep = dynamic_cast<btTriangleConvexcastCallback*>(callback)) {
        SweepFilter filter(*sweep);
        if (filter.Prepare()) {
            btHeightfieldTerrainShape::processAllTriangles(&filter, aabbMin, aabbMax);
            return;
        }
    }
    btHeightfieldTerrainShape::processAllTriangles(callback, aabbMin, aabbMax);
}

}  // namespace engine
