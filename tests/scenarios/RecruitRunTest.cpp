// A player's run with the sprint unlocked and meat saved: the leader sprints out of the home cave until the
// stamina runs out, lets go and waits for the wheel to refill, walks to the wise black wolf by the cave, buys it,
// taps through its five lines about the map and runs on with it in its slot. The same input, written as a
// script, plays through the executable to the same purchase; and the next runs, twice in a row, start with the
// recruit in the pack.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "animals/PredatorAnimal.h"
#include "engine/core/Engine.h"
#include "engine/services/Log.h"
#include "scenarios/Scenario.h"
#include "support/Bubbles.h"
#include "support/TestSupport.h"
#include "ui/StaminaWheel.h"
#include "world/GameplayManager2.h"

namespace {

using engine::Ref;
using engine::Vector2;
using engine::Vector3;

constexpr const char* kPrefs = R"({"int": {"tutorial": 0, "UnlockedSprint": 1, "meat": 100}})";
constexpr const char* kStranger = "Strangers/BlackWolf_Lowpoly";
constexpr const char* kRecruitButton = "HUD/RecruitPopup/RecruitButton";
// Straight up the screen, past the knob's normal ring: the sprint zone.
const Vector2 kSprintStick{0.f, 2.45f};

float FlatDistance(Vector3 a, Vector3 b) {
    a.y = b.y = 0.f;
    return glm::length(a - b);
}

// Where member `index` of the pack stands behind the leader.
Vector3 Slot(const GameplayManager2& level, int index) {
    const engine::Transform& leader = level.predatorLeader->body();
    return leader.position() + engine::math::Rotate(leader.rotation(),
                                                    PredatorAnimal::FormationOffset(level.predatorLeader->offsets,
                                                                                    index,
                                                                                    static_cast<int>(level.predators.size())));
}

// What the first run saw.
struct FirstRun {
    bool sprinted = false;      // the leader ran at 1.5 times its pace
    bool ranDry = false;        // the stamina reached 0 with the finger still in the zone
    float speedWhenDry = -1.f;  // the leader's speed then
    bool refilled = false;      // full again after the release
    bool chatted = false;
    bool recruited = false;
    int lines = 0;              // the wise stranger's bubbles
    float fromSlot = -1.f;      // the recruit's distance from its slot, 3 s after the purchase and after a run
    float fromSlotAfterRun = -1.f;
    std::string script;         // what the player did, as an input script
};

FirstRun PlayFirstRun(const test::TempDir& data) {
    FirstRun seen;
    enum class Phase { Sprint, Refill, Meet, Buy, Scene, Follow, Run, Settle, Done } phase = Phase::Sprint;
    double since = 0.0;
    Ref<DialogueBox> bubble;  // the bubble on screen and since when
    double bubbleSince = 0.0;
    scenario::Player player([&](double now, std::vector<app::ScriptCommand>& commands) {
        auto give = [&](app::ScriptCommand c) {
            seen.script += scenario::ScriptLine(now, c);
            commands.push_back(std::move(c));
        };
        const Ref<GameplayManager2> level = GameplayManager2::Instance();
        if (now > 90.0 || phase == Phase::Done) return give(scenario::Quit());
        if (!level || !level->predatorLeader || !level->alreadySettedUpFirstPack || now < 0.5) return;
        PredatorAnimal& leader = *level->predatorLeader;
        const Ref<StaminaWheel> wheel = leader.staminaWheel;
        const Ref<engine::GameObject> strangerObject = engine::Engine::Current().Find(kStranger);
        const Ref<PredatorAnimal> stranger = strangerObject ? strangerObject->GetComponent<PredatorAnimal>() : nullptr;
        if (!wheel || !stranger) return give(scenario::Quit());
        switch (phase) {
            case Phase::Sprint:
                if (leader.joystickDir == Vector2(0.f)) give(scenario::Drag(kSprintStick));
                if (leader.sprinting && std::abs(leader.curSpeed - 1.5f * leader.PackSpeed()) < 1e-3f)
                    seen.sprinted = true;
                if (seen.sprinted && wheel->currentStamina == 0.f) {
                    if (since == 0.0) since = now;
                    if (now - since > 1.0) {  // held a second on an empty wheel
                        seen.ranDry = true;
                        seen.speedWhenDry = leader.curSpeed;
                        give(scenario::Release());
                        phase = Phase::Refill;
                    }
                }
                break;
            case Phase::Refill:
                if (wheel->currentStamina >= wheel->GetCurrentMaxStamina()) {
                    seen.refilled = true;
                    phase = Phase::Meet;
                }
                break;
            case Phase::Meet:
                if (stranger->IsChatting()) {
                    seen.chatted = true;
                    give(scenario::Release());
                    since = now;
                    phase = Phase::Buy;
                } else {
                    give(scenario::Drag(scenario::StickToward(leader.body().position(), stranger->body().position())));
                }
                break;
            case Phase::Buy:
                if (now - since > 0.5) {  // the pop-up has popped in
                    give(scenario::Press(kRecruitButton));
                    phase = Phase::Scene;
                }
                break;
            case Phase::Scene: {
                // Each line is read for a moment, then tapped away; the joystick comes back at the end.
                const auto shown = test::ShownBubbles(*level);
                if (!shown.empty() && shown[0] != bubble) {
                    bubble = shown[0];
                    bubbleSince = now;
                    ++seen.lines;
                } else if (!shown.empty() && now - bubbleSince > 0.8) {
                    give(scenario::Tap(Vector2{540.f, 960.f}));
                    bubbleSince = now;
                } else if (shown.empty() && level->JoystickEnabled() && seen.lines > 0) {
                    since = now;
                    phase = Phase::Follow;
                }
                break;
            }
            case Phase::Follow:
                seen.recruited = level->getIdx(*stranger) == 1;
                if (now - since > 3.0) {
                    seen.fromSlot = FlatDistance(stranger->body().position(), Slot(*level, 1));
                    give(scenario::Drag(Vector2{0.f, 1.f}));
                    since = now;
                    phase = Phase::Run;
                }
                break;
            case Phase::Run:
                if (now - since > 3.0) {
                    give(scenario::Release());
                    since = now;
                    phase = Phase::Settle;
                }
                break;
            case Phase::Settle:
                if (now - since > 3.0) {
                    seen.fromSlotAfterRun = FlatDistance(stranger->body().position(), Slot(*level, 1));
                    phase = Phase::Done;
                }
                break;
            case Phase::Done: break;
        }
    });
    auto game = scenario::StartGame(scenario::OptionsFor(data.path()));
    EXPECT_EQ(scenario::Play(*game, player), app::kExitOk);
    return seen;
}

// A later run: how far the recruit stands from its slot after the pack has run a while, or none when it is not
// the pack's second member.
std::optional<float> PlayLaterRun(const test::TempDir& data) {
    std::optional<float> fromSlot;
    scenario::Player player([&](double now, std::vector<app::ScriptCommand>& commands) {
        const Ref<GameplayManager2> level = GameplayManager2::Instance();
        if (now > 12.0) return commands.push_back(scenario::Quit());
        if (!level || !level->predatorLeader || !level->alreadySettedUpFirstPack) return;
        if (std::abs(now - 1.0) < 1e-9) commands.push_back(scenario::Drag(Vector2{0.f, 1.f}));
        if (std::abs(now - 6.0) < 1e-9) commands.push_back(scenario::Release());
        if (now >= 10.0 && !fromSlot) {
            const Ref<engine::GameObject> object = engine::Engine::Current().Find(kStranger);
            const Ref<PredatorAnimal> stranger = object ? object->GetComponent<PredatorAnimal>() : nullptr;
            if (!stranger || level->getIdx(*stranger) != 1) return commands.push_back(scenario::Quit());
            fromSlot = FlatDistance(stranger->body().position(), Slot(*level, 1));
            commands.push_back(scenario::Quit());
        }
    });
    auto game = scenario::StartGame(scenario::OptionsFor(data.path()));
    EXPECT_EQ(scenario::Play(*game, player), app::kExitOk);
    return fromSlot;
}

TEST(RecruitRun, SprintDryRefillBuyTheStrangerAndItStaysInThePackRunAfterRun) {
    test::TempDir data, replay, scratch;
    test::WriteFile(data / "prefs.json", kPrefs);
    test::WriteFile(replay / "prefs.json", kPrefs);

    const FirstRun seen = PlayFirstRun(data);
    EXPECT_TRUE(seen.sprinted);
    EXPECT_TRUE(seen.ranDry);
    EXPECT_GT(seen.speedWhenDry, 0.f);
    EXPECT_LT(seen.speedWhenDry, 7.f) << "no sprint factor on an empty wheel";
    EXPECT_TRUE(seen.refilled);
    EXPECT_TRUE(seen.chatted);
    EXPECT_EQ(seen.lines, 5);
    EXPECT_TRUE(seen.recruited) << "the black wolf is the pack's second member";
    EXPECT_LT(seen.fromSlot, 0.6f);
    EXPECT_LT(seen.fromSlotAfterRun, 0.6f);
    const std::string prefs = test::ReadFile(data / "prefs.json");
    EXPECT_NE(prefs.find("\"BlackWolf_Lowpoly_bought\": 1"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("\"meat\": 70"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("\"minimap\": 1"), std::string::npos) << "the wise one gave the map";

    // The same input through the executable buys the same wolf for the same price.
    test::WriteFile(scratch / "recruit.txt", seen.script + "90 quit\n");
    const test::ExecutableRun run = test::RunExecutable(
        "--data-dir " + test::Quote(replay.path()) + " --input " + test::Quote(scratch / "recruit.txt"),
        scratch.path());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("pack: Black Wolf joins the pack"), std::string::npos) << run.output;
    EXPECT_EQ(test::ReadFile(replay / "prefs.json"), prefs);

    // Two later runs in a row start with it following in its slot.
    for (int later = 0; later < 2; ++later) {
        SCOPED_TRACE(later);
        const std::optional<float> fromSlot = PlayLaterRun(data);
        ASSERT_TRUE(fromSlot) << "the recruit is in the pack";
        EXPECT_LT(*fromSlot, 0.6f);
    }
    EXPECT_NE(test::ReadFile(data / "prefs.json").find("\"meat\": 70"), std::string::npos);
}

}  // namespace
