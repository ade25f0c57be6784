#pragma once
// A light streak that sweeps across a button: from anchored x -220 to `endX`, linearly, over and over.

#include "engine/core/Component.h"
#include "engine/scene/Binding.h"

class ButtonShine : public engine::Component {
public:
    static constexpr float startX = -220.f;
    static constexpr float defaultDuration = 1.3f;

    float endX = 0.f;
    float dur = defaultDuration;

    static void DescribeFields(engine::FieldBinder<ButtonShine>& b) {
        b("endX", &ButtonShine::endX)("dur", &ButtonShine::dur);
    }

    void Start() override;
};
