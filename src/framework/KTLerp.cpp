#include "framework/KTLerp.h"

engine::Vector3 KTLerp::EaseInQuad(const engine::Vector3& a, const engine::Vector3& b, float t, float d) {
    if (!(d > 0.f)) return b;
    const engine::Vector3 c = b - a;
    const float u = t / d;
    return a + c * u * u;
}

engine::Vector3 KTLerp::EaseOutQuad(const engine::Vector3& a, const engine::Vector3& b, float t, float d) {
    if (!(d > 0.f)) return b;
    const engine::Vector3 c = b - a;
    const float u = t / d;
    return a - c * u * (u - 2.f);
}

engine::Vector3 KTLerp::EaseInOut(const engine::Vector3& a, const engine::Vector3& b, float t, float d) {
    if (!(d > 0.f)) return b;
    const engine::Vector3 half = (b - a) / 2.f;
    const float v = t / (d / 2.f);
    if (v < 1.f) return a + half * v * v;
    const float w = v - 1.f;
    return a - half * (w * (w - 2.f) - 1.f);
}
