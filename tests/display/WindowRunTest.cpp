// The game in a window on a virtual display: a scripted run from a data folder where the first kill is done,
// twice in a row, with screenshots early and late in each run. The pictures show sky above terrain, the
// heads-up display's cards button and meat counter where their rectangles lie, and a changed view after the
// pack ran; closing at the end of the time is an orderly quit that saves.

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/Driver.h"

#include "display/PictureChecks.h"
#include "display/VirtualDisplay.h"
#include "engine/core/Engine.h"
#include "engine/scene/SceneManager.h"
#include "framework/PersistentDataRecords.h"
#include "engine/ui/RectTransform.h"
#include "support/TestSupport.h"
#include "ui/CurrencyCounter.h"

namespace {

using engine::Rect;
using engine::display::ReadPng;
using engine::display::RgbaImage;

struct HudRects {
    Rect cardsButton;
    Rect meatText;
};

// Where the world scene lays out the cards button and the meat counter's text, as its own layout computes it.
HudRects ReadHudRects() {
    auto e = test::MakeEngine();
    e->scenes().LoadScene("OpenWorld");
    e->Step();
    HudRects out;
    engine::Ref<engine::GameObject> cards = e->Find("HUD/CardsButton", true);
    EXPECT_TRUE(cards);
    if (cards) out.cardsButton = cards->GetComponent<engine::RectTransform>()->rect();
    engine::Ref<CurrencyCounter> counter = e->FindObjectOfType<CurrencyCounter>(true);
    EXPECT_TRUE(counter && counter->currencyText);
    if (counter && counter->currencyText)
        out.meatText = counter->currencyText->gameObject().GetComponent<engine::RectTransform>()->rect();
    return out;
}

RgbaImage Load(const std::filesystem::path& path) {
    RgbaImage image;
    auto error = ReadPng(path, image);
    EXPECT_FALSE(error) << *error;
    return image;
}

// The share of near-white pixels in the four bands of `margin` around the rectangle.
double WhiteAround(const RgbaImage& image, const Rect& r, float margin) {
    const Rect bands[] = {{r.x - margin, r.y, margin, r.height},
                          {r.xMax(), r.y, margin, r.height},
                          {r.x, r.yMax(), r.width, margin},
                          {r.x, r.y - margin, r.width, margin}};
    double worst = 0;
    for (const Rect& b : bands) worst = std::max(worst, test::ShareOf(image, b, test::NearWhite));
    return worst;
}

TEST(WindowRun, AScriptedRunInTheWindowDrawsTheWorldAndTheHudTwiceInARow) {
    REQUIRE_VIRTUAL_DISPLAY(display);
    const HudRects hud = ReadHudRects();
    test::TempDir data, scratch;
    test::WriteFile(data / "prefs.json", R"({"int": {"tutorial": 0, "hasFirstKill": 1, "meat": 1234}})");
    test::WriteFile(scratch / "run.txt", "0.5 drag 0 1\n2.5 release\n3 drag 0.7 0.7\n4.5 release\n");

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        const auto early = scratch / ("early" + std::to_string(run) + ".png");
        const auto late = scratch / ("late" + std::to_string(run) + ".png");
        const auto r = test::RunExecutable("--data-dir " + test::Quote(data.path()) + " --input " +
                                               test::Quote(scratch / "run.txt") + " --seconds 5.5 --screenshot 1 " +
                                               test::Quote(early) + " --screenshot 5 " + test::Quote(late),
                                           scratch.path(), display.env());
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("display: window 648 x 1152"), std::string::npos) << r.output;
        const RgbaImage first = Load(early), last = Load(late);
        ASSERT_EQ(first.width, 648);
        ASSERT_EQ(first.height, 1152);

        for (const RgbaImage* image : {&first, &last}) {
            // Sky along the top edge, terrain across the lower half.
            const test::Pixel sky = test::AverageColor(*image, Rect{0, 1880, 1080, 40});
            const test::Pixel ground = test::AverageColor(*image, Rect{0, 100, 1080, 500});
            EXPECT_GT(sky.b, sky.r + 30) << "a blue sky";
            EXPECT_GT(ground.g, ground.b + 30) << "green ground";
            EXPECT_GT(glm::distance(sky, ground), 60.f);
        }
        // Out of the cave, the cards button is a white square where its rectangle is, with the world around it.
        EXPECT_GT(test::ShareOf(last, test::Grown(hud.cardsButton, -10), test::NearWhite), 0.9);
        EXPECT_LT(WhiteAround(last, hud.cardsButton, 16), 0.1);
        // The meat counter has faded in after the first kill: white digits in its text rectangle, not a block.
        const double ink = test::ShareOf(last, hud.meatText, test::NearWhite);
        EXPECT_GT(ink, 0.03) << "digits drawn in the meat counter";
        EXPECT_LT(ink, 0.6) << "glyphs, not a filled box";
        EXPECT_LT(WhiteAround(last, hud.meatText, 16), 0.05) << "and nothing white beside it";

        EXPECT_NE(first.pixels, last.pixels) << "the view moved with the pack";
        EXPECT_TRUE(std::filesystem::exists(data / "PersistentData.data")) << "the quit saved";
    }
}

TEST(WindowRun, AScreenshotDueAfterTheRunEndsFailsTheRun) {
    REQUIRE_VIRTUAL_DISPLAY(display);
    test::TempDir data, scratch;
    const auto r = test::RunExecutable("--data-dir " + test::Quote(data.path()) + " --frames 3 --screenshot 9 " +
                                           test::Quote(scratch / "never.png"),
                                       scratch.path(), display.env());
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("the run ended before 1 of the screenshots were due"), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(scratch / "never.png"));
}

}  // namespace

namespace {

TEST(WindowRun, ClosingTheWindowQuitsInOrderAndSaves) {
    REQUIRE_VIRTUAL_DISPLAY(display);
    test::TempDir data;
    test::WriteFile(data / "prefs.json", R"({"int": {"tutorial": 0}})");
    std::atomic<bool> stop{false};
    // The window's close button, two seconds into a run that would last a minute.
    std::thread closer([] {
        while (!SDL_WasInit(SDL_INIT_VIDEO)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    });
    const auto started = std::chrono::steady_clock::now();
    const int status = app::Main({"--data-dir", data.path().string(), "--window", "--seconds", "60"}, stop);
    closer.join();
    EXPECT_EQ(status, app::kExitOk);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(50)) << "the close ended the run";
    const auto saved = DecodePersistentData(test::ReadFile(data / "PersistentData.data"));
    ASSERT_TRUE(saved.data) << saved.error;
    EXPECT_TRUE(saved.data->lastPredatorLeaderPosition) << "the quit step stored the leader's pose";
}

}  // namespace
