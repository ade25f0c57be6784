// Speech bubbles on the heads-up display: how long they stay and what closes them, where they stand, the yes/no
// buttons, a bubble whose routine is cut short, and the map medal's scene.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../animals/PackWorld.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "framework/PrefKeys.h"
#include "ui/Minimap.h"
#include "support/Bubbles.h"
#include "world/DialogueBox.h"

namespace {

using engine::Vector3;
using packtest::PackWorld;

// Starts ShowDialogue as a coroutine on the level or on a wolf, moves time and the pointer by
// hand, and reads the result off the bubbles that exist in the scene. A bubble is there as soon as
// StartCoroutine returns, so the tests look at it before the first step. MapScene adds a player
// that taps a whole conversation away and notes each text with its speaker.
class Bubbles : public PackWorld {
protected:
    std::vector<engine::Ref<DialogueBox>> Shown() const { return test::ShownBubbles(*level); }
    // A tap: down for one frame, then up.
    void Tap() {
        // The step has to fall between down and up, or no frame would see the pointer down. The
        // release is seen by whichever step follows the tap.
        e->input().PointerDown({540.f, 960.f});
        e->Step();
        e->input().PointerUp();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) e->Step();
    }
};

TEST_F(Bubbles, StayForTheirReadTimeAndCloseOnTheNextFrameWithThePointerDown) {
    struct Case {
        const char* name;
        float tapAt;  // seconds after the start; negative: held from the start; none above 60
        bool hold;
        float closesAt;  // negative: still open after 60 s
    };
    const Case cases[] = {
        {"tap during the read time", 0.5f, false, -1.f},
        {"tap after the read time", 1.5f, false, 1.5f},
        {"finger held from before", -1.f, true, 1.f},
        {"no tap for a minute", 99.f, false, -1.f},
    };
    const float readDur = 1.f;
    for (const Case& c : cases) {
        // Pressed before the routine starts, so the bubble gets no new press, only a pointer that
        // is already down when the read time ends.
        if (c.hold) e->input().PointerDown({540.f, 960.f});
        engine::RoutineHandle bubble =
            level->StartCoroutine(level->ShowDialogue("Hello", readDur, 0.f, leader->body().position()));
        ASSERT_EQ(Shown().size(), 1u) << c.name;
        EXPECT_EQ(Shown()[0]->text->text, "Hello");
        const double start = e->clock().time;
        std::optional<double> closed;
        bool tapped = false;
        while (e->clock().time - start < 60.0 && !closed) {
            // The slack of 1e-4 s keeps a rounding error in the summed frame times from pushing
            // the tap one frame later. A tap time of 99 s lies beyond the 60 s limit and is not
            // reached.
            if (!tapped && c.tapAt >= 0.f && e->clock().time - start >= c.tapAt - 1e-4) {
                tapped = true;
                Tap();
            } else {
                e->Step();
            }
            if (Shown().empty()) closed = e->clock().time - start;
        }
        if (c.closesAt < 0.f) {
            EXPECT_FALSE(closed) << c.name;
            EXPECT_TRUE(bubble.running()) << c.name << ": no time-out";
            level->StopCoroutine(bubble);
            Frames(1);
            EXPECT_TRUE(Shown().empty()) << c.name << ": a stopped bubble goes with its routine";
        } else {
            ASSERT_TRUE(closed) << c.name;
            // A tap due at 1.5 s takes one step itself, so the bubble is seen closed at about
            // 1.517 s; two frames of tolerance cover that.
            EXPECT_NEAR(*closed, c.closesAt, 2.0 / 60.0) << c.name;
            EXPECT_TRUE(bubble.running()) << c.name << ": the pause after the bubble";
            // The routine outlives its bubble by this pause; the extra 0.05 s steps past its end.
            e->RunSeconds(GameplayManager2::afterDialogueWait + 0.05);
            EXPECT_FALSE(bubble.running()) << c.name;
        }
        // The held case still has the pointer down here. Without the release and a frame to see
        // it, the next case would close at 1 s too.
        e->input().PointerUp();
        Frames(1);
    }
}

TEST_F(Bubbles, StandAtTheSpeakersScreenPointRaisedByAFifthOfTheScreenHeight) {
    // 1920 / 5 is 384 exactly; 1081 / 5 is 216.2, and the offset expected is the whole number 216.
    for (const auto& [height, offset] : {std::pair{1920, 384.f}, std::pair{1081, 216.f}}) {
        engine::Screen::SetResolution(1080, height);
        ASSERT_FLOAT_EQ(GameplayManager2::DialogueOffset(), offset) << height;
        const Vector3 speaker = leader->body().position();
        // Taken after the resolution is set, because the screen point depends on it, and before
        // any step can move the wolf or the camera.
        const Vector3 point = engine::Camera::main()->WorldToScreenPoint(speaker);
        engine::RoutineHandle bubble =
            level->StartCoroutine(level->ShowDialogue("Up here", 0.f, GameplayManager2::DialogueOffset(), speaker));
        ASSERT_EQ(Shown().size(), 1u);
        const Vector3 at = Shown()[0]->transform().position();
        EXPECT_NEAR(at.x, point.x, 1e-3f) << height;
        EXPECT_NEAR(at.y, point.y + offset, 1e-3f) << height;
        level->StopCoroutine(bubble);
        Frames(1);
    }
}

