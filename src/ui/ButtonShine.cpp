#include "ui/ButtonShine.h"

#include "engine/packages/Tween.h"
#include "engine/ui/RectTransform.h"

void ButtonShine::Start() {
    auto rect = gameObject().GetComponent<engine::RectTransform>();
    if (!rect) return;
    rect->anchoredPosition = {startX, 0.f};
    const engine::Ref<engine::RectTransform> r = rect;
    engine::tween::To<float>([r] { return r ? r->anchoredPosition.x : 0.f; },
                             [r](float x) { if (r) r->anchoredPosition.x = x; }, endX, dur)
        .SetEase(engine::Ease::Linear)
        .SetLoops(-1, engine::LoopType::Restart)
        .SetTarget(engine::Ref<engine::Object>(r));
}
