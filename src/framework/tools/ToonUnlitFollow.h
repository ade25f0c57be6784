#pragma once
// Feeds a toon material the direction toward a light target: every frame, when `lightTarget` is set, the
// normalised direction from this object to the target (the zero vector when they are closer than 0.00001) is
// written as (x, y, z, 0) into the material's vector property "_LightDir". The material is the shared one of
// the object's mesh renderer, or of its skinned mesh renderer when it has none, found on first use and kept;
// every object that shares it sees the change.

#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/scene/Binding.h"

class ToonUnlitFollow : public engine::Component {
public:
    static constexpr std::string_view lightDirectionProperty = "_LightDir";
    static constexpr float minimumLightDistance = 0.00001f;

    engine::Ref<engine::Transform> lightTarget;

    static void DescribeFields(engine::FieldBinder<ToonUnlitFollow>& b) {
        b("lightTarget", &ToonUnlitFollow::lightTarget);
    }

    void Update() override;

    static engine::Vector4 LightDirection(const engine::Vector3& from, const engine::Vector3& to);

private:
    // Null while the object has no renderer with a material.
    engine::Material* LightMaterial();
    engine::MaterialRef material_;
};
