// The safe-area fitting: anchors from the screen's safe area for a full screen, a top notch and a landscape
// screen with rounded corners, ignorers stretched back over the full screen, a refit the frame after the
// device turns, and a canvas without area that leaves the layout as it was instead of filling it with NaN.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "support/TestSupport.h"
#include "ui/SafeArea.h"
#include "ui/SafeAreaIgnorer.h"

namespace {

using engine::Rect;
using engine::Vector2;

// One small canvas with its own engine, built anew for each use so that no earlier fit carries
// over. The engine is declared first and so destroyed last, after the references to its objects.
struct Layout {
    std::unique_ptr<engine::Engine> e = test::MakeEngine();
    engine::Ref<Corvello::SafeArea> fit;
    // dimmer stays empty without an ignorer, and canvasRect stays empty unless a canvas size was
    // given, so a test may use them only with the matching constructor arguments.
    engine::Ref<engine::RectTransform> fitted, dimmer, reference, canvasRect;

    // Anchors from corner to corner with a sizeDelta of zero make the rectangle equal to its
    // parent's. From then on, moving the anchors is enough to shrink it.
    static engine::RectTransform& Stretched(engine::GameObject& o) {
        auto& r = o.AddComponent<engine::RectTransform>();
        r.setAnchors({0, 0}, {1, 1});
        r.sizeDelta = {0, 0};
        return r;
    }
    // Canvas > (FullScreenReference, SafeArea > Dimmer); `canvasSize` gives the canvas a rectangle of its own
    // (a canvas nested in a zero-size widget).
    explicit Layout(bool withIgnorer = true, std::optional<Vector2> canvasSize = std::nullopt) {
        engine::GameObject* parent = nullptr;
        if (canvasSize) {
            auto& holder = e->CreateGameObject("Holder");
            holder.AddComponent<engine::RectTransform>();
            holder.AddComponent<engine::Canvas>();
            parent = &holder;
        }
        auto& root = e->CreateGameObject("Canvas", parent ? &parent->transform() : nullptr);
        // Kept inactive until the references are filled in, so that the components do not start
        // with an empty canvas, rectTransform or fullScreenReference. The switch-on at the end
        // starts them together.
        root.SetActive(false);
        if (canvasSize) {
            auto& r = root.AddComponent<engine::RectTransform>();
            r.sizeDelta = *canvasSize;
            canvasRect = r;
        }
        auto& canvas = root.AddComponent<engine::Canvas>();
        // A sibling of SafeArea and not its child, so it keeps the size of the whole canvas when
        // the fitted area shrinks.
        auto& ref = e->CreateGameObject("FullScreenReference", &root.transform());
        reference = Stretched(ref);
        auto& area = e->CreateGameObject("SafeArea", &root.transform());
        fitted = Stretched(area);
        fit = area.AddComponent<Corvello::SafeArea>();
        fit->canvas = canvas;
        fit->rectTransform = fitted;
        fit->fullScreenReference = reference;
        if (withIgnorer) {
            // A child of SafeArea, so it would shrink along with it. That is what makes a
            // full-screen dimmer a real check of the ignorer.
            auto& d = e->CreateGameObject("Dimmer", &area.transform());
            d.SetActive(false);  // inactive ignorers are fitted too
            dimmer = Stretched(d);
            d.AddComponent<Corvello::SafeAreaIgnorer>();
        }
        root.SetActive(true);
    }
};

void ExpectRect(const Rect& r, const Rect& expected, const char* what) {
    EXPECT_NEAR(r.x, expected.x, 0.01f) << what;
    EXPECT_NEAR(r.y, expected.y, 0.01f) << what;
    EXPECT_NEAR(r.width, expected.width, 0.01f) << what;
    EXPECT_NEAR(r.height, expected.height, 0.01f) << what;
}

// Anchors are the edges of the safe area divided by the screen size. With a notch and a home bar
// the lower edge is 60 / 1920 = 0.03125 and the upper one (60 + 1740) / 1920 = 0.9375. In
// landscape the right edge is (80 + 1760) / 1920.
TEST(SafeArea, AnchorsFollowTheSafeAreaAndIgnorersCoverTheWholeScreen) {
    struct Case {
        const char* name;
        int width, height;
        Rect safe;
        Vector2 anchorMin, anchorMax;
    };
    const Case cases[] = {
        {"full screen", 1080, 1920, {0, 0, 1080, 1920}, {0, 0}, {1, 1}},
        {"notch at the top", 1080, 1920, {0, 0, 1080, 1800}, {0, 0}, {1, 0.9375f}},
        {"notch and home bar", 1080, 1920, {0, 60, 1080, 1740}, {0, 0.03125f}, {1, 0.9375f}},
        {"landscape with rounded corners", 1920, 1080, {80, 0, 1760, 1080}, {80.f / 1920, 0}, {1840.f / 1920, 1}},
    };
    for (const Case& c : cases) {
        Layout l;
        engine::Screen::SetResolution(c.width, c.height);
        engine::Screen::SetSafeArea(c.safe);
        l.e->Step();
        EXPECT_NEAR(l.fitted->anchorMin.x, c.anchorMin.x, 1e-5f) << c.name;
        EXPECT_NEAR(l.fitted->anchorMin.y, c.anchorMin.y, 1e-5f) << c.name;
        EXPECT_NEAR(l.fitted->anchorMax.x, c.anchorMax.x, 1e-5f) << c.name;
        EXPECT_NEAR(l.fitted->anchorMax.y, c.anchorMax.y, 1e-5f) << c.name;
        // Works the anchors back into pixels, for example 0.9375 × 1920 = 1800, which confirms
        // that no leftover offset is added to them.
        ExpectRect(l.fitted->rect(), c.safe, c.name);
        ExpectRect(l.dimmer->rect(), Rect{0, 0, float(c.width), float(c.height)}, c.name);
    }
}

// The first step stores a portrait fit, so the second has to notice the change by itself; nothing
// here asks for a refit.
TEST(SafeArea, TurningTheDeviceRefitsInTheNextFrame) {
    Layout l;
    engine::Screen::SetSafeArea({0, 0, 1080, 1800});
    l.e->Step();
    engine::Screen::SetOrientation(engine::ScreenOrientation::LandscapeLeft);  // 1920 × 1080, whole safe area
    // Set after the turn, because turning makes the whole screen the safe area again and would
    // overwrite this value.
    engine::Screen::SetSafeArea({90, 0, 1740, 1080});
    l.e->Step();
    ExpectRect(l.fitted->rect(), Rect{90, 0, 1740, 1080}, "refitted");
    ExpectRect(l.dimmer->rect(), Rect{0, 0, 1920, 1080}, "ignorer refitted");
    EXPECT_EQ(l.fit->currentScreenOrientation, engine::ScreenOrientation::LandscapeLeft);
}

// The anchors are found by dividing by a size, and with a canvas of 0 × 0 that gives infinity or
// NaN. The fit has to be skipped, and the skipped attempt must not be remembered.
TEST(SafeArea, ACanvasWithoutAreaLeavesTheLayoutAloneUntilItHasOne) {
    Layout l(true, Vector2{0, 0});
    engine::Screen::SetSafeArea({0, 0, 1080, 1800});
    l.e->Step();
    for (float v : {l.fitted->anchorMin.x, l.fitted->anchorMin.y, l.fitted->anchorMax.x, l.fitted->anchorMax.y})
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(l.fitted->anchorMax, Vector2(1, 1)) << "no fit";
    EXPECT_FALSE(l.fit->currentSafeAreaRect) << "nothing stored, so a later frame tries again";
    // The canvas gets its size while screen and safe area stay the same. Had the first attempt
    // stored the safe area, nothing would look changed now and the fit would not come. Anchors,
    // pivot and position at zero put the canvas's corner at the origin.
    l.canvasRect->sizeDelta = {1080, 1920};
    l.canvasRect->anchoredPosition = {0, 0};
    l.canvasRect->setAnchors({0, 0}, {0, 0});
    l.canvasRect->pivot = {0, 0};
    l.e->Step();
    EXPECT_NEAR(l.fitted->anchorMax.y, 0.9375f, 1e-5f) << "fitted once the canvas has its size";
}

// Covers the fit with no ignorer to stretch back. dimmer is empty in this layout, so the checks
// use the other two rectangles.
TEST(SafeArea, WithoutIgnorersOnlyTheAnchorsMove) {
    Layout l(false);
    engine::Screen::SetSafeArea({0, 0, 1080, 1800});
    l.e->Step();
    ExpectRect(l.fitted->rect(), Rect{0, 0, 1080, 1800}, "fitted");
    ExpectRect(l.reference->rect(), Rect{0, 0, 1080, 1920}, "the reference itself is untouched");
}

}  // namespace
