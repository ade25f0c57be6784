// The interface as the window draws it, on a virtual display: texts in the CJK font, drawn as glyphs; canvas
// groups fade what is under them; a higher sorting order draws on top whatever the hierarchy order.

#include <gtest/gtest.h>

#include <set>

#include "display/PictureChecks.h"
#include "display/VirtualDisplay.h"
#include "engine/display/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "support/TestSupport.h"

namespace {

using engine::Rect;
using engine::Vector2;
using engine::Vector4;

engine::GameObject& Canvas(engine::Engine& e, int sortingOrder) {
    auto& root = e.CreateGameObject("Canvas" + std::to_string(sortingOrder));
    root.AddComponent<engine::RectTransform>();
    root.AddComponent<engine::Canvas>().sortingOrder = sortingOrder;
    return root;
}

engine::GameObject& Widget(engine::Engine& e, engine::GameObject& parent, Vector2 at, Vector2 size) {
    auto& w = e.CreateGameObject("Widget", &parent.transform());
    auto& rt = w.AddComponent<engine::RectTransform>();
    rt.anchorMin = rt.anchorMax = {0.f, 0.f};
    rt.pivot = {0.f, 0.f};
    rt.anchoredPosition = at;
    rt.sizeDelta = size;
    return w;
}

const engine::display::RgbaImage& Draw(engine::Engine& e, engine::display::Window& window) {
    window.setCapturePicture(true);
    e.SetDisplay(&window);
    e.Step();
    e.SetDisplay(nullptr);
    return window.picture();
}

// Runs of columns with ink (near-white pixels) inside the rectangle, left to right, each as its column profile.
std::vector<std::vector<int>> InkRuns(const engine::display::RgbaImage& image, const Rect& r) {
    std::vector<std::vector<int>> runs;
    std::vector<int> current;
    const float column = 1080.f / float(image.width);
    for (float x = r.x; x < r.xMax(); x += column) {
        const int ink = int(test::ShareOf(image, Rect{x, r.y, column, r.height}, test::NearWhite) * 1000);
        if (ink > 0) {
            current.push_back(ink);
        } else if (!current.empty()) {
            runs.push_back(current);
            current.clear();
        }
    }
    if (!current.empty()) runs.push_back(current);
    return runs;
}

TEST(InterfaceDrawing, AChineseTextIsDrawnWithItsOwnGlyphs) {
    REQUIRE_VIRTUAL_DISPLAY(display);
    auto e = test::MakeEngine();
    engine::display::Window window;
    const Rect area{90, 860, 900, 200};
    auto& label = Widget(*e, Canvas(*e, 0), area.position(), area.size()).AddComponent<engine::Text>();
    label.text = "解锁可用!";
    label.fontSize = 140;
    const auto& picture = Draw(*e, window);

    const auto runs = InkRuns(picture, area);
    ASSERT_GE(runs.size(), 5u) << "four characters and the exclamation mark, apart";
    // Boxes for missing glyphs would all look alike; the characters differ from each other.
    std::set<std::vector<int>> distinct(runs.begin(), runs.end());
    EXPECT_EQ(distinct.size(), runs.size());
    EXPECT_LT(test::ShareOf(picture, area, test::NearWhite), 0.4) << "strokes, not filled blocks";
    EXPECT_EQ(test::ShareOf(picture, Rect{0, 0, 1080, 800}, test::NearWhite), 0.0) << "nothing outside the text";
}

TEST(InterfaceDrawing, SortingOrderAndCanvasGroupsDecideWhatShows) {
    REQUIRE_VIRTUAL_DISPLAY(display);
    auto e = test::MakeEngine();
    engine::display::Window window;
    const Rect square{340, 760, 400, 400};
    // Made first but sorted above: the red square covers the later, lower green one.
    auto& top = Canvas(*e, 5);
    auto& below = Canvas(*e, 1);
    Widget(*e, top, square.position(), square.size()).AddComponent<engine::Image>().color = Vector4(1, 0, 0, 1);
    Widget(*e, below, square.position(), square.size()).AddComponent<engine::Image>().color = Vector4(0, 1, 0, 1);
    // A white square under a group at alpha 0 does not show; under one at half alpha it is half mixed.
    auto& hidden = Widget(*e, below, {40, 40}, {200, 200});
    hidden.AddComponent<engine::CanvasGroup>().alpha = 0.f;
    Widget(*e, hidden, {0, 0}, {200, 200}).AddComponent<engine::Image>();
    auto& faded = Widget(*e, below, {840, 40}, {200, 200});
    faded.AddComponent<engine::CanvasGroup>().alpha = 0.5f;
    Widget(*e, faded, {0, 0}, {200, 200}).AddComponent<engine::Image>();
    const auto& picture = Draw(*e, window);

    const test::Pixel red = test::AverageColor(picture, test::Grown(square, -20));
    EXPECT_GT(red.r, 240.f);
    EXPECT_LT(red.g, 15.f);
    const test::Pixel sky = test::AverageColor(picture, Rect{400, 40, 200, 200});
    EXPECT_LT(glm::distance(test::AverageColor(picture, Rect{60, 60, 160, 160}), sky), 2.f) << "alpha 0 hides";
    const test::Pixel half = test::AverageColor(picture, Rect{860, 60, 160, 160});
    EXPECT_LT(glm::distance(half, (sky + test::Pixel(255.f)) / 2.f), 4.f) << "alpha 0.5 mixes half";
}

}  // namespace
