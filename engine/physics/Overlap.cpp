#include "engine/physics/Overlap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "engine/physics/TriangleMath.h"

namespace engine {
namespace {

using Kind = ColliderGeometry::Kind;

struct Box {
    btTransform pose;
    btVector3 sharp;   // half extents, margin included
    btVector3 core;    // half extents without the margin
    btScalar margin;
};

struct Segment {
    btVector3 a, b;
    btScalar radius;
};

Box BoxOf(const ColliderRecord& r) {
    const auto& box = static_cast<const btBoxShape&>(*r.shape);
    return {r.pose, box.getHalfExtentsWithMargin(), box.getHalfExtentsWithoutMargin(), box.getMargin()};
}

// A capsule's core segment; a sphere is a segment of no length.
Segment SegmentOf(const ColliderRecord& r) {
    const btVector3 c = r.pose.getOrigin();
    if (r.scaled.kind == Kind::Sphere) return {c, c, btScalar(r.scaled.radius)};
    const btVector3 along = r.pose.getBasis().getColumn(r.scaled.axis) * btScalar(r.scaled.halfLength);
    return {c - along, c + along, btScalar(r.scaled.radius)};
}

btScalar Clamp01(btScalar v) { return std::clamp(v, btScalar(0), btScalar(1)); }

// The squared distance between two segments (closest points as in Ericson, Real-Time Collision Detection 5.1.9).
btScalar SegmentSegmentDistance2(const btVector3& p1, const btVector3& q1, const btVector3& p2, const btVector3& q2) {
    const btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    constexpr btScalar kTiny = btScalar(1e-12);
    btScalar s = 0, t = 0;
    if (a <= kTiny && e <= kTiny) return r.length2();
    if (a <= kTiny) {
        t = Clamp01(f / e);
    } else {
        const btScalar c = d1.dot(r);
        if (e <= kTiny) {
            s = Clamp01(-c / a);
        } else {
            const btScalar b = d1.dot(d2), denom = a * e - b * b;
            s = denom > kTiny ? Clamp01((b * f - c * e) / denom) : 0;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = Clamp01(-c / a);
            } else if (t > 1) {
                t = 1;
                s = Clamp01((b - c) / a);
            }
        }
    }
    return ((p1 + d1 * s) - (p2 + d2 * t)).length2();
}

// The squared distance from a segment to an axis-aligned box at the origin. Along the segment the squared
// distance is a quadratic between the points where the segment crosses a face plane; each piece is minimised.
btScalar SegmentBoxDistance2(const btVector3& p, const btVector3& q, const btVector3& half) {
    const btVector3 d = q - p;
    std::array<btScalar, 8> cuts{};
    std::size_t n = 0;
    cuts[n++] = 0;
    cuts[n++] = 1;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0) continue;
        for (const btScalar plane : {-half[i], half[i]}) {
            const btScalar t = (plane - p[i]) / d[i];
            if (t > 0 && t < 1) cuts[n++] = t;
        }
    }
    std::sort(cuts.begin(), cuts.begin() + std::ptrdiff_t(n));
    btScalar best = BT_LARGE_FLOAT;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const btScalar lo = cuts[k], hi = cuts[k + 1];
        const btVector3 mid = p + d * ((lo + hi) * btScalar(0.5));
        // Which face plane each axis is held to on this piece (none inside the slab).
        btVector3 bound(0, 0, 0);
        std::array<bool, 3> out{};
        btScalar qa = 0, qb = 0;
        for (int i = 0; i < 3; ++i) {
            if (mid[i] > half[i] || mid[i] < -half[i]) {
                bound[i] = mid[i] > 0 ? half[i] : -half[i];
                out[i] = true;
            }
            if (!out[i]) continue;
            qa += d[i] * d[i];
            qb += d[i] * (p[i] - bound[i]);
        }
        const btScalar t = qa > 0 ? std::clamp(-qb / qa, lo, hi) : lo;
        btScalar dist2 = 0;
        for (int i = 0; i < 3; ++i)
            if (out[i]) dist2 += (p[i] + d[i] * t - bound[i]) * (p[i] + d[i] * t - bound[i]);
        best = std::min(best, dist2);
    }
    return best;
}

