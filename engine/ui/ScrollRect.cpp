#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"

namespace engine {

namespace {
float MinOf(const Rect& r, int axis) { return axis == 0 ? r.x : r.y; }
float SizeOf(const Rect& r, int axis) { return axis == 0 ? r.width : r.height; }
}  // namespace

bool ScrollRect::viewRect(Rect& out) const {
    if (!content) return false;
    if (viewport) {
        out = viewport->rect();
        return true;
    }
    auto own = GetComponent<RectTransform>();
    if (!own) return false;
    out = own->rect();
    return true;
}

Vector2 ScrollRect::normalizedPosition() const {
    Rect view;
    if (!viewRect(view)) return Vector2(0.f);
    const Rect c = content->rect();
    Vector2 out(0.f);
    for (int axis = 0; axis < 2; ++axis) {
        const float spare = SizeOf(c, axis) - SizeOf(view, axis);
        const float shift = MinOf(view, axis) - MinOf(c, axis);
        out[axis] = spare > 0.f ? shift / spare : (shift > 0.f ? 1.f : 0.f);
    }
    return out;
}

void ScrollRect::setAxis(int axis, float t) {
    Rect view;
    if (std::isnan(t) || !viewRect(view)) return;
    const Rect c = content->rect();
    const float spare = SizeOf(c, axis) - SizeOf(view, axis);
    if (!(spare > 0.f)) return;
    const float wantMin = MinOf(view, axis) - spare * t;
    const float move = wantMin - MinOf(c, axis);
    if (move == 0.f) return;
    content->anchoredPosition[axis] += move;
    onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::setNormalizedPosition(Vector2 position) {
    setAxis(0, position.x);
    setAxis(1, position.y);
}

void ScrollRect::Drag(Vector2 delta) {
    Rect view;
    if (!viewRect(view)) return;
    const Rect c = content->rect();
    Vector2 move(0.f);
    const bool enabledAxis[2] = {horizontal, vertical};
    for (int axis = 0; axis < 2; ++axis) {
        const float spare = SizeOf(c, axis) - SizeOf(view, axis);
        if (!enabledAxis[axis] || !(spare > 0.f) || !std::isfinite(delta[axis])) continue;
        // The content's lower edge may go from the viewport's lower edge down to `spare` below it.
        const float lo = MinOf(view, axis) - spare, hi = MinOf(view, axis);
        move[axis] = std::clamp(MinOf(c, axis) + delta[axis], lo, hi) - MinOf(c, axis);
    }
    if (move == Vector2(0.f)) return;
    content->anchoredPosition += move;
    onValueChanged.Invoke(normalizedPosition());
}

}  // namespace engine
