#pragma once
// Grass extrusion: the patch of grass ground a section of the world is made of. Without a display it only
// carries the size of its source mesh, which the ground streamer reads to lay sections edge to edge.

#include "engine/core/Component.h"
#include "engine/scene/Binding.h"

namespace engine {

class GrassExtrusion : public Component {
public:
    // Size of the source mesh's bounds in local units: x along the local x axis, y along the local z axis.
    // The world footprint is this times the transform's local scale (x and z).
    Vector2 size{1.f, 1.f};

    static void DescribeFields(FieldBinder<GrassExtrusion>& b) { b("size", &GrassExtrusion::size); }
};

}  // namespace engine
