#pragma once
// A half-line from an origin along a direction (unit length when made by the engine).

#include "engine/core/Math.h"

namespace engine {

struct Ray {
    Vector3 origin{0.f};
    Vector3 direction{0.f, 0.f, 1.f};
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
