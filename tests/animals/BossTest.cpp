// The bosses: the chat when the leader runs into one (lines, bubble offsets, analytics, the yes/no outcome),
// the camera shots of the chat, the reset to the spawn pose, the slow motion of the killing bite in real time,
// and the arena's exit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PackWorld.h"
#include "animals/ExitBossTrigger.h"
#include "engine/core/Layers.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/sdk/Sdk.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "framework/GameManager.h"
#include "framework/Utils.h"
#include "support/Bubbles.h"
#include "ui/Minimap.h"
#include "world/CameraBehaviour.h"

namespace {

using engine::Vector3;
using packtest::PackWorld;

// Fixture that keeps one boss at a time at a fixed arena spot. A chat runs in a set order:
// MakeBoss puts a fresh boss there, Touch brings the leader into contact, TalkToTheChoice taps
// through the bubbles until the yes/no group is interactable, and Choose presses one of its
// buttons.
class Boss : public PackWorld {
protected:
    engine::Ref<PreyAnimal> boss;
    static constexpr float kArenaX = 60.f, kArenaZ = 60.f;

    // Replaces the boss of the previous case. A frame passes between destroying the old one and
    // spawning the new one, so that the two do not share the spot. A failing ASSERT leaves this
    // helper but not the calling test.
    void MakeBoss(const std::string& name) {
        if (boss) {
            boss->gameObject().SetActive(false);
            engine::Destroy(boss->gameObject());
        }
        e->Step();
        boss = engine::Ref<PreyAnimal>(&Spawn<PreyAnimal>("templates/bosses/" + name, OnGround(kArenaX, kArenaZ)));
        e->Step();
        ASSERT_TRUE(boss->isBoss);
        ASSERT_EQ(boss->preyState, PreyAnimal::PreyState::Idle);
    }
    // The leader walks into the boss from a few steps in front of it.
    void Touch() {
        // Two placements with a frame each: first 6 units away, then 1.2 in front of the boss, so
        // that the contact is a fresh one even if the leader already stood there. Yaw 180 turns it
        // towards -z.
        Place(*leader, OnGround(kArenaX, kArenaZ + 6.f), 180.f);
        e->Step();
        Place(*leader, boss->body().position() + boss->body().forward() * 1.2f, 180.f);
        e->Step();
    }
    bool ChoiceShown() const { return level->choiceGroup->interactable; }
    void Choose(bool yes) {
        e->Find(yes ? "HUD/ChoiceGroup/YesButton" : "HUD/ChoiceGroup/NoButton", true)
            ->GetComponent<engine::Button>()
            ->OnPointerClick({});
    }
    struct Bubble {
        std::string text;
        float raisedBy;  // pixels above the boss's screen point
    };
    // Plays the chat to the choice: every bubble is tapped away once it may be.
    std::vector<Bubble> TalkToTheChoice() {
        std::vector<Bubble> seen;
        // The cap of 1800 frames ends the loop if the choice does not come, so a caller that
        // depends on the choice has to check ChoiceShown afterwards.
        for (int frame = 0; frame < 60 * 30 && !ChoiceShown(); ++frame) {
            const auto shown = test::ShownBubbles(*level);
            // A bubble stays up for many frames, so only a text that differs from the last one
            // recorded counts as a new line. Two equal lines in a row would count as one.
            if (!shown.empty() && (seen.empty() || seen.back().text != shown[0]->text->text)) {
                // Both points are taken in the same frame, before the tap, so a camera still on
                // the move does not distort the offset.
                const Vector3 point = engine::Camera::main()->WorldToScreenPoint(boss->body().position());
                seen.push_back({shown[0]->text->text, shown[0]->transform().position().y - point.y});
                e->RunSeconds(0.5);
                e->input().PointerDown({540.f, 960.f});
                // The frame between press and release lets the game see the pointer down.
                e->Step();
                e->input().PointerUp();
            }
            e->Step();
        }
        return seen;
    }
    int Analytics(const std::string& name) const {
        int n = 0;
        for (const auto& ev : e->sdk().events()) n += ev.levelName == name;
        return n;
    }
};

TEST_F(Boss, EachChatSaysItsLinesAboveTheBossAndSendsItsEvent) {
    struct Case {
        const char* name;
        const char* analytics;  // null: none
        std::vector<std::string> lines;
        // The bubble's height above the boss as a share of the screen: 9 means a ninth of the
        // screen height, 4 a quarter.
        int divisor;
    };
    const std::vector<Case> cases = {
        {"GiantMoose", "reachedBossMoose", {"我是一只强壮而快速的驼鹿。我打赌你抓不到我"}, 9},
        {"GiantGorilla",
         "reachedGorilla",
         {"You've been encroaching on my territory and stealing my food! I won't stand for it any longer.",
          "If you cannot defeat me in a chase, you must leave at once."},
         3},
        {"Lion",
         nullptr,
         {"Everything the light touches is my kingdom.", "Catch me to prove you are worthy of being in my lands."},
         9},
        {"Rhino", nullptr, {"Who dares challenge the might of the Rhino?"}, 4},
    };
    for (const Case& c : cases) {
        MakeBoss(c.name);
        const std::size_t eventsBefore = e->sdk().events().size();
        Touch();
        EXPECT_FALSE(level->JoystickEnabled()) << c.name;
        const std::vector<Bubble> seen = TalkToTheChoice();
        ASSERT_EQ(seen.size(), c.lines.size()) << c.name;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].text, c.lines[i]) << c.name;
            EXPECT_NEAR(seen[i].raisedBy, static_cast<float>(engine::Screen::height()) / c.divisor, 2.f) << c.name;
        }
        EXPECT_TRUE(ChoiceShown()) << c.name;
        EXPECT_FALSE(level->cardsMenuButtonCanvasGroup->gameObject().activeSelf()) << c.name;
        const std::size_t sent = e->sdk().events().size() - eventsBefore;
        EXPECT_EQ(sent, c.analytics ? 1u : 0u) << c.name;
        if (c.analytics) {
            EXPECT_EQ(e->sdk().events().back().levelName, c.analytics);
        }
        // The refusal closes the chat. With the choice still up, TalkToTheChoice would return at
        // once in the next case, without a single bubble.
        Choose(false);
        e->Step();
    }
}

