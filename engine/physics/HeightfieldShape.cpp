#include "engine/physics/HeightfieldShape.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/physics/TriangleMath.h"

namespace engine {
namespace {

// How far clear a triangle must be to be passed over. The time-of-impact search reports a contact within a
// thousandth of a unit and its distances are exact to far less; this is fifty times that.
constexpr btScalar kClearance = 0.05f;

// Distances in double: the answer must hold to a fraction of a millimetre at a few hundred units from the origin.
struct Point {
    double x, y, z;
    double dot(const Point& o) const { return x * o.x + y * o.y + z * o.z; }
};
Point operator-(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point operator+(const Point& a, const Point& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point operator*(const Point& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(const Point& a, const Point& b) { return a.dot(b); }
Point Cross(const Point& a, const Point& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Point ToPoint(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

double SquaredDistance(const Point& a, const Point& b) { return Dot(a - b, a - b); }

// The squared distance between segments p1-q1 and p2-q2.
double SegmentsSquaredDistance(const Point& p1, const Point& q1, const Point& p2, const Point& q2) {
    const Point d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const double a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
    double s = 0, t = 0;
    if (a <= 1e-18 && e <= 1e-18) return Dot(r, r);
    if (a <= 1e-18) {
        t = std::clamp(f / e, 0.0, 1.0);
    } else {
        const double c = Dot(d1, r);
        if (e <= 1e-18) {
            s = std::clamp(-c / a, 0.0, 1.0);
        } else {
            const double b = Dot(d1, d2), denom = a * e - b * b;
            s = denom > 0 ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0, 1.0);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0, 1.0);
            }
        }
    }
    return SquaredDistance(p1 + d1 * s, p2 + d2 * t);
}

// Whether segment p-q passes through triangle abc (or lies in its plane).
bool SegmentMeetsTriangle(const Point& p, const Point& q, const Point& a, const Point& b, const Point& c) {
    const Point n = Cross(b - a, c - a);
    const double dp = Dot(n, p - a), dq = Dot(n, q - a);
    if ((dp > 0 && dq > 0) || (dp < 0 && dq < 0)) return false;
    if (dp == dq) return true;  // in the plane: the edge distances decide, so count it as touching
    const Point x = p + (q - p) * (dp / (dp - dq));
    const double u = Dot(Cross(b - a, x - a), n), v = Dot(Cross(c - b, x - b), n), w = Dot(Cross(a - c, x - c), n);
    return (u >= 0 && v >= 0 && w >= 0) || (u <= 0 && v <= 0 && w <= 0);
}

// The squared distance of segment p-q to triangle abc's edges and of its ends to the triangle: the distance
// between them unless the segment passes through the triangle's inside.
double EdgesAndEndsSquaredDistance(const Point& p, const Point& q, const Point& a, const Point& b, const Point& c) {
    return std::min({SquaredDistance(p, ClosestOnTriangle(p, a, b, c)), SquaredDistance(q, ClosestOnTriangle(q, a, b, c)),
                     SegmentsSquaredDistance(p, q, a, b), SegmentsSquaredDistance(p, q, b, c),
                     SegmentsSquaredDistance(p, q, c, a)});
}

// The distance between segment p-q and triangle abc.
double SegmentTriangleDistance(const Point& p, const Point& q, const Point& a, const Point& b, const Point& c) {
    if (SegmentMeetsTriangle(p, q, a, b, c)) return 0;
    return std::sqrt(EdgesAndEndsSquaredDistance(p, q, a, b, c));
}

// Whether segment p-q and triangle abc are more than `reach` apart.
bool FartherThan(double reach, const Point& p, const Point& q, const Point& a, const Point& b, const Point& c) {
    // Most often both ends stand that far off the triangle's plane, on the same side.
    const Point n = Cross(b - a, c - a);
    const double length = std::sqrt(Dot(n, n));
    if (length > 1e-12) {
        const double dp = Dot(n, p - a) / length, dq = Dot(n, q - a) / length;
        if ((dp > reach && dq > reach) || (dp < -reach && dq < -reach)) return true;
    }
    return SegmentTriangleDistance(p, q, a, b, c) > reach;
}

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
        upright_ = std::abs(axis.x()) <= 1e-6f * axis.length() && std::abs(axis.z()) <= 1e-6f * axis.length();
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
        if (lo > reach_ || hi < -reach_) return true;
        // Out of reach seen from above: an upright capsule's axis, swept, stays that far from the triangle.
        return upright_ && OutOfReachFromAbove(t);
    }

    bool OutOfReachFromAbove(const btVector3* t) const {
        auto flat = [](const btVector3& v) { return Point{v.x(), 0, v.z()}; };
        const Point p = flat(core_[0]), q = flat(core_[2]);
        const Point a = flat(t[0]), b = flat(t[1]), c = flat(t[2]);
        const double reach = reach_, reach2 = reach * reach;
        // The triangle's box first: most triangles under a capsule's box are rejected here or kept at once.
        if (std::min({a.x, b.x, c.x}) - std::max(p.x, q.x) > reach || std::min(p.x, q.x) - std::max({a.x, b.x, c.x}) > reach ||
            std::min({a.z, b.z, c.z}) - std::max(p.z, q.z) > reach || std::min(p.z, q.z) - std::max({a.z, b.z, c.z}) > reach)
            return true;
        // In the plane, a path that crosses the triangle meets one of its edges or ends inside it.
        return EdgesAndEndsSquaredDistance(p, q, a, b, c) > reach2;
    }

    btTriangleConvexcastCallback& sweep_;
    btVector3 core_[4];
    btVector3 motion_{0, 0, 0};
    btVector3 direction_{0, 0, 0};
    btScalar reach_ = 0;
    btScalar ahead_ = 0;
    bool hasDirection_ = false;
    bool upright_ = false;  // the capsule's axis stands straight up in the heightfield's frame
};

// Checks each triangle under the capsule's box until one comes within reach.
class ClearanceCheck : public btTriangleCallback {
public:
    ClearanceCheck(const Point& a, const Point& b, double reach) : a_(a), b_(b), reach_(reach) {}
    void processTriangle(btVector3* t, int, int) override {
        if (!clear_) return;
        if (!FartherThan(reach_, a_, b_, ToPoint(t[0]), ToPoint(t[1]), ToPoint(t[2]))) clear_ = false;
    }
    bool clear() const { return clear_; }

private:
    Point a_, b_;
    double reach_;
    bool clear_ = true;
};

}  // namespace

bool HeightfieldShape::Clears(const btTransform& pose, const btVector3& a, const btVector3& b, btScalar radius,
                              btScalar clearance) const {
    const btVector3 la = pose.invXform(a), lb = pose.invXform(b);
    const double reach = double(radius) + double(getMargin()) + double(clearance) + double(kClearSafety);
    if (!(reach >= 0)) return false;
    const btScalar pad = btScalar(reach) + btScalar(0.01);
    btVector3 lo = la, hi = la;
    lo.setMin(lb);
    hi.setMax(lb);
    lo -= btVector3(pad, pad, pad);
    hi += btVector3(pad, pad, pad);
    ClearanceCheck check(ToPoint(la), ToPoint(lb), reach);
    btHeightfieldTerrainShape::processAllTriangles(&check, lo, hi);
    return check.clear();
}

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
