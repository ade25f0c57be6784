#include "engine/display/Frustum.h"

namespace engine::display {

Frustum::Frustum(const Matrix4& m) {
    // Row i of the matrix (glm keeps columns): a clip coordinate is dot(row, (p, 1)).
    auto row = [&](int i) { return Vector4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const Vector4 w = row(3);
    for (int axis = 0; axis < 3; ++axis) {
        planes_[std::size_t(axis * 2)] = w + row(axis);      // -w <= x, y, z
        planes_[std::size_t(axis * 2 + 1)] = w - row(axis);  // x, y, z <= w
    }
}

Frustum::Side Frustum::Classify(const Bounds& box) const {
    Side side = Side::Inside;
    for (const Vector4& plane : planes_) {
        const Vector3 normal(plane);
        // The box's centre from the plane, and how far its corners reach along the normal.
        const float centre = glm::dot(normal, box.center) + plane.w;
        const float reach = glm::dot(glm::abs(normal), box.extents);
        if (centre + reach < 0.f) return Side::Outside;
        if (centre - reach < 0.f) side = Side::Straddling;
    }
    return side;
}

Bounds TransformBounds(const Bounds& local, const Matrix4& model) {
    const glm::mat3 linear(model);
    Vector3 extents(0.f);
    for (int column = 0; column < 3; ++column) extents += glm::abs(linear[column]) * local.extents[column];
    return {Vector3(model * Vector4(local.center, 1.f)), extents};
}

}  // namespace engine::display
