// The minimap and the settings screen as the window draws them, in scripted runs on a virtual display, twice in
// a row: once out of the cave the minimap has faded in where its rectangle lies, with the leader's arrow at its
// centre; the settings panel then covers the middle of the dimmed screen with its buttons where their
// rectangles say, and the minimap toggle shows its check exactly while its preference is on.

#include <gtest/gtest.h>

#include <string>

#include "display/PictureChecks.h"
#include "display/VirtualDisplay.h"
#include "engine/core/Engine.h"
#include "engine/display/PngFile.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/PreferenceStore.h"
#include "engine/ui/RectTransform.h"
#include "framework/PrefKeys.h"
#include "support/TestSupport.h"

namespace {

using engine::Rect;
using engine::display::RgbaImage;

constexpr const char* kSafeArea = "Interface/SafeArea/";

struct Screens {
    Rect minimap, arrow, panel, soundButton, hapticsButton, toggle, settingsButton;
};

// The rectangles as the world scene's own layout computes them.
Screens ReadRects() {
    auto e = test::MakeEngine();
    e->scenes().LoadScene("OpenWorld");
    e->Step();
    const auto rect = [&](const std::string& path) {
        auto object = e->Find(kSafeArea + path, true);
        EXPECT_TRUE(object) << path;
        return object ? object->GetComponent<engine::RectTransform>()->rect() : Rect{};
    };
    const std::string panel = "SettingsMenu/Panel/";
    return {rect("MinimapFrame/Minimap"), rect("MinimapFrame/Minimap/Arrow"), rect(panel),
            rect(panel + "SoundButton"), rect(panel + "HapticsButton"), rect(panel + "RotateMinimapToggle"),
            rect("SettingsButton")};
}

RgbaImage Load(const std::filesystem::path& path) {
    RgbaImage image;
    auto error = engine::display::ReadPng(path, image);
    EXPECT_FALSE(error) << *error;
    return image;
}

bool Near(const test::Pixel& p, const test::Pixel& q, float tolerance) { return glm::distance(p, q) < tolerance; }

TEST(InterfaceScreens, TheMinimapAndTheSettingsPanelAreDrawnWhereTheirRectanglesLie) {
    REQUIRE_VIRTUAL_DISPLAY(display);
    const Screens at = ReadRects();
    test::TempDir data, scratch;
    test::WriteFile(data / "prefs.json", R"({"int": {"tutorial": 0, "hasFirstKill": 1, "minimap": 1}})");
    // Out of the cave, open the settings and tap the minimap toggle; the panel stays open to the end.
    test::WriteFile(scratch / "run.txt", "0.5 drag 0 1\n2 release\n3 press Interface/SafeArea/SettingsButton\n"
                                         "3.3 tap " + std::to_string(int(at.toggle.center().x)) + " " +
                                         std::to_string(int(at.toggle.center().y)) + "\n");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        const bool toggleOn = run == 0;  // the first run taps it on, the second, starting on, taps it off
        const auto map = scratch / ("map" + std::to_string(run) + ".png");
        const auto settings = scratch / ("settings" + std::to_string(run) + ".png");
        const auto r = test::RunExecutable("--data-dir " + test::Quote(data.path()) + " --input " +
                                               test::Quote(scratch / "run.txt") + " --seconds 4 --screenshot 2.5 " +
                                               test::Quote(map) + " --screenshot 3.8 " + test::Quote(settings),
                                           scratch.path(), display.env());
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const RgbaImage before = Load(map), open = Load(settings);

        // The minimap: its dark green square with the white arrow at the centre.
        const test::Pixel mapColor = test::AverageColor(before, test::Grown(at.minimap, -40));
        EXPECT_GT(mapColor.g, mapColor.r + 15) << "the map's green";
        EXPECT_LT(mapColor.g, 120.f) << "and dark";
        EXPECT_GT(test::ShareOf(before, test::Grown(at.arrow, -6), test::NearWhite), 0.9) << "the leader's arrow";
        EXPECT_LT(test::ShareOf(before, Rect{at.minimap.x + 10, at.minimap.y + 10, 60, 60}, test::NearWhite), 0.05);
        const test::Pixel buttonColor = test::AverageColor(before, test::Grown(at.settingsButton, -10));
        EXPECT_TRUE(Near(buttonColor, {82, 87, 102}, 12.f)) << "the settings button";

        // The settings: the sky dimmed above the panel, the panel's slate blue, its buttons in their colours.
        const test::Pixel skyBefore = test::AverageColor(before, Rect{0, 1880, 1080, 40});
        const test::Pixel skyOpen = test::AverageColor(open, Rect{0, 1880, 1080, 40});
        EXPECT_LT(skyOpen.b, skyBefore.b * 0.6f) << "the dimmer covers the screen";
        const Rect panelBand{at.panel.x + 20, at.panel.y + 20, 80, at.panel.height - 40};
        EXPECT_TRUE(Near(test::AverageColor(open, panelBand), {51, 56, 71}, 10.f)) << "the panel";
        EXPECT_TRUE(Near(test::AverageColor(open, Rect{at.soundButton.x + 5, at.soundButton.y + 5, 30, 30}),
                         {77, 140, 217}, 12.f))
            << "the sound switch";
        EXPECT_TRUE(Near(test::AverageColor(open, Rect{at.hapticsButton.x + 5, at.hapticsButton.y + 5, 30, 30}),
                         {217, 140, 64}, 12.f))
            << "the haptics switch";
        // The toggle: light grey, with the dark check square at its centre while on.
        EXPECT_TRUE(Near(test::AverageColor(open, Rect{at.toggle.x + 4, at.toggle.y + 4, 20, 20}), {217, 217, 217}, 12.f));
        const test::Pixel middle = test::AverageColor(open, test::Grown(Rect{at.toggle.center().x, at.toggle.center().y, 0, 0}, 20));
        if (toggleOn) {
            EXPECT_LT(middle.r, 60.f) << "the check";
        } else {
            EXPECT_GT(middle.r, 190.f) << "no check";
        }
        EXPECT_EQ(engine::PreferenceStore(data / "prefs.json").GetInt(PrefKeys::kRotateMinimap, -1), toggleOn ? 1 : 0);
    }
}

}  // namespace
