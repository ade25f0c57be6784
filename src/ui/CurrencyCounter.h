#pragma once
// The meat counter of the heads-up display. Declared with what the pack calls; the counter itself comes with
// the interface.

#include "engine/core/Component.h"

class CurrencyCounter : public engine::Component {
public:
    // Prepares the counter for the scene (the counter itself comes with the interface).
    void Setup() {}
    // Fades the counter in (true) or out (false).
    void Toggle(bool on) { shown = on; }
    // Shows the stored meat balance, with a counting effect when asked.
    void UpdateCurrencyText(bool animate) { (void)animate; }

    // The last state asked for (the fade itself is not built yet).
    bool shown = false;
};
