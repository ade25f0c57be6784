#pragma once
// Base of the widgets that react to the pointer (buttons, toggles, sliders).
//
// PointerEventTarget marks a component that takes pointer events: the UI event system sends a press to the
// first object, from the hit widget up its parents, that carries one (see UiEventSystem). A Selectable reacts only
// while IsInteractable(): its own switch, active and enabled, and every canvas group above allowing it.

#include "engine/core/Component.h"
#include "engine/input/Input.h"
#include "engine/scene/Binding.h"

namespace engine {

class PointerEventTarget {
public:
    virtual ~PointerEventTarget() = default;
    // While the pointer that pressed this target moves (after the press, before the release).
    virtual void OnPointerDrag(const PointerEventData&) {}
};

class Selectable : public Component, public PointerEventTarget {
public:
    bool interactable = true;

    static void DescribeFields(FieldBinder<Selectable>& b) { b("interactable", &Selectable::interactable); }

    bool IsInteractable() const;
};

}  // namespace engine