// The camera has settled into a fixed shot: at `spot`, looking at `lookPoint`.
void ExpectShot(const engine::Transform& camera, Vector3 spot, Vector3 lookPoint, const std::string& what) {
    // The shot is judged by place and by direction. Both vectors in the dot product have length 1,
    // so 0.9995 allows about 1.8 degrees between the view and the line to the look point.
    EXPECT_LT(glm::distance(camera.position(), spot), 0.05f) << what;
    EXPECT_GT(glm::dot(camera.forward(), glm::normalize(lookPoint - camera.position())), 0.9995f) << what;
}

TEST_F(Boss, EachChatIsFilmedFromItsOwnSpotThenFromTheLeadersAndTheFreeFollowComesBack) {
    struct Case {
        const char* name;
        // A pointer to member picks the level's field for each boss; the loop reads it from the
        // running level with .* below.
        engine::Ref<engine::Transform> GameplayManager2::*spot;
    };
    const Case cases[] = {{"GiantMoose", &GameplayManager2::bossMooseCamPos},
                          {"GiantGorilla", &GameplayManager2::bossGorillaCamPos},
                          {"Lion", &GameplayManager2::bossLionCamPos},
                          {"Rhino", &GameplayManager2::rhinoCamPos}};
    const engine::Transform& camera = engine::Camera::main()->transform();
    for (const Case& c : cases) {
        MakeBoss(c.name);
        const engine::Ref<engine::Transform> spot = (*level).*c.spot;
        ASSERT_TRUE(spot && leader->meCam) << c.name;
        Touch();
        // Waits up to 300 frames for the first bubble without tapping it, since a tap would move
        // the chat on before the shot is measured.
        for (int frame = 0; frame < 60 * 5 && test::ShownBubbles(*level).empty(); ++frame) e->Step();
        ASSERT_FALSE(test::ShownBubbles(*level).empty()) << c.name;
        // The bubble waits for its tap: the shot settles meanwhile.
        e->RunSeconds(4.0);
        // The look point lies midway between the two bodies and 1 unit up: with z = 60 and z =
        // 61.2 it would be at z = 60.6.
        const Vector3 between = (boss->body().position() + leader->body().position()) * 0.5f + Vector3{0.f, 1.f, 0.f};
        ExpectShot(camera, spot->position(), between, std::string(c.name) + ": the chat's shot");

        TalkToTheChoice();
        ASSERT_TRUE(ChoiceShown()) << c.name;
        e->RunSeconds(3.0);
        ExpectShot(camera, leader->meCam->position(), leader->body().position(), std::string(c.name) + ": the choice");

        Choose(false);
        e->RunSeconds(2.0);
        // The follow spot is the leader's position plus a world offset; the leader's heading does
        // not enter into it.
        const Vector3 behind = leader->body().position() + CameraBehaviour::Instance()->diff;
        EXPECT_LT(glm::distance(camera.position(), behind), 0.05f) << c.name << ": the free follow";
    }
}