// A segment (a sphere or a capsule) against a box rounded by its margin.
bool SegmentTouchesBox(const Segment& s, const Box& box) {
    const btVector3 p = box.pose.invXform(s.a), q = box.pose.invXform(s.b);
    const btScalar reach = s.radius + box.margin;
    return SegmentBoxDistance2(p, q, box.core) <= reach * reach;
}

// Two sharp boxes of the given half extents: no separating axis among the 15 of the two (Gottschalk's test).
bool BoxesTouch(const Box& a, const btVector3& ea, const Box& b, const btVector3& eb) {
    const btMatrix3x3& ba = a.pose.getBasis();
    const btMatrix3x3& bb = b.pose.getBasis();
    btScalar rot[3][3], absRot[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            rot[i][j] = ba.getColumn(i).dot(bb.getColumn(j));
            absRot[i][j] = std::abs(rot[i][j]) + btScalar(1e-6);  // parallel edges give no false axis
        }
    const btVector3 offset = b.pose.getOrigin() - a.pose.getOrigin();
    const btScalar t[3] = {offset.dot(ba.getColumn(0)), offset.dot(ba.getColumn(1)), offset.dot(ba.getColumn(2))};
    for (int i = 0; i < 3; ++i) {
        const btScalar rb = eb[0] * absRot[i][0] + eb[1] * absRot[i][1] + eb[2] * absRot[i][2];
        if (std::abs(t[i]) > ea[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const btScalar ra = ea[0] * absRot[0][j] + ea[1] * absRot[1][j] + ea[2] * absRot[2][j];
        const btScalar along = t[0] * rot[0][j] + t[1] * rot[1][j] + t[2] * rot[2][j];
        if (std::abs(along) > ra + eb[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const btScalar ra = ea[i1] * absRot[i2][j] + ea[i2] * absRot[i1][j];
            const btScalar rb = eb[j1] * absRot[i][j2] + eb[j2] * absRot[i][j1];
            if (std::abs(t[i2] * rot[i1][j] - t[i1] * rot[i2][j]) > ra + rb) return false;
        }
    }
    return true;
}

// A triangle (in the box's frame) against an axis-aligned box at the origin: the 13 axes of Akenine-Möller's test.
bool TriangleTouchesBox(const btVector3& v0, const btVector3& v1, const btVector3& v2, const btVector3& half) {
    for (int i = 0; i < 3; ++i) {
        if (std::min({v0[i], v1[i], v2[i]}) > half[i] || std::max({v0[i], v1[i], v2[i]}) < -half[i]) return false;
    }
    const btVector3 edges[3] = {v1 - v0, v2 - v1, v0 - v2};
    auto separates = [&](const btVector3& axis) {
        const btScalar p0 = axis.dot(v0), p1 = axis.dot(v1), p2 = axis.dot(v2);
        const btScalar r = half[0] * std::abs(axis[0]) + half[1] * std::abs(axis[1]) + half[2] * std::abs(axis[2]);
        return std::min({p0, p1, p2}) > r || std::max({p0, p1, p2}) < -r;
    };
    if (separates(edges[0].cross(edges[1]))) return false;
    for (int i = 0; i < 3; ++i) {
        btVector3 unit(0, 0, 0);
        unit[i] = 1;
        for (const btVector3& e : edges)
            if (separates(unit.cross(e))) return false;
    }
    return true;
}

// A sphere or a box against a heightfield's triangles under its box. Only cells the shape's box reaches
// can touch it; a shape wholly above or below the heights of those cells touches none.
std::optional<bool> TouchesHeightfield(const ColliderRecord& field, const ColliderRecord& other) {
    const HeightfieldSamples* h = field.geometry.heightfield.get();
    if (!h || !field.shape || !other.shape) return std::nullopt;
    if (other.scaled.kind != Kind::Sphere && other.scaled.kind != Kind::Box) return std::nullopt;
    const int res = h->resolution;
    const btVector3 scale = field.shape->getLocalScaling();
    const btVector3 origin = field.pose.getOrigin();
    const btScalar mid = btScalar(res - 1) / 2;
    const btScalar top = std::max(h->size.y, 1e-3f);
    // The vertex of sample (x, z), as Bullet places it.
    auto vertex = [&](int x, int z) {
        const btScalar height = h->heights[std::size_t(z) * std::size_t(res) + std::size_t(x)];
        return origin + btVector3((btScalar(x) - mid) * scale.x(), height - top / 2, (btScalar(z) - mid) * scale.z());
    };
    btVector3 lo, hi;
    other.shape->getAabb(other.pose, lo, hi);
    const btScalar gx0 = (lo.x() - origin.x()) / scale.x() + mid, gx1 = (hi.x() - origin.x()) / scale.x() + mid;
    const btScalar gz0 = (lo.z() - origin.z()) / scale.z() + mid, gz1 = (hi.z() - origin.z()) / scale.z() + mid;
    const btScalar last = btScalar(res - 1);
    if (!(gx1 >= 0 && gx0 <= last && gz1 >= 0 && gz0 <= last)) return false;
    const int x0 = std::clamp(int(std::floor(gx0)), 0, res - 2), x1 = std::clamp(int(std::floor(gx1)), 0, res - 2);
    const int z0 = std::clamp(int(std::floor(gz0)), 0, res - 2), z1 = std::clamp(int(std::floor(gz1)), 0, res - 2);
    btScalar low = BT_LARGE_FLOAT, high = -BT_LARGE_FLOAT;
    for (int z = z0; z <= z1 + 1; ++z)
        for (int x = x0; x <= x1 + 1; ++x) {
            const btScalar y = vertex(x, z).y();
            low = std::min(low, y);
            high = std::max(high, y);
        }
    if (lo.y() > high || hi.y() < low) return false;

    const bool sphere = other.scaled.kind == Kind::Sphere;
    const Box box = sphere ? Box{} : BoxOf(other);
    const btVector3 centre = other.pose.getOrigin();
    const btScalar radius2 = btScalar(other.scaled.radius) * btScalar(other.scaled.radius);
    bool unsure = false;  // a box's corner or edge within its margin of a triangle
    auto touches = [&](const btVector3& a, const btVector3& b, const btVector3& c) {
        if (sphere) return (ClosestOnTriangle(centre, a, b, c) - centre).length2() <= radius2;
        const btVector3 la = box.pose.invXform(a), lb = box.pose.invXform(b), lc = box.pose.invXform(c);
        if (!TriangleTouchesBox(la, lb, lc, box.sharp)) return false;
        if (TriangleTouchesBox(la, lb, lc, box.core)) return true;
        unsure = true;
        return false;
    };
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
            const btVector3 v00 = vertex(x, z), v01 = vertex(x, z + 1), v10 = vertex(x + 1, z), v11 = vertex(x + 1, z + 1);
            if (touches(v00, v01, v10) || touches(v10, v01, v11)) return true;
        }
    if (unsure) return std::nullopt;
    return false;
}

bool IsSegment(Kind k) { return k == Kind::Sphere || k == Kind::Capsule; }

}  // namespace

std::optional<bool> Overlaps(const ColliderRecord& a, const ColliderRecord& b) {
    if (!a.shape || !b.shape) return false;
    const Kind ka = a.scaled.kind, kb = b.scaled.kind;
    if (a.geometry.kind == Kind::Heightfield) return TouchesHeightfield(a, b);
    if (b.geometry.kind == Kind::Heightfield) return TouchesHeightfield(b, a);
    if (IsSegment(ka) && IsSegment(kb)) {
        const Segment sa = SegmentOf(a), sb = SegmentOf(b);
        const btScalar reach = sa.radius + sb.radius;
        return SegmentSegmentDistance2(sa.a, sa.b, sb.a, sb.b) <= reach * reach;
    }
    if (IsSegment(ka) && kb == Kind::Box) return SegmentTouchesBox(SegmentOf(a), BoxOf(b));
    if (ka == Kind::Box && IsSegment(kb)) return SegmentTouchesBox(SegmentOf(b), BoxOf(a));
    if (ka == Kind::Box && kb == Kind::Box) {
        // Bullet rounds both boxes' edges by their margins: between the sharp boxes and their cores it decides.
        const Box ba = BoxOf(a), bb = BoxOf(b);
        if (!BoxesTouch(ba, ba.sharp, bb, bb.sharp)) return false;
        if (BoxesTouch(ba, ba.core, bb, bb.core)) return true;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace engine
