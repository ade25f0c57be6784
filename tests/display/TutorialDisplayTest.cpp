// A first run in the window on a virtual display: the hand bobs over the sleeping leader until the tap, then the
// first line of the monologue is written across the top of the screen, then the drag hint shows. Screenshots of
// the three moments, twice in a row on fresh folders, show each piece where the scene lays it out and nothing of
// it at the other moments.

#include <gtest/gtest.h>

#include <cmath>

#include "display/PictureChecks.h"
#include "display/VirtualDisplay.h"
#include "engine/display/PngFile.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/RectTransform.h"
#include "support/TestSupport.h"
#include "world/TutorialManager.h"

namespace {

using engine::Rect;
using engine::display::RgbaImage;

struct TutorialRects {
    Rect handColumn;  // where the hand bobs: 100 pixels below the wolf's point, and the hand's own length
    Rect monologue;
    Rect dragHint;
};

Rect RectOf(engine::Engine& e, const char* path) {
    const engine::Ref<engine::GameObject> object = e.Find(path, true);
    EXPECT_TRUE(object) << path;
    return object ? object->GetComponent<engine::RectTransform>()->rect() : Rect{};
}

// The scene's own layout, and the sleeping wolf's point as the camera shows it before the tap.
TutorialRects ReadRects() {
    auto e = test::MakeEngine();
    e->scenes().LoadScene("OpenWorld");
    e->Step();
    TutorialRects out;
    const engine::Ref<TutorialManager> tutorial = TutorialManager::Instance();
    if (!tutorial || !tutorial->awakeTarget || !tutorial->hand) {
        ADD_FAILURE() << "the world scene's tutorial";
        return out;
    }
    const engine::Vector3 point = engine::Camera::main()->WorldToScreenPoint(tutorial->awakeTarget->position());
    const Rect hand = tutorial->hand->GetComponent<engine::RectTransform>()->rect();
    out.handColumn = Rect{point.x - hand.width / 2, point.y - hand.height - TutorialManager::handBobDistance,
                          hand.width, hand.height + TutorialManager::handBobDistance};
    out.monologue = RectOf(*e, "Tutorial/FirstRun/Monologue");
    out.dragHint = RectOf(*e, "Tutorial/FirstRun/MovementGesture");
    return out;
}

RgbaImage Load(const std::filesystem::path& path) {
    RgbaImage image;
    const auto error = engine::display::ReadPng(path, image);
    EXPECT_FALSE(error) << *error;
    return image;
}

// The hand's skin colour.
bool Skin(const test::Pixel& p) {
    return std::abs(p.r - 255.f) < 30.f && std::abs(p.g - 199.f) < 30.f && std::abs(p.b - 140.f) < 30.f;
}

TEST(TutorialDisplay, TheHandOverTheSleepingLeaderThenTheMonologueThenTheDragHint) {
    REQUIRE_VIRTUAL_DISPLAY(display);
    const TutorialRects rects = ReadRects();
    // The wake tap, the first line left on screen, then both lines tapped away and no drag.
    const char* script = "3 tap 540 886\n6 tap 540 700\n7.5 tap 540 700\n";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        test::TempDir data, scratch;
        test::WriteFile(scratch / "run.txt", script);
        const auto hand = scratch / "hand.png", line = scratch / "line.png", hint = scratch / "hint.png";
        const auto r = test::RunExecutable("--data-dir " + test::Quote(data.path()) + " --input " +
                                               test::Quote(scratch / "run.txt") + " --seconds 10 --screenshot 2.7 " +
                                               test::Quote(hand) + " --screenshot 5.8 " + test::Quote(line) +
                                               " --screenshot 9.5 " + test::Quote(hint),
                                           scratch.path(), display.env());
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const RgbaImage withHand = Load(hand), withLine = Load(line), withHint = Load(hint);

        // The hand: a skin-coloured shape in its column below the wolf's point, gone once the wolf is awake.
        EXPECT_GT(test::ShareOf(withHand, rects.handColumn, Skin), 0.3) << "the hand over the wolf";
        EXPECT_LT(test::ShareOf(withLine, rects.handColumn, Skin), 0.01) << "no hand after the tap";

        // The monologue: white glyphs in its rectangle, not a block, only while the line shows.
        const double ink = test::ShareOf(withLine, rects.monologue, test::NearWhite);
        EXPECT_GT(ink, 0.02) << "the line is written";
        EXPECT_LT(ink, 0.6) << "as glyphs";
        EXPECT_LT(test::ShareOf(withHand, rects.monologue, test::NearWhite), 0.01) << "no line before the tap";

        // The drag hint: its track and label, only in its stage.
        EXPECT_GT(test::ShareOf(withHint, rects.dragHint, test::NearWhite), 0.008) << "the drag hint";
        EXPECT_LT(test::ShareOf(withLine, rects.dragHint, test::NearWhite), 0.001) << "no hint during the monologue";
    }
}

}  // namespace