// One boss goes through two refusals and then an acceptance, so each chat starts from what the
// last answer left behind. The 10 hit points tell the answers apart: no keeps them, yes brings
// them back to totalHP.
TEST_F(Boss, YesRestoresTheHitPointsAndTheBossRunsNoLeavesItIdleAndANewTouchTalksAgain) {
    MakeBoss("GiantMoose");
    boss->HP = 10;  // hurt in an earlier fight
    for (int round = 0; round < 2; ++round) {
        Touch();
        TalkToTheChoice();
        Choose(false);
        e->Step();
        EXPECT_FALSE(level->yesClicked || level->noClicked) << "both flags clear after the choice";
        EXPECT_FALSE(ChoiceShown());
        EXPECT_TRUE(level->JoystickEnabled());
        EXPECT_EQ(boss->preyState, PreyAnimal::PreyState::Idle);
        EXPECT_EQ(boss->HP, 10);
        EXPECT_FALSE(level->engagedPreys.Contains(*boss));
        Place(*leader, OnGround(kArenaX, kArenaZ + 12.f));
        e->Step();
    }
    EXPECT_EQ(Analytics("reachedBossMoose"), 2) << "each chat sends its event";

    Touch();
    TalkToTheChoice();
    Choose(true);
    e->Step();
    EXPECT_FALSE(level->yesClicked || level->noClicked);
    EXPECT_EQ(boss->HP, boss->totalHP);
    EXPECT_FALSE(level->returnHomeButton->gameObject().activeSelf());
    EXPECT_EQ(boss->preyState, PreyAnimal::PreyState::Idle) << "the run starts 0.4 s later";
    e->RunSeconds(0.45);
    ASSERT_TRUE(Minimap::Instance());
    EXPECT_FALSE(Minimap::Instance()->currentState.running()) << "the chat switched the minimap off";
    EXPECT_EQ(boss->preyState, PreyAnimal::PreyState::Escaping);
    EXPECT_TRUE(level->engagedPreys.Contains(*boss));
}

// The reset runs as the boss's own state. What it has to undo is first set to values unlike the
// fresh ones, since a field left at its default would pass without any reset.
TEST_F(Boss, AResetPutsItBackIdleAndLetsEveryEngagedPreyGoButKeepsItsHitPoints) {
    MakeBoss("GiantGorilla");
    const Vector3 spawn = boss->body().position();
    PreyAnimal& deer = Spawn<PreyAnimal>("templates/prey/Deer", OnGround(150.f, 150.f));
    // The deer has no part in this fight: it shows that the reset empties the whole list, not just
    // the boss's entry.
    level->engagedPreys.Add(deer);
    level->engagedPreys.Add(*boss);
    boss->HP = 42;
    boss->targetedProgress = 0.7f;
    boss->currentWaypointIndex = 3;
    Place(*boss, OnGround(kArenaX + 10.f, kArenaZ + 5.f), 45.f);
    boss->ChangeState(boss->BossReset());
    e->Step();
    EXPECT_LT(packtest::FlatDistance(boss->body().position(), spawn), 1e-3f);
    EXPECT_EQ(boss->preyState, PreyAnimal::PreyState::Idle);
    EXPECT_EQ(level->engagedPreys.size(), 0u);
    EXPECT_EQ(boss->HP, 42);
    EXPECT_EQ(boss->targetedProgress, 0.f);
    EXPECT_EQ(boss->currentWaypointIndex, 0);
}

