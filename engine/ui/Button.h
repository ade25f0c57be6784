#pragma once
// A push button: a click (a press and release over it, or the driver's `press`) calls onClick while the button
// is interactable.

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Button : public Selectable {
public:
    UiEvent<> onClick;

    void OnPointerClick(const PointerEventData&) override;
};

}  // namespace engine
