// The small interface pieces: the loading label's dots in game time, the button shine's endless linear sweep,
// the race menu's wave and its select button, the gesture hand's replays in real time (a new play or a second
// end cancels the pending replay), and the level label's two looks by the remote switch.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/animation/Animator.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/Preloader.h"
#include "support/TestSupport.h"
#include "ui/ButtonShine.h"
#include "ui/ChooseRaceMenu.h"
#include "ui/FingerGesturesVisualizer.h"
#include "ui/LevelProgressUI.h"
#include "ui/LoadingText.h"

namespace {

using Gesture = FingerGesturesVisualizer::FingerGestureType;

// An engine with the game manager (the routine host) and nothing else of the world.
std::unique_ptr<engine::Engine> ManagersEngine() {
    // The scene name is the usual one, but the assets folder makes it a scene with the managers
    // alone. The step lets them start before a test uses them.
    auto e = test::MakeEngine({.assetsFolder = test::ManagersOnlyAssetsFolder()});
    e->scenes().LoadScene("OpenWorld");
    e->Step();
    return e;
}

TEST(LoadingText, OneTwoThreeDotsThenOneAgainEveryHalfSecondOfGameTime) {
    auto e = test::MakeEngine();
    auto& object = e->CreateGameObject("Label");
    auto& label = object.AddComponent<engine::Text>();
    object.AddComponent<LoadingText>();
    e->Step();
    EXPECT_EQ(label.text, "加载中.");
    e->RunSeconds(0.25);  // midway between the changes
    const char* expected[] = {"加载中..", "加载中...", "加载中.", "加载中.."};
    for (const char* text : expected) {
        e->RunSeconds(0.5);
        EXPECT_EQ(label.text, text);
    }
    // Two more seconds would bring four changes and end at three dots, so finding two dots shows
    // that the label really stood still.
    engine::Time::setTimeScale(0.f);
    e->RunSeconds(2.0);
    EXPECT_EQ(label.text, std::string("加载中..")) << "game time: it waits while paused";
}

// The sweep runs from x = -220 to endX = 300, a way of 520. After half of its one second it should
// be at 40, and the tolerance of 12 allows about 0.02 s of frame error. At 1.1 s it is a tenth
// into the next sweep, near -168, below the limit of -116.
TEST(ButtonShine, SweepsLinearlyFromTheLeftToItsEndAndStartsOver) {
    auto e = test::MakeEngine();
    auto& object = e->CreateGameObject("Shine");
    auto& rect = object.AddComponent<engine::RectTransform>();
    // Starts away from the sweep's line, so that the check for y = 0 shows the shine sets its own
    // position.
    rect.anchoredPosition = {55.f, 30.f};
    auto& shine = object.AddComponent<ButtonShine>();
    EXPECT_FLOAT_EQ(shine.dur, 1.3f);
    // End and duration are changed before the first step, ahead of the start of the sweep. The
    // default duration is checked above while it is still untouched.
    shine.endX = 300.f;
    shine.dur = 1.f;
    e->Step();
    EXPECT_FLOAT_EQ(rect.anchoredPosition.y, 0.f);
    e->RunSeconds(0.5);
    EXPECT_NEAR(rect.anchoredPosition.x, -220.f + 0.5f * 520.f, 12.f) << "halfway, linear";
    e->RunSeconds(0.6);
    EXPECT_LT(rect.anchoredPosition.x, -220.f + 0.2f * 520.f) << "started over";
}

// The gestures take one second, so normalizedTime can be read as seconds since the last start. No
// end event is set up here, which is why the tests call OnAnimationFinished themselves.
std::shared_ptr<engine::AnimatorController> GestureController() {
    auto controller = std::make_shared<engine::AnimatorController>();
    engine::AnimatorLayerSpec layer;
    layer.states = {{"Idle", 1.f, true}, {"Tap", 1.f, false}, {"SwipeUp", 1.f, false}, {"DragRight", 1.f, false}};
    controller->layers = {layer};
    return controller;
}

// The hint sits on a parent and the animated hand on its child, so the hand can be hidden while
// the hint stays active. The engine needs the game manager, which hosts the routine that waits for
// a replay.
class Gestures : public ::testing::Test {
protected:
    std::unique_ptr<engine::Engine> e = ManagersEngine();
    engine::Ref<FingerGesturesVisualizer> hint;
    engine::Ref<engine::Animator> animator;

