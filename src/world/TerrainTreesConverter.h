#pragma once
// Turns the trees painted on the terrain of its object into plain scene objects when the scene starts: one
// copy of the prototype's template per painted tree, standing where the tree stands (no rotation or scale of
// the painted tree), as a child of the terrain. The template's own object keeps its components (its collider
// makes the tree an obstacle for movement and rays); its active children, the visible parts, are removed.

#include <vector>

#include "engine/core/Component.h"
#include "engine/scene/Binding.h"

class TerrainTreesConverter : public engine::Component {
public:
    // One template per tree prototype of the terrain, in the terrain's prototype order.
    std::vector<engine::TemplateRef> TreePrototypes;

    static void DescribeFields(engine::FieldBinder<TerrainTreesConverter>& b) {
        b("TreePrototypes", &TerrainTreesConverter::TreePrototypes);
    }

    void Start() override { CreateDummyTreeColliders(); }
    void CreateDummyTreeColliders();
};
