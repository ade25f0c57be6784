#pragma once
// A scroll view: moves its content rect inside a viewport (the viewport rect, or the scroll rect's own).
//
// normalizedPosition is (0, 0) with the content's lower-left corner on the viewport's and (1, 1) with its
// upper-right corner on the viewport's; on an axis where the content is not larger than the viewport it reads 1
// when the content sits left of / below the viewport's edge, else 0, and setting it does nothing. A drag that
// starts over the scroll view (see UiEventSystem) moves the content on the enabled axes, kept within those
// bounds (no elasticity or inertia). onValueChanged(normalizedPosition) fires when the content moves.

#include "engine/core/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class ScrollRect : public Component {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // none: this object's own rect
    bool horizontal = true;
    bool vertical = true;
    UiEvent<Vector2> onValueChanged;

    static void DescribeFields(FieldBinder<ScrollRect>& b) {
        b("content", &ScrollRect::content)("viewport", &ScrollRect::viewport)(
            "horizontal", &ScrollRect::horizontal)("vertical", &ScrollRect::vertical);
    }

    Vector2 normalizedPosition() const;
    void setNormalizedPosition(Vector2 position);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void setHorizontalNormalizedPosition(float x) { setAxis(0, x); }
    void setVerticalNormalizedPosition(float y) { setAxis(1, y); }

    // Moves the content by a pointer movement in pixels, on the enabled axes, within the bounds.
    void Drag(Vector2 delta);

private:
    bool viewRect(Rect& out) const;
    void setAxis(int axis, float t);
};

}  // namespace engine
