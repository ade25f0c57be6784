#pragma once
// One ground section of the streamer: a patch of grass ground whose width is the streamer's cell size.

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/packages/GrassExtrusion.h"
#include "engine/scene/Binding.h"

class EnvironmentSection : public engine::Component {
public:
    engine::Ref<engine::GrassExtrusion> meshExtrusion;

    static void DescribeFields(engine::FieldBinder<EnvironmentSection>& b) {
        b("meshExtrusion", &EnvironmentSection::meshExtrusion);
    }

    // The grass's source width along x times its local scale x; 0 without the grass.
    float GetSize() const {
        return meshExtrusion ? meshExtrusion->size.x * meshExtrusion->transform().localScale().x : 0.f;
    }
};
