#include "engine/ui/UiEventSystem.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "engine/core/Transform.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

namespace engine {

namespace {

struct Walk {
    bool underCanvas = false;
    int sortingOrder = 0;
    bool blocks = true;
};

struct Best {
    Graphic* graphic = nullptr;
    int sortingOrder = 0;
};

// Depth first over the active hierarchy; `order` counts objects visited, so later means drawn later.
void Visit(const GameObject& object, Walk walk, Vector2 point, Best& best) {
    if (!object.activeInHierarchy() || object.isDestroyed()) return;
    for (const auto& canvas : object.GetComponents<Canvas>())
        if (canvas->enabled()) {
            walk.underCanvas = true;
            walk.sortingOrder = canvas->sortingOrder;
        }
    CanvasGroupState own;
    const bool withParents = CanvasGroup::Fold(object, own);
    walk.blocks = own.blocksRaycasts && (walk.blocks || !withParents);
    if (walk.underCanvas && walk.blocks) {
        if (auto rt = object.GetComponent<RectTransform>(); rt && rt->enabled()) {
            for (const auto& g : object.GetComponents<Graphic>()) {
                if (!g->enabled() || !g->raycastTarget) continue;
                if (!rt->rect().Contains(point)) break;
                // Later in hierarchy order wins a tie, so >=.
                if (!best.graphic || walk.sortingOrder >= best.sortingOrder) best = {g.get(), walk.sortingOrder};
                break;
            }
        }
    }
    for (const Transform* child : object.transform().children()) Visit(child->gameObject(), walk, point, best);
}

bool IsTarget(const GameObject& object) {
    for (auto& c : object.components())
        if (!c->isDestroyed() && dynamic_cast<const PointerEventTarget*>(c.get())) return true;
    return false;
}

// Calls `step` on every active, enabled component of the object (a snapshot: steps may add or remove some).
void Send(GameObject& object, const std::function<void(Component&)>& step) {
    std::vector<Ref<Component>> targets;
    for (auto& c : object.components()) targets.emplace_back(c.get());
    for (auto& c : targets)
        if (c && c->awoken() && c->isActiveAndEnabled()) step(*c);
}

PointerEventData At(Vector2 position) {
    PointerEventData data;
    data.position = position;
    return data;
}

}  // namespace

Graphic* UiEventSystem::Raycast(Vector2 screenPoint) const {
    Best best;
    for (const auto& root : engine_->RootObjects()) Visit(*root, Walk{}, screenPoint, best);
    return best.graphic;
}

GameObject& UiEventSystem::EventTarget(GameObject& hit) {
    for (Transform* t = &hit.transform(); t; t = t->parent())
        if (IsTarget(t->gameObject())) return t->gameObject();
    return hit;
}

bool UiEventSystem::IsPointerOverUi() const {
    const Input& in = engine_->input();
    if (!in.pointerHeld() && !in.pointerPressedThisFrame() && !in.pointerReleasedThisFrame()) return false;
    return Raycast(in.pointerPosition()) != nullptr;
}

void UiEventSystem::Track(RectTransform& rect) {
    rects_.emplace_back(&rect);
    orderStamp_.reset();
}

void UiEventSystem::order() {
    std::erase_if(rects_, [](const Ref<RectTransform>& r) { return !r; });
    order_.clear();
    for (std::size_t i = 0; i < rects_.size(); ++i) {
        RectTransform& r = *rects_[i];
        std::size_t depth = 0;
        for (const Transform* t = r.transform().parent(); t; t = t->parent()) ++depth;
        order_.push_back({rects_[i], Ref<RectTransform>(r.parentRectTransform()), r.isRootCanvasRect(), depth, i});
    }
    // Parents first, so that each written world position stays put.
    std::sort(order_.begin(), order_.end(), [](const Laid& a, const Laid& b) {
        return a.depth != b.depth ? a.depth < b.depth : a.index < b.index;
    });
    orderStamp_ = currentStamp();
}

UiEventSystem::OrderStamp UiEventSystem::currentStamp() const {
    return {engine_->hierarchyStamp(), engine_->kindStamp(ComponentKind::RectTransform | ComponentKind::Canvas)};
}

void UiEventSystem::SyncLayout() {
    engine_->system<GridLayoutSystem>().RefreshAll();  // layout containers place their children first
    if (orderStamp_ != currentStamp()) order();
    const ScreenSystem& screen = engine_->system<ScreenSystem>();
    const Rect whole{0.f, 0.f, static_cast<float>(screen.width()), static_cast<float>(screen.height())};
    ++pass_;
    for (const Laid& laid : order_) {
        RectTransform* r = laid.rect.get();
        if (!r) continue;
        Rect parent = whole;
        if (RectTransform* p = laid.parent.get(); p && !laid.rootCanvas)
            parent = p->laidOutPass_ == pass_ ? p->laidOut_ : p->rect();
        r->laidOut_ = r->SyncTransform(parent, laid.rootCanvas);
        r->laidOutPass_ = pass_;
    }
}

void UiEventSystem::begin(Vector2 at) {
    Graphic* hit = Raycast(at);
    if (!hit) return;
    GameObject& target = EventTarget(hit->gameObject());
    press_ = Press{Ref<GameObject>(&target), Ref<ScrollRect>(hit->gameObject().GetComponentInParent<ScrollRect>()), at,
                   at, false};
    Send(target, [&](Component& c) { c.OnPointerDown(At(at)); });
}

void UiEventSystem::move(Vector2 at) {
    if (!press_ || at == press_->last) return;
    const Vector2 delta = at - press_->last;
    press_->last = at;
    if (GameObject* target = press_->target.get())
        Send(*target, [&](Component& c) {
            if (auto* t = dynamic_cast<PointerEventTarget*>(&c)) t->OnPointerDrag(At(at));
        });
    if (ScrollRect* scroll = press_->scroll.get(); scroll && scroll->isActiveAndEnabled()) {
        scroll->Drag(delta);
        if (glm::length(at - press_->start) > dragThreshold) press_->scrolled = true;
    }
}

void UiEventSystem::end(Vector2 at) {
    if (!press_) return;
    Press done = *press_;
    press_.reset();
    GameObject* target = done.target.get();
    if (!target) return;
    Send(*target, [&](Component& c) { c.OnPointerUp(At(at)); });
    if (done.scrolled || !done.target) return;
    Graphic* hit = Raycast(at);
    if (hit && &EventTarget(hit->gameObject()) == target)
        Send(*target, [&](Component& c) { c.OnPointerClick(At(at)); });
}

void UiEventSystem::ProcessInput() {
    SyncLayout();
    const Input& in = engine_->input();
    const Vector2 at = in.pointerPosition();
    if (in.pointerPressedThisFrame()) {
        press_.reset();  // a press without its release (should not happen) ends without a click
        begin(at);
    }
    if (in.pointerHeld())
        move(at);
    else if (in.pointerReleasedThisFrame() || press_)
        end(at);
}

}  // namespace engine
