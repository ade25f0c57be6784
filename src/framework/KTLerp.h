#pragma once
// The three easing curves of the game's scripted movements, from a (t = 0) to b (t = d), where t is the time
// elapsed and d the duration; callers keep t within 0 to d. A duration that is not positive gives b.

#include "engine/core/Math.h"

class KTLerp {
public:
    static engine::Vector3 EaseInQuad(const engine::Vector3& a, const engine::Vector3& b, float t, float d);
    static engine::Vector3 EaseOutQuad(const engine::Vector3& a, const engine::Vector3& b, float t, float d);
    // Quadratic in for the first half of the duration, quadratic out for the second.
    static engine::Vector3 EaseInOut(const engine::Vector3& a, const engine::Vector3& b, float t, float d);
};
