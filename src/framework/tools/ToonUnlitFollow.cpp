#include "framework/tools/ToonUnlitFollow.h"

engine::Vector4 ToonUnlitFollow::LightDirection(const engine::Vector3& from, const engine::Vector3& to) {
    const engine::Vector3 delta = to - from;
    const float distance = engine::math::Magnitude(delta);
    if (!(distance >= minimumLightDistance)) return engine::Vector4(0.f);
    const engine::Vector3 d = delta / distance;
    return {d.x, d.y, d.z, 0.f};
}

void ToonUnlitFollow::Update() {
    if (!lightTarget) return;
    lightDirection = LightDirection(transform().position(), lightTarget->position());
}
