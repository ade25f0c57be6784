#pragma once
// Marks an element below a SafeArea that must still cover the whole screen (a background, a dimmer). It is
// expected to be a direct child of the fitted rectangle, stretched over it like the full-screen reference.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Corvello {

class SafeAreaIgnorer : public engine::Component {
public:
    // Takes the reference copy's four edge offsets: left = offsetMin.x, right = -offsetMax.x, bottom =
    // offsetMin.y, top = -offsetMax.y. The anchors are left as they are.
    void UpdateRectTransform(engine::Vector2 offsetMin, engine::Vector2 offsetMax);
};

}  // namespace Corvello
