#pragma once
// Base of the drawn widgets (images and texts): a colour and whether the widget takes pointer input.

#include "engine/core/Component.h"
#include "engine/scene/Binding.h"

namespace engine {

class Graphic : public Component {
public:
    using KindOwner = Graphic;
    static constexpr ComponentKinds kKind = ComponentKind::Graphic;
    Graphic() { AddKind(kKind); }
    Vector4 color{1.f};  // r, g, b, a
    bool raycastTarget = true;

    static void DescribeFields(FieldBinder<Graphic>& b) {
        b("color", &Graphic::color)("raycastTarget", &Graphic::raycastTarget);
    }

    float alpha() const { return color.w; }
    void setAlpha(float a) { color.w = a; }
};

}  // namespace engine
