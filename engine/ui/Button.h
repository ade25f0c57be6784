#pragma once
// A push button: a click (a press and release over it, or the driver's `press`) calls the scene's listeners
// ("onClick" in scene data) and then those added by code, while the button is interactable.

#include <vector>

#include "engine/scene/PersistentCall.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Button : public Selectable {
public:
    UiEvent<> onClick;
    std::vector<PersistentCall> onClickCalls;

    static void DescribeFields(FieldBinder<Button>& b) {
        b.Base<Selectable>();
        b("onClick", &Button::onClickCalls);
    }

    void OnPointerClick(const PointerEventData&) override;
};

}  // namespace engine
