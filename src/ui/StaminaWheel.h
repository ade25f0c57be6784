#pragma once
// The leader's stamina wheel. Declared with what the pack reads and calls; the draining, refilling and the
// wheel's fades come with the interface.

#include <functional>

#include "engine/core/Component.h"

class StaminaWheel : public engine::Component {
public:
    float currentStamina = 0.f;

    // Fades the wheel in or out; `onDone` runs when the fade has ended.
    void ToggleStaminaWheel(bool on, std::function<void()> onDone = {}) {
        (void)on;
        (void)onDone;
    }
    // Fades the wheel out and refills the stamina.
    void FadeAndReset() {}
};