    void SetUp() override {
        auto& root = e->CreateGameObject("Hint");
        hint = root.AddComponent<FingerGesturesVisualizer>();
        auto& hand = e->CreateGameObject("Hand", &root.transform());
        animator = hand.AddComponent<engine::Animator>();
        animator->controller = GestureController();
        hint->animator = animator;
        // Hidden at first, so that Activate has to show it.
        hand.SetActive(false);
    }
    std::string State() const { return animator->GetCurrentAnimatorStateInfo().name; }
    float Time() const { return animator->GetCurrentAnimatorStateInfo().normalizedTime; }
    // Real seconds at time scale 0, so that the animation stands and only real-time waits go on.
    void RealSeconds(double s) { e->RunSeconds(s); }
};

// The end is reported at 0.6 s and the pause is 0.3 s, so a wrong replay would start at 0.9 s and
// have run about 0.7 s by the check at 1.6 s. A value above 0.9 therefore rules it out.
TEST_F(Gestures, ActivatePlaysTheGestureAndWithoutRepeatItPlaysOnce) {
    hint->Activate(Gesture::SwipeUp, false, 0.3f);
    EXPECT_TRUE(animator->gameObject().activeSelf());
    EXPECT_EQ(State(), "SwipeUp");
    e->RunSeconds(0.6);
    hint->OnAnimationFinished();
    e->RunSeconds(1.0);
    EXPECT_FALSE(hint->pendingReplay.running());
    EXPECT_GT(Time(), 0.9f) << "not replayed";
    hint->Deactivate();
    EXPECT_FALSE(animator->gameObject().activeSelf());
}

// The end is reported with the time scale at 0 and the pause is 0.5 s: nothing may have happened
// after 0.4 s, and by 0.6 s the gesture must have restarted. It then stays at exactly 0, because
// the animation itself runs in game time.
TEST_F(Gestures, ReplaysAfterItsPauseInRealTimeAlsoWhilePaused) {
    hint->Activate(Gesture::Tap, true, 0.5f);
    e->RunSeconds(0.7);
    engine::Time::setTimeScale(0.f);
    const float before = Time();
    hint->OnAnimationFinished();
    e->RunSeconds(0.4);
    EXPECT_FLOAT_EQ(Time(), before) << "not yet";
    e->RunSeconds(0.2);
    EXPECT_EQ(State(), "Tap");
    EXPECT_FLOAT_EQ(Time(), 0.f) << "replayed from its start while the game is paused";
    engine::Time::setTimeScale(1.f);
}

TEST_F(Gestures, ANewPlayOrASecondEndCancelsThePendingReplay) {
    // A new gesture while a replay waits: only the new one plays.
    hint->Activate(Gesture::Tap, true, 0.5f);
    hint->OnAnimationFinished();
    // The pending replay of Tap would fire at 0.5 s, in the middle of this gesture, and the state
    // after one second would be Tap.
    hint->PlayAnimation(Gesture::DragRight, false, 0.f);
    e->RunSeconds(1.0);
    EXPECT_EQ(State(), "DragRight");
    EXPECT_GT(Time(), 0.9f) << "the old replay never fired";

    // Two ends 0.3 s apart: one replay, 0.5 s after the second.
    hint->PlayAnimation(Gesture::Tap, true, 0.5f);
    e->RunSeconds(0.2);
    hint->OnAnimationFinished();
    e->RunSeconds(0.3);
    hint->OnAnimationFinished();
    e->RunSeconds(0.3);  // the first end's replay would have come now
    EXPECT_GT(Time(), 0.7f) << "the first end's replay was cancelled";
    e->RunSeconds(0.3);
    EXPECT_LT(Time(), 0.2f) << "the second end's replay came";

    // Deactivate cancels too.
    hint->OnAnimationFinished();
    // The wait of one second is twice the pause, so a replay that survived would have had time to
    // show the hand again.
    hint->Deactivate();
    e->RunSeconds(1.0);
    EXPECT_FALSE(animator->gameObject().activeSelf());
}

TEST(ChooseRaceMenu, BothAnimatorsWaveAndTheSelectButtonLoadsTheOpenWorld) {
    auto e = ManagersEngine();
    auto controller = std::make_shared<engine::AnimatorController>();
    engine::AnimatorLayerSpec layer;
    // Idle is there as another state the animators could be in, so finding WaveZ means the menu
    // chose it.
    layer.states = {{"Idle", 1.f, true}, {"WaveZ", 1.f, true}};
    controller->layers = {layer};
    auto& root = e->CreateGameObject("RaceMenu");
    // The menu is wired while inactive, so its two animators are in place when it starts and sets
    // them waving.
    root.SetActive(false);
    auto& menu = root.AddComponent<ChooseRaceMenu>();
    for (auto* field : {&menu.arrowAnimator, &menu.chooseRaceButtonAnimator}) {
        auto& a = e->CreateGameObject("Animated", &root.transform()).AddComponent<engine::Animator>();
        a.controller = controller;
        *field = a;
    }
    root.SetActive(true);
    e->Step();
    EXPECT_EQ(menu.arrowAnimator->GetCurrentAnimatorStateInfo().name, "WaveZ");
    EXPECT_EQ(menu.chooseRaceButtonAnimator->GetCurrentAnimatorStateInfo().name, "WaveZ");
    // A reference that becomes empty when the menu is destroyed. The plain C++ reference above
    // must not be used after the scene has changed.
    const engine::Ref<ChooseRaceMenu> pressed(menu);
    menu.OnPressedSelectRace();
    e->RunSeconds(3.0);
    EXPECT_EQ(e->scenes().GetActiveScene().name, "OpenWorld");
    // ManagersEngine already loaded a scene of this name, so the name by itself does not prove a
    // load; the destroyed menu does.
    EXPECT_FALSE(pressed) << "the open world replaced the scene the menu was in";
}

// Tag and text exclude each other: one of the two is shown in each case. A missing record counts
// like a switch that is off.
TEST(LevelProgressUI, ShowsTheTagOnlyWithTheBadgesSwitchElseThePlainText) {
    struct Case {
        const char* name;
        std::optional<bool> badges;  // none: no remote record yet
        bool tag;
    };
    for (const Case& c : {Case{"no record", std::nullopt, false}, Case{"switch off", false, false},
                          Case{"switch on", true, true}}) {
        // A new engine for each case, and the record is in place before the step, because the
        // label picks its look when it starts.
        auto e = test::MakeEngine();
        Preloader::config.reset();
        if (c.badges) {
            TarnwickConfig config;
            config.levelBadgesEnabled = *c.badges;
            Preloader::config = config;
        }
        auto& root = e->CreateGameObject("Level");
        auto& ui = root.AddComponent<LevelProgressUI>();
        ui.txt = e->CreateGameObject("Text", &root.transform()).AddComponent<engine::Text>();
        ui.levelTag = e->CreateGameObject("Tag", &root.transform());
        e->Step();
        EXPECT_EQ(ui.levelTag->activeSelf(), c.tag) << c.name;
        EXPECT_EQ(ui.txt->gameObject().activeSelf(), !c.tag) << c.name;
        // Cleared inside the loop because the record is static and would otherwise still be set
        // when the next test begins.
        Preloader::config.reset();
    }
}

}  // namespace

