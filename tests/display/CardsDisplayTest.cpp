// The cards screen in the window on a virtual display: opened with a tap on the cards button, closed with its
// close button and opened again, its pack row and collection show the cards as separate rectangles side by side
// in rows, each inside the screen, both times.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "display/PictureChecks.h"
#include "display/VirtualDisplay.h"
#include "engine/display/PngFile.h"
#include "support/TestSupport.h"

namespace {

using engine::display::RgbaImage;

constexpr float kWidth = 1080, kHeight = 1920;

RgbaImage Load(const std::filesystem::path& path) {
    RgbaImage image;
    const auto error = engine::display::ReadPng(path, image);
    EXPECT_FALSE(error) << *error;
    return image;
}

// The screen's dark backdrop, where no card is.
bool Backdrop(const test::Pixel& p) { return glm::distance(p, test::Pixel(25.5f, 25.5f, 38.25f)) < 20.f; }

using Run = std::pair<float, float>;  // from, to, in logical pixels

// The stretches of card (anything but the backdrop) along a line of the picture: a row at logical height `at`
// (across) or a column at logical x `at` (upwards, from `from` to `to`).
std::vector<Run> Stretches(const RgbaImage& image, float at, bool across, float from, float to) {
    const float sx = float(image.width) / kWidth, sy = float(image.height) / kHeight;
    const float scale = across ? sx : sy;
    const int first = int(std::ceil(from * scale)), last = int(to * scale);
    std::vector<Run> out;
    bool inside = false;
    for (int i = first; i <= last; ++i) {
        bool card = false;
        if (i < last) {
            const int x = across ? i : int(at * sx);
            const int y = across ? int((kHeight - at) * sy) : image.height - 1 - i;
            const auto* p = &image.pixels[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4];
            card = !Backdrop(test::Pixel(p[0], p[1], p[2]));
        }
        if (card && !inside) out.emplace_back(i / scale, 0.f);
        if (!card && inside) out.back().second = i / scale;
        inside = card;
    }
    return out;
}

// Four stretches of about `width`, about `gap` apart, inside the screen.
void ExpectRowOfFour(const std::vector<Run>& runs, float width, float gap, const std::string& what) {
    ASSERT_EQ(runs.size(), 4u) << what;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_NEAR(runs[i].second - runs[i].first, width, 4.f) << what << ", card " << i;
        EXPECT_GE(runs[i].first, 0.f) << what;
        EXPECT_LE(runs[i].second, kWidth) << what;
        if (i > 0) {
            EXPECT_NEAR(runs[i].first - runs[i - 1].second, gap, 4.f) << what << ", gap " << i;
        }
    }
}

TEST(CardsDisplay, TheCardsSitInSeparateRowsInsideTheScreenAtEachOpening) {
    REQUIRE_VIRTUAL_DISPLAY(display);
    // A step, so that the cards button shows; the button, the screen's close button, the button again.
    const char* script = "0.5 drag 0 1\n1.5 release\n3 tap 120 1600\n5 tap 1000 1840\n6 tap 120 1600\n";
    test::TempDir data, scratch;
    test::WriteFile(data / "prefs.json", R"({"int": {"tutorial": 0}})");
    test::WriteFile(scratch / "run.txt", script);
    const auto first = scratch / "first.png", second = scratch / "second.png";
    const auto r = test::RunExecutable("--data-dir " + test::Quote(data.path()) + " --input " +
                                           test::Quote(scratch / "run.txt") + " --seconds 8 --screenshot 4 " +
                                           test::Quote(first) + " --screenshot 7.5 " + test::Quote(second),
                                       scratch.path(), display.env());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const auto& shot : {first, second}) {
        SCOPED_TRACE(shot.filename().string());
        const RgbaImage image = Load(shot);
        // The pack row: the leader's card and the empty slots, 235 wide and 20 apart, across the middle.
        ExpectRowOfFour(Stretches(image, 1620.f, true, 0.f, kWidth), 235.f, 20.f, "the pack row");
        // The collection's first two rows, under the pack row, then a column of cards down the scroll view.
        ExpectRowOfFour(Stretches(image, 1130.f, true, 0.f, kWidth), 240.f, 20.f, "the collection's first row");
        ExpectRowOfFour(Stretches(image, 790.f, true, 0.f, kWidth), 240.f, 20.f, "the collection's second row");
        const auto column = Stretches(image, 150.f, false, 100.f, 1320.f);
        ASSERT_GE(column.size(), 3u) << "rows down the scroll view";
        for (std::size_t i = 0; i + 1 < column.size(); ++i) {
            EXPECT_NEAR(column[i + 1].first - column[i].second, 20.f, 4.f) << "the gap between rows " << i;
            if (i > 0) {
                EXPECT_NEAR(column[i].second - column[i].first, 320.f, 4.f) << "row " << i;
            }
        }
    }
}

}  // namespace
