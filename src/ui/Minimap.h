#pragma once
// The minimap, a scene singleton. Declared with what the pack calls; the map itself comes with the interface.

#include "engine/core/Transform.h"
#include "framework/SingletonMB.h"

class Minimap : public OstrelPackages::Tech::SingletonMB<Minimap> {
public:
    void Enable() { enabledByGame = true; }
    void Disable() { enabledByGame = false; }

    // Points the map's goal at `destination`.
    void SetDestination(engine::Transform& destination) { this->destination = engine::Ref<engine::Transform>(&destination); }

    // No goal.
    void DisableDestination() { destination = {}; }

    // The last goal asked for.
    engine::Ref<engine::Transform> destination;
    // The last switch asked for (the map's display is not built yet).
    bool enabledByGame = true;
};
