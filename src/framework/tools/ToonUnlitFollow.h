#pragma once
// Feeds a toon material the direction toward a light target: every frame, when `lightTarget` is set, the
// normalised direction from this object to the target (the zero vector when they are closer than 0.00001) as
// (x, y, z, 0), for the material's vector property "_LightDir".

#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/scene/Binding.h"

class ToonUnlitFollow : public engine::Component {
public:
    static constexpr std::string_view lightDirectionProperty = "_LightDir";
    static constexpr float minimumLightDistance = 0.00001f;

    engine::Ref<engine::Transform> lightTarget;
    // The value written last (what the material's "_LightDir" holds).
    engine::Vector4 lightDirection{0.f};

    static void DescribeFields(engine::FieldBinder<ToonUnlitFollow>& b) {
        b("lightTarget", &ToonUnlitFollow::lightTarget);
    }

    void Update() override;

    static engine::Vector4 LightDirection(const engine::Vector3& from, const engine::Vector3& to);
};