namespace {

// Here the clip itself reports its end, unlike in the Gestures tests. After 0.85 s that report
// must have come and the 0.5 s wait must still be running; by 1.4 s the replay has begun and is
// less than a fifth through. The second round shows that a hand put away by Deactivate can be used
// again.
TEST(GestureHand, TheWorldScenesHandReplaysThroughItsOwnAnimationEnd) {
    auto e = test::MakeEngine();
    e->scenes().LoadScene("OpenWorld");
    e->Step();
    const auto object = e->Find("Interface/SafeArea/GestureHand", true);
    ASSERT_TRUE(object);
    FingerGesturesVisualizer& hand = *object->GetComponent<FingerGesturesVisualizer>();
    for (int round = 0; round < 2; ++round) {
        hand.Activate(Gesture::Tap, true, 0.5f);
        EXPECT_TRUE(object->activeSelf());
        e->RunSeconds(0.85);
        EXPECT_TRUE(hand.pendingReplay.running()) << "the clip's end event reached the hand through the relay";
        e->RunSeconds(0.55);
        EXPECT_EQ(hand.animator->GetCurrentAnimatorStateInfo().name, "Tap");
        EXPECT_LT(hand.animator->GetCurrentAnimatorStateInfo().normalizedTime, 0.2f) << "replayed";
        hand.Deactivate();
        EXPECT_FALSE(object->activeSelf());
    }
}

}  // namespace
