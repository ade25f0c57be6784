// The grid layout container: where its children go, which ones take a cell, the height it gives itself, when it
// lays out again, and a scroll view over it.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "support/TestSupport.h"

namespace {

using engine::GridLayout;
using engine::Rect;
using engine::RectTransform;
using engine::Vector2;
using engine::Vector4;

void ExpectRect(const Rect& actual, const Rect& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-3f) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-3f) << what;
}

// A portrait screen of 1080 × 1920 with a root canvas and a container 1000 pixels wide whose top edge is at
// y = 1820 and left edge at x = 40; its cells are 200 × 100, 10 apart across and 20 down, inside padding of
// 5 left, 15 right, 25 top and 35 bottom.
class Grid : public ::testing::Test {
public:
    std::unique_ptr<engine::Engine> e = test::MakeEngine();
    engine::GameObject* canvas = nullptr;
    engine::GameObject* box = nullptr;
    GridLayout* grid = nullptr;

    void SetUp() override {
        canvas = &e->CreateGameObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<RectTransform>();
        box = &Widget("Box", *canvas);
        auto& rt = *box->GetComponent<RectTransform>();
        rt.anchorMin = rt.anchorMax = {0.5f, 1.f};
        rt.pivot = {0.5f, 1.f};
        rt.anchoredPosition = {0.f, -100.f};
        rt.sizeDelta = {1000.f, 500.f};
        grid = &box->AddComponent<GridLayout>();
        grid->cellSize = {200.f, 100.f};
        grid->spacing = {10.f, 20.f};
        grid->padding = Vector4{5.f, 15.f, 25.f, 35.f};
        grid->columns = 4;
    }
    engine::GameObject& Widget(const std::string& name, engine::GameObject& parent) {
        auto& g = e->CreateGameObject(name, &parent.transform());
        g.AddComponent<RectTransform>();
        return g;
    }
    std::vector<engine::GameObject*> Children(int count) {
        std::vector<engine::GameObject*> out;
        for (int i = 0; i < count; ++i) out.push_back(&Widget("Item" + std::to_string(i), *box));
        return out;
    }
    static Rect RectOf(const engine::GameObject& g) { return g.GetComponent<RectTransform>()->rect(); }
    // The cell at a column and row of this container.
    static Rect CellAt(int column, int row) {
        return {45.f + column * 210.f, 1820.f - 25.f - row * 120.f - 100.f, 200.f, 100.f};
    }
};

TEST_F(Grid, PlacesActiveChildrenInChildOrderAndFitsItsHeightToTheRows) {
    struct Case {
        const char* what;
        int children;
        std::set<int> inactive;
        std::vector<std::pair<int, int>> cells;  // the column and row of each active child, in order
        float height;
    };
    const Case cases[] = {
        {"no child: the padding alone", 0, {}, {}, 60},
        {"one child", 1, {}, {{0, 0}}, 160},
        {"a full row", 4, {}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 160},
        {"one past a row", 5, {}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}}, 280},
        {"inactive children take no cell", 6, {1, 4}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 160},
        {"three rows", 9, {}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {0, 2}}, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto old = box->transform().children();  // a copy: destroying changes the list
        for (engine::Transform* t : old) e->DestroyImmediate(t->gameObject());
        const auto items = Children(c.children);
        for (int i : c.inactive) items[i]->SetActive(false);
        e->Step();
        std::size_t next = 0;
        for (int i = 0; i < c.children; ++i) {
            if (c.inactive.count(i)) continue;
            ASSERT_LT(next, c.cells.size());
            const auto [column, row] = c.cells[next++];
            ExpectRect(RectOf(*items[i]), CellAt(column, row), items[i]->name());
        }
        EXPECT_EQ(next, c.cells.size());
        const Rect own = RectOf(*box);
        EXPECT_FLOAT_EQ(own.height, c.height);
        EXPECT_FLOAT_EQ(own.yMax(), 1820.f) << "the top edge stays";
        EXPECT_FLOAT_EQ(own.width, 1000.f) << "the width stays";
    }
}

TEST_F(Grid, ACellIsTheSameWhateverTheChildsPivotAndItsOwnSizeAndAnchors) {
    const auto items = Children(2);
    auto& rt = *items[1]->GetComponent<RectTransform>();
    rt.pivot = {0.f, 0.25f};
    rt.anchorMin = {0.2f, 0.3f};
    rt.anchorMax = {0.9f, 0.6f};
    rt.sizeDelta = {17.f, -40.f};
    rt.anchoredPosition = {300.f, 300.f};
    e->Step();
    ExpectRect(RectOf(*items[1]), CellAt(1, 0), "offset pivot, stretched anchors");
    EXPECT_EQ(rt.pivot, Vector2(0.f, 0.25f)) << "the pivot is the child's own";
}

TEST_F(Grid, ColumnsZeroTakesAsManyAsFitTheWidthAndFollowsAResize) {
    grid->columns = 0;
    const auto items = Children(5);
    e->Step();
    // 1000 − 5 − 15 leaves 980: four cells of 200 with three gaps of 10 (830), not five (1040).
    ExpectRect(RectOf(*items[3]), CellAt(3, 0), "four fit");
    ExpectRect(RectOf(*items[4]), CellAt(0, 1), "the fifth starts a row");
    box->GetComponent<RectTransform>()->sizeDelta.x = 430.f;  // 410 left: two cells and a gap fit exactly
    e->Step();
    ExpectRect(RectOf(*items[2]), {540.f - 215.f + 5.f, 1820.f - 25.f - 120.f - 100.f, 200.f, 100.f}, "two fit");
    EXPECT_FLOAT_EQ(RectOf(*box).height, 25.f + 3 * 100.f + 2 * 20.f + 35.f);
    box->GetComponent<RectTransform>()->sizeDelta.x = 50.f;  // not even one fits: still one column
    e->Step();
    EXPECT_FLOAT_EQ(RectOf(*box).height, 25.f + 5 * 100.f + 4 * 20.f + 35.f);
}

