#pragma once
// The cards screen. Declared with the operation the orchestrator calls; the screen comes with the interface.

#include "engine/core/Component.h"

class CardsMenu : public engine::Component {
public:
    // Opens the screen.
    void Activate() {}
};
