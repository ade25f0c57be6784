// The gate's fee menu and the merchant's upgrades menu in the window on a virtual display, from the scripted run
// through the guard to the stall: the fee menu shows its green pay button and red go-back button with their
// labels; the upgrades menu shows its rows, the Speed row's buy button and the close button over the dimmed world.

#include <gtest/gtest.h>

#include "display/PictureChecks.h"
#include "display/VirtualDisplay.h"
#include "engine/display/PngFile.h"
#include "engine/ui/RectTransform.h"
#include "scenarios/GateRun.h"
#include "ui/UpgradeRow.h"
#include "ui/UpgradesMenu.h"
#include "world/MerchantStall.h"
#include "world/WorldGate.h"

namespace {

using engine::Rect;
using engine::display::RgbaImage;

// Filled from the scene's own layout and then looked up in the screenshots, so a widget moved in
// the scene moves its checks along.
struct MenuRects {
    Rect payButton, goBackButton, payLabel;
    Rect closeButton, speedRow, speedBuyButton, speedLevel, container;
};

// A path that isn't found fails the test but still returns a default rectangle, so the remaining
// paths are read and reported in the same run.
Rect RectOf(engine::Engine& e, const std::string& path) {
    const auto object = e.Find(path, true);
    EXPECT_TRUE(object) << path;
    return object ? object->GetComponent<engine::RectTransform>()->rect() : Rect{};
}

// Where the world scene lays the menus out, by its own layout.
MenuRects ReadMenuRects() {
    // This engine lives only as long as the function: the rectangles are copied out after one step
    // and outlast it.
    auto e = test::MakeEngine();
    e->scenes().LoadScene("OpenWorld");
    e->Step();
    MenuRects r;
    r.payButton = RectOf(*e, "LandmarkHUD/GateDeepwood/PayFeeButton");
    r.payLabel = RectOf(*e, "LandmarkHUD/GateDeepwood/PayFeeButton/Label");
    r.goBackButton = RectOf(*e, "LandmarkHUD/GateDeepwood/GoBackButton");
    r.closeButton = RectOf(*e, "UpgradesMenu/Container/CloseButton");
    r.container = RectOf(*e, "UpgradesMenu/Container");
    r.speedRow = RectOf(*e, "UpgradesMenu/Container/Rows/Speed");
    r.speedBuyButton = RectOf(*e, "UpgradesMenu/Container/Rows/Speed/UpgradeButton");
    r.speedLevel = RectOf(*e, "UpgradesMenu/Container/Rows/Speed/Level");
    return r;
}

// The error is dereferenced only when the expectation fails, as gtest evaluates the streamed
// message just then.
RgbaImage Load(const std::filesystem::path& path) {
    RgbaImage image;
    const auto error = engine::display::ReadPng(path, image);
    EXPECT_FALSE(error) << *error;
    return image;
}

// The leading channel must beat both others by more than 50, so (60, 160, 70) counts as green
// while (200, 240, 200) doesn't. White and grey never pass, which makes a button's label lower its
// share.
bool Greenish(const test::Pixel& p) { return p.g > p.r + 50 && p.g > p.b + 50; }
bool Reddish(const test::Pixel& p) { return p.r > p.g + 50 && p.r > p.b + 50; }

TEST(LandmarkMenus, TheFeeMenuAndTheUpgradesMenuAreDrawnWhereTheirLayoutPutsThem) {
    REQUIRE_VIRTUAL_DISPLAY(display);
    const MenuRects menus = ReadMenuRects();
    test::TempDir data, scratch;
    gaterun::PrepareFolder(data.path(), gaterun::GroundAt(244.f, 128.f));
    test::WriteFile(scratch / "remote.json", gaterun::kRemote);
    test::WriteFile(scratch / "gate.txt", gaterun::GateScript());
    const auto fee = scratch / "fee.png", upgrades = scratch / "upgrades.png";
    // One run gives both pictures, the fee menu at 10 and the upgrades menu at 19.8, so these
    // times have to keep matching the gate script when it changes.
    const auto r = test::RunExecutable("--data-dir " + test::Quote(data.path()) + " --remote-config " +
                                           test::Quote(scratch / "remote.json") + " --input " +
                                           test::Quote(scratch / "gate.txt") + " --screenshot 10 " + test::Quote(fee) +
                                           " --screenshot 19.8 " + test::Quote(upgrades),
                                       scratch.path(), display.env());
    // Stops here on a failed run, since the checks below need both pictures.
    ASSERT_EQ(r.exitCode, 0) << r.output;

    const RgbaImage feeShot = Load(fee);
    // Shrinking by 8 keeps the button's edges out of the measure, and the threshold of 0.6 leaves
    // room for the label.
    EXPECT_GT(test::ShareOf(feeShot, test::Grown(menus.payButton, -8), Greenish), 0.6) << "the pay button";
    EXPECT_GT(test::ShareOf(feeShot, test::Grown(menus.goBackButton, -8), Reddish), 0.6) << "the go-back button";
    // Bounded from both sides: too little white means no text, too much means a solid block
    // instead of letters.
    const double label = test::ShareOf(feeShot, menus.payLabel, test::NearWhite);
    EXPECT_GT(label, 0.02) << "the pay label is written";
    EXPECT_LT(label, 0.5) << "in glyphs";

    const RgbaImage upgradesShot = Load(upgrades);
    EXPECT_GT(test::ShareOf(upgradesShot, test::Grown(menus.closeButton, -8), Reddish), 0.8) << "the close button";
    EXPECT_GT(test::ShareOf(upgradesShot, test::Grown(menus.speedBuyButton, -8), Greenish), 0.5)
        << "the Speed row can be bought again (200 meat left, 62 the next level)";
    const double level = test::ShareOf(upgradesShot, menus.speedLevel, test::NearWhite);
    EXPECT_GT(level, 0.01) << "the row's level is written";
    // Both samples are thin strips placed from the lower left corner: this one starts 130 above
    // the row's bottom edge, the panel's 10 inside the container's corner.
    const test::Pixel row = test::AverageColor(upgradesShot, Rect{menus.speedRow.x + 20, menus.speedRow.y + 130, 300, 20});
    const test::Pixel panel = test::AverageColor(upgradesShot, Rect{menus.container.x + 10, menus.container.y + 10, 200, 20});
    // Distance in RGB space: a difference of 10 in each channel gives about 17.3 and passes, 8 in
    // each gives about 13.9 and fails.
    EXPECT_GT(glm::distance(row, panel), 15.f) << "the row stands out on the panel";
    // Limits the sum of the channels to 180, so a single channel may exceed 60 if the others are
    // darker.
    EXPECT_LT(panel.r + panel.g + panel.b, 3 * 60.f) << "a dark panel";
}

}  // namespace
