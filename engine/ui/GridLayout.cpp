#include "engine/ui/GridLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

// The child's rect transform when it takes a cell.
RectTransform* Cell(const Transform& child) {
    const GameObject& object = child.gameObject();
    if (!object.activeSelf() || object.destroyRequested()) return nullptr;
    auto rect = object.GetComponent<RectTransform>();
    return rect ? rect.get() : nullptr;
}

}  // namespace

int GridLayout::ColumnsFor(float width) const {
    if (columns > 0) return static_cast<int>(std::min<std::uint32_t>(columns, 1u << 20));
    const float step = cellSize.x + spacing.x;
    const float room = width - padding.x - padding.y + spacing.x;
    if (!(step > 0.f) || !(room >= step)) return 1;
    return static_cast<int>(std::min(std::floor(room / step), float(1 << 20)));
}

float GridLayout::ContentHeight(int count, int columnCount) const {
    const int rows = count > 0 ? (count + columnCount - 1) / columnCount : 0;
    const float cells = rows > 0 ? rows * cellSize.y + (rows - 1) * spacing.y : 0.f;
    return padding.z + cells + padding.w;
}

GridLayout::Inputs GridLayout::current() const {
    Inputs in{cellSize, spacing, padding, columns, fitHeight, Vector2(0.f)};
    if (auto rect = GetComponent<RectTransform>()) in.size = rect->rect().size();
    return in;
}

bool GridLayout::childrenChanged() const {
    std::size_t i = 0;
    for (const Transform* child : transform().children()) {
        if (!Cell(*child)) continue;
        if (i >= placed_.size() || placed_[i] != child->gameObject().instanceId()) return true;
        ++i;
    }
    return i != placed_.size();
}

bool GridLayout::Refresh() {
    if (!isActiveAndEnabled()) return false;
    if (applied_ && *applied_ == current() && !childrenChanged()) return false;
    Apply();
    return true;
}

void GridLayout::Apply() {
    auto own = GetComponent<RectTransform>();
    if (!own) return;
    const int perRow = ColumnsFor(own->rect().width);
    placed_.clear();
    for (const Transform* child : transform().children()) {
        RectTransform* rect = Cell(*child);
        if (!rect) continue;
        const int index = static_cast<int>(placed_.size());
        const int column = index % perRow, row = index / perRow;
        const Vector2 corner{padding.x + column * (cellSize.x + spacing.x),
                             -(padding.z + row * (cellSize.y + spacing.y))};
        rect->setAnchors(Vector2(0.f, 1.f), Vector2(0.f, 1.f));
        rect->sizeDelta = cellSize;
        rect->anchoredPosition = corner + Vector2(cellSize.x * rect->pivot.x, -cellSize.y * (1.f - rect->pivot.y));
        placed_.push_back(child->gameObject().instanceId());
    }
    if (fitHeight) {
        // The rect's height is the anchors' span of the parent plus sizeDelta.y.
        const float span = (own->anchorMax.y - own->anchorMin.y) * own->parentRect().height;
        own->sizeDelta.y = ContentHeight(static_cast<int>(placed_.size()), perRow) - span;
    }
    applied_ = current();
}

void GridLayout::Awake() { gameObject().engine().system<GridLayoutSystem>().Track(*this); }

void GridLayoutSystem::RefreshAll() {
    std::erase_if(layouts_, [](const Ref<GridLayout>& l) { return !l; });
    for (const auto& layout : layouts_)
        if (layout) layout->Refresh();
}

}  // namespace engine
