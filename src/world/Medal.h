#pragma once
// A medal pickup (the home medal and the map medal). Declared with the operation the orchestrator calls; the
// pickup's appearance and its collection come with the medals.

#include "engine/core/Component.h"

class Medal : public engine::Component {
public:
    // Makes the medal appear in the world.
    void Spawn() {}
};
