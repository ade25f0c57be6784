#pragma once
// An on/off switch: a click flips it while interactable. onValueChanged(isOn) fires only on a real change.

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Toggle : public Selectable {
public:
    UiEvent<bool> onValueChanged;

    static void DescribeFields(FieldBinder<Toggle>& b) {
        b.Base<Selectable>();
        b("isOn", &Toggle::isOn_);
    }

    bool isOn() const { return isOn_; }
    void setIsOn(bool on);
    void SetIsOnWithoutNotify(bool on) { isOn_ = on; }

    void OnPointerClick(const PointerEventData&) override;

private:
    bool isOn_ = true;
};

}  // namespace engine