TEST_F(Bubbles, AHostDestroyedWhileItsBubbleShowsTakesTheBubbleAlong) {
    // The host is the leader, not the level. Two frames are far less than the 0.3 s read time and
    // there is no tap, so only the host's end can close the bubble.
    leader->StartCoroutine(level->ShowDialogue("Going", 0.3f, 0.f, leader->body().position()));
    ASSERT_EQ(Shown().size(), 1u);
    level->ResetPack();  // the pack is rebuilt: the old leader goes
    Frames(2);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(Bubbles, TheChoiceButtonsEachSetOnlyTheirOwnFlag) {
    level->choiceGroup->alpha = 1.f;  // shown as the boss chats show it
    level->choiceGroup->interactable = level->choiceGroup->blocksRaycasts = true;
    for (const char* button : {"YesButton", "NoButton"}) {
        // Both flags are cleared each round, or the yes flag from the first button would still be
        // set when the second is checked.
        level->yesClicked = level->noClicked = false;
        e->Find(std::string("HUD/ChoiceGroup/") + button, true)->GetComponent<engine::Button>()->OnPointerClick({});
        EXPECT_EQ(level->yesClicked, std::string(button) == "YesButton") << button;
        EXPECT_EQ(level->noClicked, std::string(button) == "NoButton") << button;
    }
}

// The map scene: every bubble tapped away once it may be, with the speakers it stood over.
class MapScene : public Bubbles {
protected:
    struct Line {
        std::string speaker, text;
        bool operator==(const Line&) const = default;
    };
    std::vector<Line> Play(bool& minimapBeforeLast) {
        std::vector<Line> lines;
        level->GetMapMedal();
        // The scene has to switch the joystick off before GetMapMedal returns, or this loop would
        // end with no lines. The frame limit stops a scene that hangs.
        for (int frame = 0; frame < 60 * 40 && !level->JoystickEnabled(); ++frame) {
            const auto shown = Shown();
            if (!shown.empty()) {
                const std::string text = shown[0]->text->text;
                // A bubble still up after its tap is not noted twice. Two equal texts in a row
                // would count as one line.
                if (lines.empty() || lines.back().text != text) {
                    // With five lines noted, the sixth is on screen now, so the preference is read
                    // while the last bubble still stands.
                    if (lines.size() == 5) minimapBeforeLast = e->prefs().GetInt(PrefKeys::kMinimap, 0) != 0;
                    lines.push_back({Speaker(shown[0]->transform().position()), text});
                }
                // Taps within the read time are ignored, so it has to pass first.
                e->RunSeconds(GameplayManager2::mapCutsceneReadDur);
                Tap();
            } else {
                e->Step();
            }
        }
        return lines;
    }
    // The pack member whose screen point, raised by the offset, is nearest to the bubble.
    std::string Speaker(Vector3 at) const {
        std::string best;
        float bestDistance = 1e9f;
        for (const auto& m : level->predators) {
            Vector3 p = engine::Camera::main()->WorldToScreenPoint(m->body().position());
            p.y += GameplayManager2::DialogueOffset();
            // Only x and y count; z of a screen point is not a place on the screen.
            const float d = glm::length(engine::Vector2{p.x - at.x, p.y - at.y});
            if (d < bestDistance) bestDistance = d, best = m == level->predatorLeader ? "leader" : "second";
        }
        return best;
    }
};

TEST_F(MapScene, TheLeaderAndTheSecondMemberTalkThenTheMinimapIsOn) {
    // Texts are compared whole, so the trailing spaces belong to the expected lines.
    const std::vector<Line> expected = {
        {"leader", "看我找到了什么!这是一张地图!"},
        {"second", "一个地图吗?地图是什么?"},
        {"leader", "它是一张告诉你东西在哪里的纸。         "},
        {"leader", "嗯，看起来有很多树和一条河。              "},
        {"leader", "哦，看起来还有一个洞穴。     "},
        {"leader", "我们去看看吧!   "},
    };
    // Starts as true so that the check below also fails if a sixth line never appears and Play
    // leaves the value alone.
    bool minimapBeforeLast = true;
    EXPECT_EQ(Play(minimapBeforeLast), expected);
    EXPECT_FALSE(minimapBeforeLast) << "the map is written only at the end";
    EXPECT_TRUE(level->JoystickEnabled());
    EXPECT_EQ(e->prefs().GetInt(PrefKeys::kMinimap, 0), 1);
    ASSERT_TRUE(Minimap::Instance());
    EXPECT_TRUE(Minimap::Instance()->currentState.running()) << "the map scene switches the minimap on";
}

TEST_F(MapScene, AOneWolfPackHasTheLeaderAskTooAndGetsTheJoystickBack) {
    // Cuts the list before the scene starts, so the line of the second member has to find another
    // speaker.
    level->predators.resize(1);
    bool minimapBeforeLast = true;
    const std::vector<Line> lines = Play(minimapBeforeLast);
    ASSERT_EQ(lines.size(), 6u);
    for (const Line& line : lines) EXPECT_EQ(line.speaker, "leader") << line.text;
    EXPECT_TRUE(level->JoystickEnabled());
}

}  // namespace
