#pragma once
// An on-screen arrow toward a world object. Declared with what the orchestrator sets; the arrow's placement on
// the screen comes with the world markers.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

class ObjectiveMarker : public engine::Component {
public:
    // The object the arrow points at.
    engine::Ref<engine::GameObject> objectiveObject;
};
