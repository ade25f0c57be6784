#pragma once
// A scene maker's marker: in an editor's scene view it draws a solid sphere at the object's position plus an
// offset. Without an editor nothing is drawn; the component carries its scene data and says where the sphere
// would be.

#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/scene/Binding.h"

class GizmoDrawer : public engine::Component {
public:
    struct Sphere {
        engine::Vector3 center{0.f};
        float radius = 0;
        engine::Vector4 color{1.f};
    };

    bool drawGizmo = true;
    float sphereRadius = 0;
    engine::Vector3 sphereOffset{0.f};
    engine::Vector4 sphereColor{1.f};  // RGBA
    std::string textString;
    engine::Vector3 textOffset{0.f};
    std::string textGuiStyle;  // the name of a text style; the text is never drawn

    static void DescribeFields(engine::FieldBinder<GizmoDrawer>& b) {
        b("drawGizmo", &GizmoDrawer::drawGizmo)("sphereRadius", &GizmoDrawer::sphereRadius);
        b("sphereOffset", &GizmoDrawer::sphereOffset)("sphereColor", &GizmoDrawer::sphereColor);
        b("textString", &GizmoDrawer::textString)("textOffset", &GizmoDrawer::textOffset);
        b("textGuiStyle", &GizmoDrawer::textGuiStyle);
    }

    // The sphere an editor would draw; none while drawGizmo is off.
    std::optional<Sphere> GizmoSphere() const {
        if (!drawGizmo) return std::nullopt;
        return Sphere{transform().position() + sphereOffset, sphereRadius, sphereColor};
    }
};
