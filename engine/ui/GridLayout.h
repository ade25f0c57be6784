#pragma once
// A layout container: places its children's rect transforms in a grid of equal cells, in child order, and sizes
// its own rect to the rows it fills, so that a scroll view over it scrolls over exactly what is in it.
//
// Cells are `cellSize` pixels, `spacing` apart, inside `padding` (left, right, top, bottom). They fill rows of
// `columns` cells from the upper-left corner, left to right, then downwards; `columns` 0 takes as many as fit in
// the width (at least one). A vertical list is one column. Each laid-out child gets both anchors at the
// container's upper-left corner, `sizeDelta` = `cellSize` and the `anchoredPosition` that puts its cell there;
// its pivot stays its own. Children that are inactive (activeSelf off), destroy-requested or without a
// RectTransform take no cell. With `fitHeight` the container's height becomes top padding + rows × cell height +
// (rows − 1) × spacing + bottom padding (the padding alone with no child), its anchors and width kept.
//
// The layout is applied by the UI system before it mirrors rect transforms into Transforms (the input and the
// drawing steps), only when something it depends on changed since the last time: the laid-out children (which
// ones, their order), the settings above, or the container's rect size. A steady frame only compares, with no
// heap allocation. Inactive or disabled containers are left as they are until they are active again.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/scene/Binding.h"

namespace engine {

class GridLayout : public Component {
public:
    Vector2 cellSize{100.f, 100.f};
    Vector2 spacing{0.f};
    Vector4 padding{0.f};  // left, right, top, bottom
    std::uint32_t columns = 1;
    bool fitHeight = true;

    static void DescribeFields(FieldBinder<GridLayout>& b) {
        b("cellSize", &GridLayout::cellSize)("spacing", &GridLayout::spacing)("padding", &GridLayout::padding)(
            "columns", &GridLayout::columns)("fitHeight", &GridLayout::fitHeight);
    }

    // The number of cells in a row for a container `width` pixels wide.
    int ColumnsFor(float width) const;
    // The height that `count` laid-out children fill.
    float ContentHeight(int count, int columnCount) const;

    // Lays the children out when anything it depends on changed; true when it did.
    bool Refresh();
    // Lays the children out now.
    void Apply();

    void Awake() override;

private:
    struct Inputs {
        Vector2 cellSize{0.f}, spacing{0.f};
        Vector4 padding{0.f};
        std::uint32_t columns = 0;
        bool fitHeight = false;
        Vector2 size{0.f};
        bool operator==(const Inputs&) const = default;
    };
    Inputs current() const;
    bool childrenChanged() const;

    std::optional<Inputs> applied_;
    std::vector<std::uint64_t> placed_;  // instance ids of the laid-out children, in order
};

// The layout containers of an engine; the UI system refreshes them before each layout mirror.
class GridLayoutSystem : public EngineSystem {
public:
    explicit GridLayoutSystem(Engine&) {}
    void Track(GridLayout& layout) { layouts_.emplace_back(&layout); }
    void RefreshAll();

private:
    std::vector<Ref<GridLayout>> layouts_;
};

}  // namespace engine