TEST_F(Grid, LaysOutAgainOnlyWhenItsChildrenOrSettingsChange) {
    const auto items = Children(3);
    e->Step();
    // A steady frame leaves a moved child where it was put: nothing is laid out again.
    auto& moved = *items[0]->GetComponent<RectTransform>();
    moved.anchoredPosition += Vector2(7.f, 0.f);
    e->Step();
    EXPECT_FLOAT_EQ(RectOf(*items[0]).x, CellAt(0, 0).x + 7.f);

    struct Change {
        const char* what;
        void (*apply)(Grid&, const std::vector<engine::GameObject*>&);
        std::vector<std::pair<int, std::pair<int, int>>> expected;  // child index → column, row
    };
    const Change changes[] = {
        {"a child added", [](Grid& g, const auto&) { g.Widget("Added", *g.box); }, {{0, {0, 0}}, {2, {2, 0}}}},
        {"a child deactivated: the later ones move up",
         [](Grid&, const auto& items) { items[1]->SetActive(false); },
         {{0, {0, 0}}, {2, {1, 0}}}},
        {"reactivated", [](Grid&, const auto& items) { items[1]->SetActive(true); }, {{1, {1, 0}}, {2, {2, 0}}}},
        {"moved to the front", [](Grid&, const auto& items) { items[2]->transform().SetAsFirstSibling(); },
         {{2, {0, 0}}, {0, {1, 0}}, {1, {2, 0}}}},
        {"destroyed", [](Grid&, const auto& items) { items[2]->engine().Destroy(*items[2]); },
         {{0, {0, 0}}, {1, {1, 0}}}},
        {"the settings changed", [](Grid& g, const auto&) { g.grid->columns = 1; }, {{0, {0, 0}}, {1, {0, 1}}}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply(*this, items);
        e->Step();
        e->Step();  // a destroy goes at the end of the frame
        for (const auto& [index, cell] : c.expected)
            ExpectRect(RectOf(*items[index]), CellAt(cell.first, cell.second), items[index]->name());
    }
}

TEST_F(Grid, AnInactiveContainerWaitsUntilItIsActive) {
    box->SetActive(false);
    const auto items = Children(2);
    e->Step();
    EXPECT_NE(RectOf(*items[1]).x, CellAt(1, 0).x);
    box->SetActive(true);
    e->Step();
    ExpectRect(RectOf(*items[1]), CellAt(1, 0), "laid out once active");
}

// A scroll view of 400 pixels' height over a stretched, top-anchored content that lays out ten rows of one cell:
// the content is as tall as its rows, and the view scrolls from the first row to the last and no further.
TEST_F(Grid, AScrollViewOverTheContentScrollsOverExactlyItsRows) {
    auto& view = Widget("View", *canvas);
    view.AddComponent<engine::Image>();
    auto& viewRect = *view.GetComponent<RectTransform>();
    viewRect.sizeDelta = {400.f, 400.f};  // (340, 760) to (740, 1160)
    auto& content = Widget("Content", view);
    auto& contentRect = *content.GetComponent<RectTransform>();
    contentRect.anchorMin = {0.f, 1.f};
    contentRect.anchorMax = {1.f, 1.f};
    contentRect.pivot = {0.5f, 1.f};
    contentRect.sizeDelta = {0.f, 5000.f};
    auto& list = content.AddComponent<GridLayout>();
    list.cellSize = {400.f, 100.f};
    list.spacing = {0.f, 10.f};
    list.padding = Vector4{0.f, 0.f, 20.f, 30.f};
    auto& scroll = view.AddComponent<engine::ScrollRect>();
    scroll.content = contentRect;
    scroll.horizontal = false;
    std::vector<engine::GameObject*> rows;
    for (int i = 0; i < 10; ++i) rows.push_back(&Widget("Row" + std::to_string(i), content));
    e->Step();
    EXPECT_FLOAT_EQ(contentRect.rect().height, 20.f + 10 * 100.f + 9 * 10.f + 30.f);
    EXPECT_FLOAT_EQ(RectOf(*rows[0]).yMax(), 1160.f - 20.f) << "the first row under the top padding";

    // A long drag up stops with the last row and the bottom padding at the view's bottom edge.
    e->input().PointerDown({540.f, 800.f});
    e->Step();
    e->input().PointerMove({540.f, 800.f + 5000.f});
    e->Step();
    e->input().PointerUp();
    e->Step();
    EXPECT_FLOAT_EQ(scroll.verticalNormalizedPosition(), 0.f);
    EXPECT_FLOAT_EQ(RectOf(*rows[9]).yMin(), 760.f + 30.f);

    // Rows fewer than the view holds: nothing to scroll.
    for (int i = 3; i < 10; ++i) rows[i]->SetActive(false);
    scroll.setVerticalNormalizedPosition(1.f);
    e->Step();
    EXPECT_FLOAT_EQ(contentRect.rect().height, 20.f + 3 * 100.f + 2 * 10.f + 30.f);
    scroll.Drag({0.f, 300.f});
    EXPECT_FLOAT_EQ(contentRect.rect().yMax(), 1160.f) << "the content stays at the top";
}

}  // namespace
