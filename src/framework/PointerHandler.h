#pragma once
// Forwards interface pointer events to callbacks, each when it is set. The engine delivers click, down, up and
// drag (presses on child widgets bubble up to it); enter and exit are steps of their own for an event source that
// reports them.

#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/input/Input.h"
#include "engine/scene/Binding.h"
#include "engine/ui/Selectable.h"

class PointerHandler : public engine::Component, public engine::PointerEventTarget {
public:
    using PointerFunction = std::function<void(const engine::PointerEventData& eventData)>;

    PointerFunction onPointerClickFunction;
    PointerFunction onPointerDownFunction;
    PointerFunction onPointerEnterFunction;
    PointerFunction onPointerExitFunction;
    PointerFunction onPointerUpFunction;
    PointerFunction onPointerDragFunction;
    std::vector<engine::Ref<engine::GameObject>> listenersList;

    static void DescribeFields(engine::FieldBinder<PointerHandler>& b) {
        b("listenersList", &PointerHandler::listenersList);
    }

    void OnPointerClick(const engine::PointerEventData& e) override { Call(onPointerClickFunction, e); }
    void OnPointerDown(const engine::PointerEventData& e) override { Call(onPointerDownFunction, e); }
    void OnPointerEnter(const engine::PointerEventData& e) { Call(onPointerEnterFunction, e); }
    void OnPointerExit(const engine::PointerEventData& e) { Call(onPointerExitFunction, e); }
    void OnPointerUp(const engine::PointerEventData& e) override { Call(onPointerUpFunction, e); }
    void OnDrag(const engine::PointerEventData& e) { Call(onPointerDragFunction, e); }
    void OnPointerDrag(const engine::PointerEventData& e) override { OnDrag(e); }

private:
    static void Call(const PointerFunction& f, const engine::PointerEventData& e) {
        if (f) f(e);
    }
};
