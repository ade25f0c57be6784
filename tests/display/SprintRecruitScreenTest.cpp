// The stamina wheel and the recruit pop-up as the window draws them. A headless run through the driver plays
// what a player does (sprint out of the cave, then walk to the black wolf) and notes the moments and where the
// widgets lie; the same input played by the executable in a window, twice in a row, gives the screenshots of
// those moments: the wheel's first section half full in yellow with the usage band and the empty rest dark, the
// later sections not drawn; the pop-up's panel with its green buy button and the price in white.

#include <gtest/gtest.h>

#include <optional>

#include "animals/PredatorAnimal.h"
#include "display/PictureChecks.h"
#include "display/VirtualDisplay.h"
#include "engine/core/Engine.h"
#include "engine/display/PngFile.h"
#include "engine/ui/RectTransform.h"
#include "scenarios/Scenario.h"
#include "support/TestSupport.h"
#include "ui/StaminaWheel.h"
#include "world/GameplayManager2.h"

namespace {

using engine::Rect;
using engine::Ref;
using engine::Vector2;
using engine::display::RgbaImage;

constexpr const char* kPrefs = R"({"int": {"tutorial": 0, "UnlockedSprint": 1, "meat": 100}})";

bool Yellow(const test::Pixel& p) { return p.r > 200 && p.g > 170 && p.b < 90; }
bool Dark(const test::Pixel& p) { return p.r < 70 && p.g < 70 && p.b < 80; }
bool Green(const test::Pixel& p) { return p.g > 140 && p.r < 110 && p.b < 120; }
bool Panel(const test::Pixel& p) { return p.r < 60 && p.g > 50 && p.g < 110 && p.b > 60 && p.b < 120; }

Rect RectOf(const engine::GameObject& o) { return o.GetComponent<engine::RectTransform>()->rect(); }

struct Moments {
    std::string script;
    std::optional<double> wheelAt;  // the wheel shows, its stamina a little under half
    Rect section1, section2;
    std::optional<double> popupAt;  // the pop-up has popped in
    Rect popup, button, price;
};

Moments Watch(const test::TempDir& data) {
    Moments m;
    enum class Phase { Sprint, Walk, Chat, Shot, Done } phase = Phase::Sprint;
    scenario::Player player([&](double now, std::vector<app::ScriptCommand>& commands) {
        auto give = [&](app::ScriptCommand c) {
            m.script += scenario::ScriptLine(now, c);
            commands.push_back(std::move(c));
        };
        const Ref<GameplayManager2> level = GameplayManager2::Instance();
        if (now > 40.0 || phase == Phase::Done) return commands.push_back(scenario::Quit());
        if (!level || !level->predatorLeader || !level->alreadySettedUpFirstPack || now < 0.5) return;
        engine::Engine& e = engine::Engine::Current();
        PredatorAnimal& leader = *level->predatorLeader;
        const Ref<StaminaWheel> wheel = leader.staminaWheel;
        const Ref<engine::GameObject> object = e.Find("Strangers/BlackWolf_Lowpoly");
        const Ref<PredatorAnimal> stranger = object ? object->GetComponent<PredatorAnimal>() : nullptr;
        if (!wheel || !stranger) return commands.push_back(scenario::Quit());
        switch (phase) {
            case Phase::Sprint:
                if (leader.joystickDir == Vector2(0.f)) give(scenario::Drag(Vector2{0.f, 2.45f}));
                if (wheel->gameObject().activeSelf() && wheel->canvasGroup->alpha >= 1.f &&
                    wheel->currentStamina < 45.f) {
                    m.wheelAt = now;
                    m.section1 = RectOf(*e.Find("StaminaWheel/Sections/Section1"));
                    m.section2 = RectOf(*e.Find("StaminaWheel/Sections/Section2"));
                    phase = Phase::Walk;
                }
                break;
            case Phase::Walk:
                if (stranger->IsChatting()) {
                    give(scenario::Release());
                    phase = Phase::Chat;
                } else {
                    give(scenario::Drag(scenario::StickToward(leader.body().position(), stranger->body().position())));
                }
                break;
            case Phase::Chat:
                if (level->recruitPopup->transform().localScale().x > 0.999f) {
                    m.popupAt = now;
                    phase = Phase::Shot;
                }
                break;
            case Phase::Shot:
                // The rectangles as laid out for the frame of the shot (drawn after this frame's steps).
                m.popup = RectOf(*level->recruitPopup);
                m.button = RectOf(*e.Find("HUD/RecruitPopup/RecruitButton"));
                m.price = RectOf(level->recruitPriceText->gameObject());
                phase = Phase::Done;
                break;
            case Phase::Done: break;
        }
    });
    auto game = scenario::StartGame(scenario::OptionsFor(data.path()));
    EXPECT_EQ(scenario::Play(*game, player), app::kExitOk);
    return m;
}

RgbaImage Load(const std::filesystem::path& path) {
    RgbaImage image;
    auto error = engine::display::ReadPng(path, image);
    EXPECT_FALSE(error) << *error;
    return image;
}

TEST(SprintRecruitScreen, TheWheelDrainsInYellowAndThePopupOffersTheStranger) {
    REQUIRE_VIRTUAL_DISPLAY(display);
    test::TempDir watched, data, scratch;
    test::WriteFile(watched / "prefs.json", kPrefs);
    const Moments m = Watch(watched);
    ASSERT_TRUE(m.wheelAt && m.popupAt) << m.script;
    ASSERT_GT(m.popup.width, 0.f);
    test::WriteFile(scratch / "run.txt", m.script + std::to_string(*m.popupAt + 1.0) + " quit\n");

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        test::WriteFile(data / "prefs.json", kPrefs);
        const auto wheelShot = scratch / ("wheel" + std::to_string(run) + ".png");
        const auto popupShot = scratch / ("popup" + std::to_string(run) + ".png");
        const auto r = test::RunExecutable("--data-dir " + test::Quote(data.path()) + " --input " +
                                               test::Quote(scratch / "run.txt") + " --screenshot " +
                                               std::to_string(*m.wheelAt) + " " + test::Quote(wheelShot) +
                                               " --screenshot " + std::to_string(*m.popupAt) + " " +
                                               test::Quote(popupShot),
                                           scratch.path(), display.env());
        ASSERT_EQ(r.exitCode, 0) << r.output;

        // The first section: stamina in yellow from the left, the dark empty part on the right; the second
        // section is not usable at 100 points and is not drawn.
        const RgbaImage wheel = Load(wheelShot);
        const Rect s = m.section1;
        EXPECT_GT(test::ShareOf(wheel, Rect{s.x + 4, s.y + 4, s.width * 0.3f, s.height - 8}, Yellow), 0.9);
        EXPECT_GT(test::ShareOf(wheel, Rect{s.x + s.width * 0.6f, s.y + 4, s.width * 0.35f, s.height - 8}, Dark), 0.9);
        EXPECT_LT(test::ShareOf(wheel, test::Grown(m.section2, -4), Yellow), 0.05);
        EXPECT_LT(test::ShareOf(wheel, test::Grown(m.section2, -4), Dark), 0.5);

        // The pop-up: its panel, the green buy button and the price's white digits.
        const RgbaImage popup = Load(popupShot);
        EXPECT_GT(test::ShareOf(popup, Rect{m.popup.x + 8, m.popup.yMax() - 40, m.popup.width - 16, 20}, Panel), 0.8);
        EXPECT_GT(test::ShareOf(popup, test::Grown(m.button, -30), Green), 0.5) << "the button behind its label";
        const double ink = test::ShareOf(popup, m.price, test::NearWhite);
        EXPECT_GT(ink, 0.01) << "the price is written";
        EXPECT_LT(ink, 0.5);
    }
}

}  // namespace
