#include "framework/tools/ToonUnlitFollow.h"

#include "engine/render/Renderer.h"

engine::Vector4 ToonUnlitFollow::LightDirection(const engine::Vector3& from, const engine::Vector3& to) {
    const engine::Vector3 delta = to - from;
    const float distance = engine::math::Magnitude(delta);
    if (!(distance >= minimumLightDistance)) return engine::Vector4(0.f);
    const engine::Vector3 d = delta / distance;
    return {d.x, d.y, d.z, 0.f};
}

engine::Material* ToonUnlitFollow::LightMaterial() {
    if (!material_)
        if (auto mesh = GetComponent<engine::MeshRenderer>()) material_ = mesh->sharedMaterial();
    if (!material_)
        if (auto skinned = GetComponent<engine::SkinnedMeshRenderer>()) material_ = skinned->sharedMaterial();
    return material_.get();
}

void ToonUnlitFollow::Update() {
    if (!lightTarget) return;
    if (engine::Material* m = LightMaterial())
        m->SetVector(lightDirectionProperty, LightDirection(transform().position(), lightTarget->position()));
}
