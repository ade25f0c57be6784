#include "engine/ui/RectTransform.h"

#include "engine/core/Transform.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiEventSystem.h"

namespace engine {

void RectTransform::setOffsetMin(Vector2 value) {
    const Vector2 shift = value - offsetMin();
    sizeDelta -= shift;
    anchoredPosition += shift * (Vector2(1.f) - pivot);
}

void RectTransform::setOffsetMax(Vector2 value) {
    const Vector2 shift = value - offsetMax();
    sizeDelta += shift;
    anchoredPosition += shift * pivot;
}

RectTransform* RectTransform::parentRectTransform() const {
    const Transform* parent = transform().parent();
    return parent ? parent->gameObject().GetComponent<RectTransform>().get() : nullptr;
}

Rect RectTransform::parentRect() const {
    const ScreenSystem& screen = gameObject().engine().system<ScreenSystem>();
    const Rect whole{0.f, 0.f, static_cast<float>(screen.width()), static_cast<float>(screen.height())};
    if (auto canvas = gameObject().GetComponent<Canvas>(); canvas && canvas->isRootCanvas()) return whole;
    // Depth is bounded by the hierarchy, which has no cycles.
    if (RectTransform* parent = parentRectTransform()) return parent->rect();
    return whole;
}

Rect RectTransform::rect() const {
    const Rect p = parentRect();
    if (auto canvas = gameObject().GetComponent<Canvas>(); canvas && canvas->isRootCanvas()) return p;
    const Vector2 lo = p.position() + anchorMin * p.size();
    const Vector2 hi = p.position() + anchorMax * p.size();
    const Vector2 size = (hi - lo) + sizeDelta;
    const Vector2 pivotAt = lo + (hi - lo) * pivot + anchoredPosition;
    const Vector2 corner = pivotAt - size * pivot;
    return {corner.x, corner.y, size.x, size.y};
}

Vector2 RectTransform::pivotPixel() const {
    const Rect r = rect();
    return r.position() + r.size() * pivot;
}

void RectTransform::SyncTransform() {
    Transform& t = transform();
    if (writtenLocal_ && t.localPosition() != *writtenLocal_) {
        const Vector3 placed = t.position();
        anchoredPosition += Vector2(placed.x, placed.y) - pivotPixel();
    }
    const Vector2 p = pivotPixel();
    t.setPosition({p.x, p.y, 0.f});
    writtenLocal_ = t.localPosition();
}

void RectTransform::Awake() {
    gameObject().engine().system<UiEventSystem>().Track(*this);
    SyncTransform();
}

}  // namespace engine
