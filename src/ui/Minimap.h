#pragma once
// The minimap, a scene singleton. Declared with what the pack calls; the map itself comes with the interface.

#include "framework/SingletonMB.h"

class Minimap : public OstrelPackages::Tech::SingletonMB<Minimap> {
public:
    void Enable() { enabledByGame = true; }
    void Disable() { enabledByGame = false; }

    // The last switch asked for (the map's display is not built yet).
    bool enabledByGame = true;
};
