#pragma once
// The volume a camera sees, as six planes taken from its view-projection matrix (OpenGL clip space, -w to w
// on every axis), and the test of a world box against it, for drawing only what may show.

#include <array>

#include "engine/core/Math.h"
#include "engine/physics/Bounds.h"

namespace engine::display {

class Frustum {
public:
    enum class Side { Outside, Straddling, Inside };

    // The planes of `viewProjection` (projection × view): left, right, bottom, top, near, far.
    explicit Frustum(const Matrix4& viewProjection);

    // Outside: no point of the box is seen. Inside: every point is. Straddling: the box crosses a plane; a box
    // near a corner of the frustum but outside it may count as straddling, never the reverse.
    Side Classify(const Bounds& box) const;
    bool Sees(const Bounds& box) const { return Classify(box) != Side::Outside; }

private:
    // Inside where dot(plane.xyz, p) + plane.w >= 0.
    std::array<Vector4, 6> planes_;
};

// The world box around `local` moved by `model` (rotation and scale included).
Bounds TransformBounds(const Bounds& local, const Matrix4& model);

}  // namespace engine::display
