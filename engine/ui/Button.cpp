#include "engine/ui/Button.h"

namespace engine {

void Button::OnPointerClick(const PointerEventData&) {
    if (!IsInteractable()) return;
    // A copy: a listener may change the list (a destroyed button itself lives on to the end of the frame).
    const auto calls = onClickCalls;
    for (const PersistentCall& call : calls) call.Invoke(gameObject());
    onClick.Invoke();
}

}  // namespace engine
