#pragma once
// Pointer dispatch to the interface, and the layout-to-Transform mirroring of rect transforms.
//
// Hit testing: a widget takes a press at a screen point when it is an Image or Text with raycastTarget on, enabled
// on an active object below an enabled Canvas, has a RectTransform whose rect holds the point, and every canvas
// group above it blocks raycasts (a group with blocksRaycasts off lets presses through to what lies below;
// interactable is not part of hit testing, only of whether selectables react). The topmost such widget wins:
// the highest sortingOrder of its nearest canvas, then the one later in hierarchy order (depth first, children in
// sibling order, root objects in creation order: the last drawn is on top).
//
// Event target (bubbling): the first object from the hit widget's object up its parents that carries a
// PointerEventTarget component (Button, Toggle, Slider); none up the chain: the hit object itself. Every active,
// enabled component of the target gets the events:
//   - press: OnPointerDown;
//   - while held and the pointer moves: OnPointerDrag on its PointerEventTarget components, and the nearest
//     ScrollRect from the hit object up gets Drag(delta);
//   - release: OnPointerUp, then OnPointerClick when the release is over the same target, unless a scroll view
//     took a drag of more than dragThreshold pixels.
// A press and its release may fall in one frame. Runs in the input step of the frame.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/input/Input.h"

namespace engine {

class RectTransform;
class Graphic;
class ScrollRect;

class UiEventSystem : public EngineSystem {
public:
    explicit UiEventSystem(Engine& engine) : engine_(&engine) {}

    float dragThreshold = 10.f;  // pixels

    // The topmost input-taking widget at a screen point (its graphic); null when none.
    Graphic* Raycast(Vector2 screenPoint) const;
    // The object a press on `hit` is sent to.
    static GameObject& EventTarget(GameObject& hit);
    // Whether the pointer is down (or went down or up this frame) over an input-taking widget, at its current
    // position. Touch controls that sit under the interface use it to ignore presses meant for a widget.
    bool IsPointerOverUi() const;
    // The target of the press in progress, if any.
    GameObject* pressTarget() const { return press_ ? press_->target.get() : nullptr; }

    // Rect transforms register when they wake; the system mirrors their layout into their Transforms, in one pass
    // from the roots down (each rect laid out in its parent's, as the pass left it). The order, the parents and
    // which rects are root canvases are kept between passes while no parent changes and no rect transform or
    // canvas is added or gone (the engine's hierarchy and kind stamps).
    void Track(RectTransform& rect);
    void SyncLayout();

    void ProcessInput() override;
    void Render() override { SyncLayout(); }

private:
    struct Press {
        Ref<GameObject> target;
        Ref<ScrollRect> scroll;
        Vector2 start{0.f};
        Vector2 last{0.f};
        bool scrolled = false;
    };
    void begin(Vector2 at);
    void move(Vector2 at);
    void end(Vector2 at);

    struct Laid {
        Ref<RectTransform> rect;
        Ref<RectTransform> parent;  // the parent object's, if any
        bool rootCanvas = false;
        std::size_t depth = 0;
        std::size_t index = 0;  // in rects_: keeps the tracking order among equal depths
    };
    void order();

    Engine* engine_;
    std::vector<Ref<RectTransform>> rects_;
    std::vector<Laid> order_;
    struct OrderStamp {
        std::uint64_t hierarchy = 0;
        std::uint64_t kinds = 0;  // of rect transforms and canvases
        bool operator==(const OrderStamp&) const = default;
    };
    OrderStamp currentStamp() const;
    std::optional<OrderStamp> orderStamp_;  // the stamps order_ was made at; none: make it again
    std::uint64_t pass_ = 0;
    std::optional<Press> press_;
};

}  // namespace engine
