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

bool RectTransform::isRootCanvasRect() const {
    auto canvas = gameObject().GetComponent<Canvas>();
    return canvas && canvas->isRootCanvas();
}

Rect RectTransform::parentRect() const {
    const ScreenSystem& screen = gameObject().engine().system<ScreenSystem>();
    const Rect whole{0.f, 0.f, static_cast<float>(screen.width()), static_cast<float>(screen.height())};
    if (isRootCanvasRect()) return whole;
    // Depth is bounded by the hierarchy, which has no cycles.
    if (RectTransform* parent = parentRectTransform()) return parent->rect();
    return whole;
}

Rect RectTransform::RectIn(const Rect& p, bool rootCanvas) const {
    if (rootCanvas) return p;
    const Vector2 lo = p.position() + anchorMin * p.size();
    const Vector2 hi = p.position() + anchorMax * p.size();
    const Vector2 size = (hi - lo) + sizeDelta;
    const Vector2 pivotAt = lo + (hi - lo) * pivot + anchoredPosition;
    const Vector2 corner = pivotAt - size * pivot;
    return {corner.x, corner.y, size.x, size.y};
}

Rect RectTransform::rect() const { return RectIn(parentRect(), isRootCanvasRect()); }

Vector2 RectTransform::pivotPixel() const {
    const Rect r = rect();
    return r.position() + r.size() * pivot;
}

void RectTransform::SyncTransform() { SyncTransform(parentRect(), isRootCanvasRect()); }

Rect RectTransform::SyncTransform(const Rect& parent, bool rootCanvas) {
    Transform& t = transform();
    auto pivotIn = [&](const Rect& r) { return r.position() + r.size() * pivot; };
    if (writtenLocal_ && t.localPosition() != *writtenLocal_) {
        const Vector3 placed = t.position();
        anchoredPosition += Vector2(placed.x, placed.y) - pivotIn(RectIn(parent, rootCanvas));
    }
    const Rect laid = RectIn(parent, rootCanvas);
    const Vector2 p = pivotIn(laid);
    // What setPosition would store; an unchanged position marks nothing as moved.
    const Vector3 world{p.x, p.y, 0.f};
    const Vector3 local = t.parent() ? t.parent()->InverseTransformPoint(world) : world;
    if (local != t.localPosition()) t.setLocalPosition(local);
    writtenLocal_ = t.localPosition();
    return laid;
}

void RectTransform::Awake() {
    gameObject().engine().system<UiEventSystem>().Track(*this);
    SyncTransform();
}

}  // namespace engine