TEST_F(Boss, TheKillSlowMotionStandsStillThenRunsAtHalfSpeedAndEndsAtFullSpeedEvenWithoutTheBoss) {
    // A killed boss stays cleared, so each round fights another one.
    for (bool bossGone : {false, true}) {
        MakeBoss(bossGone ? "Lion" : "Rhino");
        boss->HP = 0;
        // With no hit points left, a bite of 0 damage is enough to count as the kill.
        boss->GetHurt(0.f);  // the killing bite's freeze starts the slow motion
        boss->HP = 0;
        // Measured in real time, because the game clock stands still while the time scale is 0.
        const double start = engine::Time::realtimeSinceStartup();
        // With the boss gone right after the bite, something else has to bring time back to full
        // speed.
        if (bossGone) engine::Destroy(boss->gameObject());
        struct Sample {
            double at;
            float scale;
        };
        // Seconds after the bite, in rising order because the clock only moves forward. The
        // samples enclose the two changes: from standstill to half speed between 0.7 and 0.8, from
        // half to full speed between 2.2 and 2.3.
        const Sample samples[] = {{0.1, 0.f}, {0.7, 0.f}, {0.8, 0.5f}, {2.2, 0.5f}, {2.3, 1.f}, {3.0, 1.f}};
        for (const Sample& s : samples) {
            while (engine::Time::realtimeSinceStartup() - start < s.at) e->Step();
            EXPECT_FLOAT_EQ(engine::Time::timeScale(), s.scale)
                << "at " << s.at << (bossGone ? " without the boss" : "");
            // The settings menu's pause and resume would break into the slow motion: its button is away meanwhile.
            EXPECT_EQ(level->settingsButton->activeSelf(), s.at > 2.25) << "at " << s.at;
        }
    }
}

// A reset takes three things: the leader as the crosser, a boss that still exists, and a fight
// that is on, meaning Escaping or Fleeing. Each row that expects no reset lacks one of them.
TEST_F(Boss, TheArenaExitResetsAFightThatIsOnAndOnlyForTheLeader) {
    struct Case {
        const char* name;
        PreyAnimal::PreyState state;
        bool destroyed;
        bool byLeader;
        bool resets;
    };
    const Case cases[] = {
        {"idle boss", PreyAnimal::PreyState::Idle, false, true, false},
        {"escaping boss", PreyAnimal::PreyState::Escaping, false, true, true},
        {"hunted boss", PreyAnimal::PreyState::Fleeing, false, true, true},
        {"escaping boss, a follower leaves", PreyAnimal::PreyState::Escaping, false, false, false},
        {"killed boss", PreyAnimal::PreyState::Escaping, true, true, false},
    };
    level->isHomeEnabled = true;
    for (const Case& c : cases) {
        MakeBoss("Lion");
        const Vector3 spawn = boss->body().position();
        // Five units off the spawn point, so that the position shows the outcome: back at the
        // spawn after a reset, still away without one.
        Place(*boss, OnGround(kArenaX + 5.f, kArenaZ), 90.f);
        // Only the field is written, without ChangeState, so this line does not send the boss
        // running.
        boss->preyState = c.state;
        if (c.state == PreyAnimal::PreyState::Fleeing) boss->hunted = true;
        level->ToggleReturnHomeButton(false);
        // An exit volume of its own, so that it outlives a killed boss.
        engine::GameObject& exit = e->CreateGameObject("Exit");
        exit.setLayer(*engine::NameToLayer("Ignore Raycast"));
        exit.transform().setPosition(OnGround(kArenaX, kArenaZ + 20.f));
        auto& volume = exit.AddComponent<engine::BoxCollider>();
        volume.isTrigger = true;
        volume.size = Vector3{4.f, 4.f, 4.f};
        exit.AddComponent<ExitBossTrigger>().boss = boss;
        const Vector3 wall = exit.transform().position();
        if (c.destroyed) {
            boss->gameObject().SetActive(false);
            engine::Destroy(boss->gameObject());
        }
        PredatorAnimal& crosser = c.byLeader ? *leader : *pup;
        Place(crosser, OnGround(wall.x, wall.z));
        e->Step();
        e->Step();
        if (c.destroyed) {
            EXPECT_FALSE(boss) << c.name;
            EXPECT_FALSE(level->returnHomeButton->gameObject().activeSelf()) << c.name;
            // This skips the cleanup at the end of the loop, which a following case would need, so
            // the killed boss has to stay the last row.
            continue;
        }
        EXPECT_EQ(packtest::FlatDistance(boss->body().position(), spawn) < 1e-3f, c.resets) << c.name;
        EXPECT_EQ(boss->preyState == PreyAnimal::PreyState::Idle, c.resets || c.state == PreyAnimal::PreyState::Idle)
            << c.name;
        EXPECT_EQ(level->returnHomeButton->gameObject().activeSelf(), c.resets) << c.name;
        // The crosser leaves before the volume is destroyed, so the next case enters its own
        // volume from outside.
        Place(crosser, OnGround(150.f, 160.f));
        engine::Destroy(exit);
        e->Step();
    }
}

}  // namespace
