#pragma once
// The layout rectangle of an interface widget, a second component beside the object's Transform.
//
// The rectangle is laid out inside the parent rectangle: the parent's RectTransform rect, or the screen when the
// parent has none or this object carries a root Canvas (a root canvas always covers the whole screen). With P the
// parent rectangle, the anchors are the points P.min + anchor × P.size; the rectangle's size is the distance
// between the anchors plus sizeDelta, and its pivot sits at the anchor point lerped by the pivot, plus
// anchoredPosition. offsetMin / offsetMax are the lower-left / upper-right corners relative to their anchors.
// Everything is in screen pixels, origin lower left; the Transform's rotation and scale do not enter the rect.
//
// Transform mirroring: the UI system writes the pivot's pixel position into the Transform's world position
// (x, y, 0) in the input step (before hit testing) and in the drawing step (after every update, tween and late
// update), parents before children, and once when the component wakes. When code or a tween moved the Transform
// since the last write (its local position differs from the one written), that move is taken over first:
// anchoredPosition shifts so that the pivot lands where the Transform was put. So both `anchoredPosition` and
// `tween::Move(transform)` move a widget; a parent's move alone never counts as a move of its children.

#include <cstdint>
#include <optional>

#include "engine/core/Component.h"
#include "engine/render/Rect.h"
#include "engine/scene/Binding.h"

namespace engine {

class RectTransform : public Component {
public:
    using KindOwner = RectTransform;
    static constexpr ComponentKinds kKind = ComponentKind::RectTransform;
    RectTransform() { AddKind(kKind); }
    Vector2 anchorMin{0.5f};
    Vector2 anchorMax{0.5f};
    Vector2 pivot{0.5f};
    Vector2 anchoredPosition{0.f};
    Vector2 sizeDelta{100.f, 100.f};

    static void DescribeFields(FieldBinder<RectTransform>& b) {
        b("anchorMin", &RectTransform::anchorMin)("anchorMax", &RectTransform::anchorMax)(
            "pivot", &RectTransform::pivot)("anchoredPosition", &RectTransform::anchoredPosition)(
            "sizeDelta", &RectTransform::sizeDelta);
    }

    // Corners relative to their anchors. Setting one keeps the other corner where it is.
    Vector2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
    Vector2 offsetMax() const { return anchoredPosition + sizeDelta * (Vector2(1.f) - pivot); }
    void setOffsetMin(Vector2 value);
    void setOffsetMax(Vector2 value);
    // Sets both anchors (a point anchor) or stretches between them.
    void setAnchors(Vector2 min, Vector2 max) {
        anchorMin = min;
        anchorMax = max;
    }

    // The rectangle in screen pixels (origin lower left).
    Rect rect() const;
    // The rectangle this one is laid out in.
    Rect parentRect() const;
    // The pivot's position in screen pixels.
    Vector2 pivotPixel() const;
    // The RectTransform of the parent object, if any.
    RectTransform* parentRectTransform() const;

    // Takes over a move of the Transform since the last write, then writes the pivot's pixel position into it.
    void SyncTransform();
    // The same inside a given parent rectangle (parentRect(), or the screen for a root canvas); returns the
    // rectangle as laid out after the write.
    Rect SyncTransform(const Rect& parent, bool rootCanvas);
    // The rectangle inside a given parent rectangle; a root canvas takes the parent's (the screen).
    Rect RectIn(const Rect& parent, bool rootCanvas) const;
    // Whether this object carries a root canvas (so that it covers the screen).
    bool isRootCanvasRect() const;

    void Awake() override;

private:
    friend class UiEventSystem;
    std::optional<Vector3> writtenLocal_;  // the Transform's local position right after the last write
    Rect laidOut_{};                       // the rect as the UI system's last layout pass left it
    std::uint64_t laidOutPass_ = 0;        // that pass
};

}  // namespace engine
