#pragma once
// The level tag shown above an animal. Only the operation the animals call is declared so far; the tag's look,
// its fades and its placement on the screen come with the world markers.

#include "engine/core/Component.h"

class AnimalLevelTag : public engine::Component {
public:
    // Fades the tag in (true) or out (false).
    void ToggleAnimalLevelTag(bool on) { shown = on; }

    // The last state asked for (the fade itself is not built yet).
    bool shown = true;
};
