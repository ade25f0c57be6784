// The tween scheduler: eases, delays, loops, callbacks, kills, game and real time, owners and targets, and the
// order in which tweens write.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/packages/Tween.h"
#include "support/TestSupport.h"

namespace {

using engine::Ease;
using engine::LoopType;
using engine::TweenHandle;
using Journal = std::vector<std::string>;

// Frames of 0.25 s (exact in binary, under the 1/3 s cap), a float to tween and a journal for callbacks.
struct TweenTest : ::testing::Test {
    // Filled by the callbacks in the order they run. Tests that loop over cases clear it or count
    // on top of what earlier rounds left.
    Journal journal;
    float value = 0;
    // Declared last, so it is destroyed first: the tweens it holds refer to the members above
    // through the captured this pointer.
    std::unique_ptr<engine::Engine> e = test::MakeEngine();

    // With a linear ease the value is proportional to the time run, so a one-second tween from 0
    // to 10 stands at 2.5 after one quarter. The getter and setter both work on the fixture's
    // single value, so two such tweens at once would write over each other.
    TweenHandle Linear(float to, float duration = 1.f) {
        return engine::tween::To<float>([this] { return value; }, [this](float v) { value = v; }, to, duration)
            .SetEase(Ease::Linear);
    }
    // Steps frame by frame instead of passing n * 0.25 to one Step, because a single frame of 0.5
    // s would run into the cap and advance less time than asked.
    void Quarters(int n) {
        for (int i = 0; i < n; ++i) e->Step(0.25);
    }
    // Callbacks that note their name.
    TweenHandle& Journaled(TweenHandle& h) {
        // Attaches to the tween behind the handle and returns the same reference, so it has to be
        // called before the frame whose callbacks a test wants to see.
        return h.OnStart([this] { journal.push_back("start"); })
            .OnUpdate([this] { journal.push_back("update"); })
            .OnStepComplete([this] { journal.push_back("stepComplete"); })
            .OnComplete([this] { journal.push_back("complete"); })
            .OnKill([this] { journal.push_back("kill"); });
    }
    int Count(const std::string& line) const { return static_cast<int>(std::count(journal.begin(), journal.end(), line)); }
};

// ---- eases ----

TEST(TweenEase, EveryEaseStartsAtZeroAndEndsAtOneAndClampsItsInput) {
    // Walks the enumerators by their integer values, so it relies on them being contiguous with
    // Unset first and InOutBounce last. An ease declared after InOutBounce would not be covered.
    for (int i = static_cast<int>(Ease::Unset); i <= static_cast<int>(Ease::InOutBounce); ++i) {
        auto ease = static_cast<Ease>(i);
        SCOPED_TRACE("ease " + std::to_string(i));
        EXPECT_NEAR(engine::EaseValue(ease, 0.f), 0.f, 1e-6f);
        EXPECT_NEAR(engine::EaseValue(ease, 1.f), 1.f, 1e-6f);
        // Exact equality is fair here, unlike the near checks above: a clamped input leads to the
        // same calculation as the end point itself.
        EXPECT_EQ(engine::EaseValue(ease, -0.5f), engine::EaseValue(ease, 0.f));
        EXPECT_EQ(engine::EaseValue(ease, 1.5f), engine::EaseValue(ease, 1.f));
    }
}

TEST(TweenEase, MidpointsHaveTheirCurvesShape) {
    struct Case {
        Ease ease;
        float t, expected;
    };
    // The figures follow from the usual ease formulas. InExpo at 0.5 is 2^(10 * 0.5 - 10) = 2^-5 =
    // 0.03125, and InCirc is 1 - sqrt(1 - 0.25) = 0.1339746. The Back eases overshoot, hence a
    // value below 0 and one above 1. Unset is expected to give OutQuad's 1 - 0.5 * 0.5 = 0.75.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},      {Ease::Unset, 0.5f, 0.75f},     {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InQuad, 0.5f, 0.25f},     {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},  {Ease::InSine, 0.5f, 0.2928932f}, {Ease::OutSine, 0.5f, 0.7071068f},
        {Ease::InExpo, 0.5f, 0.03125f},  {Ease::OutExpo, 0.5f, 0.96875f}, {Ease::InCirc, 0.5f, 0.1339746f},
        {Ease::InBack, 0.5f, -0.0876975f}, {Ease::OutBack, 0.5f, 1.0876975f}, {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InOutSine, 0.5f, 0.5f},   {Ease::InOutElastic, 0.5f, 0.5f}, {Ease::InOutBounce, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("ease " + std::to_string(static_cast<int>(c.ease)) + " at " + std::to_string(c.t));
        EXPECT_NEAR(engine::EaseValue(c.ease, c.t), c.expected, 1e-5f);
    }
}

// ---- values, delays, loops ----

TEST_F(TweenTest, AValueTweenReachesItsEndAndTheDefaultEaseIsOutQuad) {
    TweenHandle linear = Linear(10.f);
    Quarters(1);
    EXPECT_FLOAT_EQ(value, 2.5f);
    Quarters(1);
    EXPECT_FLOAT_EQ(value, 5.f);
    Quarters(2);
    EXPECT_FLOAT_EQ(value, 10.f);
    EXPECT_FALSE(linear.IsActive());
    // One frame past the end, to show that the finished tween neither overshoots nor starts again.
    Quarters(1);
    EXPECT_FLOAT_EQ(value, 10.f);

    value = 0;
    // No SetEase here, so the default applies: halfway through, 1 - (1 - 0.5)^2 = 0.75 of the way
    // to 10.
    engine::tween::To<float>([this] { return value; }, [this](float v) { value = v; }, 10.f, 1.f);
    Quarters(2);
    EXPECT_FLOAT_EQ(value, 7.5f);
}

TEST_F(TweenTest, AZeroLengthTweenEndsOnTheFrameItStarts) {
    // A duration of zero still needs a frame: creating the tween only schedules it, and the first
    // step starts it, writes the end value and completes it.
    TweenHandle h = Linear(10.f, 0.f);
    Journaled(h);
    EXPECT_FLOAT_EQ(value, 0.f) << "nothing happens inside the creating call";
    Quarters(1);
    EXPECT_FLOAT_EQ(value, 10.f);
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(Count("complete"), 1);
}

TEST_F(TweenTest, ADelayHoldsTheTweenAndTheStartValueIsReadWhenItStarts) {
    TweenHandle h = Linear(10.f).SetDelay(0.5f);
    Journaled(h);
    // The first 0.25 s is still inside the delay, so neither the setter nor the start callback has
    // run.
    Quarters(1);
    EXPECT_FLOAT_EQ(value, 0.f);
    EXPECT_EQ(Count("start"), 0);
    value = 2.f;  // changed during the delay: the tween starts from here
    // Three frames have now passed, 0.75 s, of which 0.5 s was delay. The tween has run for 0.25
    // s, giving 2 + 8 * 0.25 = 4. Had the start been read at creation, the value would be 2.5.
    Quarters(2);
    EXPECT_EQ(Count("start"), 1);
    EXPECT_FLOAT_EQ(value, 4.f);  // a quarter of the way from 2 to 10
    // Brings the total to 1.5 s, exactly the delay plus the duration.
    Quarters(3);
    EXPECT_FLOAT_EQ(value, 10.f);
    EXPECT_EQ(Count("start"), 1);
    EXPECT_EQ(Count("complete"), 1);
}

TEST_F(TweenTest, ADelayedCallRunsOnceAfterItsDelay) {
    int calls = 0;
    // Two frames add up to exactly 0.5 s, so the call must run when the elapsed time equals the
    // delay, not only once it exceeds it.
    engine::tween::DelayedCall(0.5f, [&] { ++calls; });
    Quarters(1);
    EXPECT_EQ(calls, 0);
    Quarters(1);
    EXPECT_EQ(calls, 1);
    Quarters(4);
    EXPECT_EQ(calls, 1);
}

TEST_F(TweenTest, LoopsRestartOrGoBackAndForth) {
    struct Case {
        const char* name;
        int loops;
        LoopType type;
        int quartersPerSample;
        // A sample that falls exactly on the boundary between two cycles shows the start of the
        // next one: a restarting tween reads 0 after its fourth quarter, not 10. Only the end of
        // the last cycle stays. Yoyo therefore ends at 0 after two cycles and at 10 after three,
        // while Incremental adds 10 for each cycle.
        std::vector<float> values;  // one after each sample's frames
        bool activeAfter;
    };
    const Case cases[] = {
        {"two restarts", 2, LoopType::Restart, 1, {2.5f, 5, 7.5f, 0, 2.5f, 5, 7.5f, 10, 10}, false},
        {"two back and forth", 2, LoopType::Yoyo, 1, {2.5f, 5, 7.5f, 10, 7.5f, 5, 2.5f, 0, 0}, false},
        {"three back and forth", 3, LoopType::Yoyo, 2, {5, 10, 5, 0, 5, 10, 10}, false},
        {"two incremental", 2, LoopType::Incremental, 2, {5, 10, 15, 20, 20}, false},
        {"endless restarts", -1, LoopType::Restart, 1, {2.5f, 5, 7.5f, 0, 2.5f, 5, 7.5f, 0, 2.5f, 5, 7.5f, 0}, true},
        {"endless back and forth", -1, LoopType::Yoyo, 2, {5, 10, 5, 0, 5, 10, 5, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tween reads its start from this value, so a leftover from the previous case would
        // shift every sample.
        value = 0;
        TweenHandle h = Linear(10.f).SetLoops(c.loops, c.type);
        std::vector<float> seen;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            Quarters(c.quartersPerSample);
            seen.push_back(value);
        }
        // The vectors are compared exactly, which works because quarter steps and these values
        // have exact binary forms.
        EXPECT_EQ(seen, c.values);
        EXPECT_EQ(h.IsActive(), c.activeAfter);
        // The endless cases are still running here and would go on writing to the value during the
        // next case.
        h.Kill();
    }
}

// With an ease, the way back retraces the forward pass (the eased curve in reverse), not a mirrored curve.
TEST_F(TweenTest, ABackAndForthLoopRetracesItsEasedPath) {
    TweenHandle h = engine::tween::To<float>([this] { return value; }, [this](float v) { value = v; }, 1.f, 1.f)
                        .SetEase(Ease::OutQuad)
                        .SetLoops(2, LoopType::Yoyo);
    // OutQuad after a quarter is 1 - 0.75^2 = 0.4375.
    Quarters(1);
    float forwardAtQuarter = value;  // OutQuad(0.25) = 0.4375
    Quarters(2);
    float forwardAtThreeQuarters = value;  // OutQuad(0.75) = 0.9375
    // At 1.25 s the way back evaluates the ease at 1 - 0.25 = 0.75, which gives 0.9375. A mirrored
    // curve would give 1 - 0.4375 = 0.5625 instead, so the two behaviours can't be confused.
    Quarters(2);                           // a quarter into the way back: where the forward pass was at 3/4
    EXPECT_NEAR(value, forwardAtThreeQuarters, 1e-5f);
    Quarters(2);  // three quarters into the way back: where the forward pass was at 1/4
    EXPECT_NEAR(value, forwardAtQuarter, 1e-5f);
    EXPECT_NEAR(forwardAtQuarter, 0.4375f, 1e-5f);
    h.Kill();
}

// ---- callbacks and kills ----

TEST_F(TweenTest, CallbacksComeOnceEachInTheirOrder) {
    TweenHandle h = Linear(10.f).SetLoops(2, LoopType::Restart).SetDelay(0.1f);
    Journaled(h);
    // The delay and two cycles take 2.1 s. Twelve frames make 3 s, so a callback that repeated
    // after the end would show up in the counts.
    Quarters(12);
    EXPECT_EQ(Count("start"), 1);
    EXPECT_EQ(Count("stepComplete"), 2);
    EXPECT_EQ(Count("complete"), 1);
    EXPECT_EQ(Count("kill"), 1);
    // An assertion that leaves the test, since end() - 4 below would point before the beginning of
    // a shorter journal.
    ASSERT_GE(journal.size(), 4u);
    EXPECT_EQ(journal.front(), "start");
    // Only the last four entries are compared, because the number of updates before them depends
    // on the frame length. They fix the order within the final frame: the write is reported first,
    // then the cycle, the whole tween and its removal.
    Journal tail(journal.end() - 4, journal.end());
    EXPECT_EQ(tail, (Journal{"update", "stepComplete", "complete", "kill"}));
}

TEST_F(TweenTest, KillStopsTheTweenAndCompletesItOnlyWhenAsked) {
    struct Case {
        const char* name;
        float delay;
        int quartersBeforeKill;
        bool complete;
        float valueAfter;
        int completes;
    };
    // Completing during the delay still jumps to the end value of 10 and reports completion,
    // although the tween never started. Without completing, the value stays where the last frame
    // left it: 5 after two quarters, 0 while still delayed.
    const Case cases[] = {
        {"kill halfway", 0, 2, false, 5, 0},
        {"kill and complete halfway", 0, 2, true, 10, 1},
        {"kill during the delay", 1, 1, false, 0, 0},
        {"kill and complete during the delay", 1, 1, true, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        value = 0;
        journal.clear();
        TweenHandle h = Linear(10.f).SetDelay(c.delay);
        Journaled(h);
        Quarters(c.quartersBeforeKill);
        h.Kill(c.complete);
        // Checked with no frame in between, so the kill, and the jump to the end when asked for,
        // must happen inside the call.
        EXPECT_FLOAT_EQ(value, c.valueAfter);
        EXPECT_FALSE(h.IsActive());
        // Asks for completion on purpose: in the cases that were killed without it, a second kill
        // that took effect would write 10 and add a complete entry.
        h.Kill(true);  // a second kill does nothing
        Quarters(8);
        EXPECT_FLOAT_EQ(value, c.valueAfter) << "a killed tween writes no more";
        EXPECT_EQ(Count("complete"), c.completes);
        // The kill callback runs for both kinds of kill, and the repeated call adds no second one.
        EXPECT_EQ(Count("kill"), 1);
    }
}

// ---- game time and real time ----

TEST_F(TweenTest, GameTimeTweensStandStillAtTimeScaleZeroRealTimeOnesDoNot) {
    struct Case {
        bool realtime;
        float timeScale;
        float valueAfterHalfASecond;
        bool delayedCallRan;  // a delayed call of 0.4 s, same clock
    };
    // Two frames are 0.5 s of real time. At scale 0.5 that is 0.25 s of game time, so a game-time
    // tween reaches 2.5 and the 0.4 s call is not yet due, while real-time ones reach 5 and the
    // call runs.
    const Case cases[] = {
        {false, 1, 5, true}, {false, 0.5f, 2.5f, false}, {false, 0, 0, false},
        {true, 1, 5, true},  {true, 0.5f, 5, true},      {true, 0, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.realtime ? "real" : "game") + " time at scale " + std::to_string(c.timeScale));
        value = 0;
        bool ran = false;
        engine::Time::setTimeScale(c.timeScale);
        TweenHandle h = Linear(10.f).SetUpdate(c.realtime);
        TweenHandle call = engine::tween::DelayedCall(0.4f, [&] { ran = true; }, c.realtime);
        Quarters(2);
        EXPECT_FLOAT_EQ(value, c.valueAfterHalfASecond);
        EXPECT_EQ(ran, c.delayedCallRan);
        // At scale zero the game-time tween and call are still pending. Left alive, they would run
        // in a later case, and the call would then write to a local variable that no longer
        // exists.
        h.Kill();
        call.Kill();
    }
}

// ---- owners and targets ----

TEST(TweenLifetime, ATweenEndsSilentlyWithItsOwnerOrTarget) {
    // Each case pairs a way of tying a tween to something with a way of destroying that thing.
    // Both functions get the object and the probe and use whichever the case is about.
    struct Case {
        const char* name;
        std::function<void(TweenHandle&, engine::GameObject&, test::Probe&)> attach;
        std::function<void(engine::Engine&, engine::GameObject&, test::Probe&)> destroy;
    };
    // Destroy is deferred and DestroyImmediate is not. Destroying only the probe leaves its object
    // alive, which shows that a tween tied to a component follows that component and not just the
    // object.
    auto destroyObject = [](engine::Engine& e, engine::GameObject& o, test::Probe&) { e.Destroy(o); };
    auto destroyNow = [](engine::Engine& e, engine::GameObject& o, test::Probe&) { e.DestroyImmediate(o); };
    auto destroyComponent = [](engine::Engine& e, engine::GameObject&, test::Probe& p) { e.Destroy(p); };
    const Case cases[] = {
        {"owner object destroyed", [](auto& h, auto& o, auto&) { h.SetOwner(o); }, destroyObject},
        {"owner object destroyed at once", [](auto& h, auto& o, auto&) { h.SetOwner(o); }, destroyNow},
        {"owner component destroyed", [](auto& h, auto&, auto& p) { h.SetOwner(p); }, destroyComponent},
        {"owner component's object destroyed", [](auto& h, auto&, auto& p) { h.SetOwner(p); }, destroyObject},
        {"target object destroyed", [](auto& h, auto& o, auto&) { h.SetTarget(o); }, destroyObject},
        {"target transform's object destroyed",
         [](auto& h, auto& o, auto&) { h.SetTarget(o.transform()); }, destroyObject},
        {"target component destroyed", [](auto& h, auto&, auto& p) { h.SetTarget(p); }, destroyComponent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The journal and the value come before the engine so that they outlive it: the tween's
        // lambdas hold references to them.
        Journal journal;
        float value = 0;
        auto e = test::MakeEngine();
        auto& object = e->CreateGameObject("Holder");
        auto& probe = object.AddComponent<test::Probe>();
        TweenHandle h = engine::tween::To<float>([&] { return value; }, [&](float v) { value = v; }, 10.f, 1.f);
        h.OnComplete([&] { journal.push_back("complete"); }).OnKill([&] { journal.push_back("kill"); });
        bool called = false;
        // Due on the third frame. The owner or target is destroyed after the first and gone by the
        // end of the second, so the call must be dropped while still waiting.
        TweenHandle call = engine::tween::DelayedCall(0.75f, [&] { called = true; });
        c.attach(h, object, probe);
        c.attach(call, object, probe);
        e->Step(0.25);
        c.destroy(*e, object, probe);
        e->Step(0.25);  // the destroy takes effect by the end of this frame
        // Read only after the second frame, because a deferred destroy may let the tween write
        // once more in that frame.
        float frozen = value;
        e->RunFrames(8, 0.25);
        EXPECT_FLOAT_EQ(value, frozen) << "no more writes";
        // Shows that the value stands still because the tween was cut off. Had it completed, it
        // would also have stopped changing, but at 10.
        EXPECT_LT(value, 10.f);
        EXPECT_FALSE(h.IsActive());
        // Unlike an explicit Kill, the loss of an owner or target runs no callback, so nothing
        // reaches code that may depend on the destroyed object.
        EXPECT_TRUE(journal.empty()) << "no complete or kill callback";
        EXPECT_FALSE(called) << "the delayed call never runs";
        EXPECT_FALSE(call.IsActive());
    }
}

// The owner handle is kept while its object lives and scheduled once it is gone (a callback of a destroyed
// object scheduling its follow-up, say): the call is dropped, also when the owner was destroyed long before.
TEST(TweenLifetime, ADelayedCallWhoseOwnerIsAlreadyDestroyedNeverRuns) {
    const struct {
        const char* name;
        int framesAfterDestroy;
    } cases[] = {{"owner destroyed this frame", 0}, {"owner freed frames ago", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = test::MakeEngine();
        auto& object = e->CreateGameObject("Owner");
        // A reference that turns false once its component is gone, so it can still be passed
        // around after the destroy.
        engine::Ref<test::Probe> owner(object.AddComponent<test::Probe>());
        e->Step();
        e->Destroy(object);
        e->Step();
        e->RunFrames(c.framesAfterDestroy);
        // The calls below are only meaningful with a dead owner, so stop here if it still lives.
        ASSERT_FALSE(owner);
        bool called = false;
        // An owner that has died must not be taken for no owner at all, or the calls would run as
        // unowned ones. One call is due at once in game time, the other after a short delay in
        // real time, so both clocks are covered.
        TweenHandle call = engine::tween::DelayedCall(0.f, [&] { called = true; }, false, owner);
        TweenHandle real = engine::tween::DelayedCall(0.1f, [&] { called = true; }, true, owner);
        e->RunFrames(10);
        EXPECT_FALSE(called);
        EXPECT_FALSE(call.IsActive());
        EXPECT_FALSE(real.IsActive());
    }
}

TEST_F(TweenTest, ATweenRunsWhileItsTargetIsInactive) {
    auto& object = e->CreateGameObject("Hidden");
    object.SetActive(false);
    // Inactive is not destroyed: only destruction ends a tween through its owner or target. The
    // returned handle is dropped, which doesn't stop the tween either.
    Linear(10.f).SetTarget(object).SetOwner(object);
    Quarters(2);
    EXPECT_FLOAT_EQ(value, 5.f);
}

// ---- order ----

TEST_F(TweenTest, TweensOnOneValueAllRunInCreationOrderSoTheNewestWritesLast) {
    // The setter captures the name by copy, since the parameter is gone by the time the tween
    // first writes.
    auto tweenBy = [this](const std::string& name, float to) {
        return engine::tween::To<float>([this] { return value; },
                                        [this, name](float v) {
                                            value = v;
                                            journal.push_back(name);
                                        },
                                        to, 1.f)
            .SetEase(Ease::Linear);
    };
    tweenBy("first", 100.f);
    tweenBy("second", -100.f);
    tweenBy("third", 10.f);
    Quarters(1);
    EXPECT_EQ(journal, (Journal{"first", "second", "third"}));
    // All three last one second and end in this same frame, writing 100, then -100, then 10.
    Quarters(3);
    EXPECT_FLOAT_EQ(value, 10.f) << "the newest tween's end value is the one left";
    EXPECT_EQ(journal.back(), "third");
}

// ---- storage ----

// An ended tween's block is reused by later tweens once no handle refers to it: each new tween starts from its
// own settings, and a handle kept from an ended tween stays ended and never reaches a later tween.
TEST_F(TweenTest, TweensInReusedStorageStartAfreshAndAnOldHandleStaysEnded) {
    TweenHandle kept = Linear(4.f).SetLoops(3, LoopType::Incremental).SetDelay(0.25f).SetRelative();
    // A delay of 0.25 s and three cycles of 1 s take 3.25 s, or 13 quarters. Each incremental
    // cycle adds 4, hence 12.
    Quarters(13);
    EXPECT_FLOAT_EQ(value, 12.f);
    ASSERT_FALSE(kept.IsActive());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        value = 0.f;
        // The handles of this tween and the call below are dropped at once, so nothing keeps their
        // storage from being reused after they end.
        Linear(8.f);
        engine::tween::DelayedCall(0.5f, [this] { journal.push_back("call"); });
        Quarters(2);
        // Half of 8. A delay of 0.25 s carried over from the first tween would leave the value at
        // 2.
        EXPECT_FLOAT_EQ(value, 4.f) << "no delay, loops or offset carried over";
        // The journal is not cleared between rounds, so each round adds one entry.
        EXPECT_EQ(Count("call"), round + 1);
        // Done while the new tween is halfway: a handle that reached it would complete it at once
        // or make it endless, and the checks below would fail.
        kept.Kill(true);
        kept.SetLoops(-1);
        EXPECT_FALSE(kept.IsActive());
        Quarters(2);
        EXPECT_FLOAT_EQ(value, 8.f) << "the old handle touched nothing";
        // With both the tween and the delayed call ended, nothing may stay registered from one
        // round to the next.
        EXPECT_EQ(e->tweens().activeCount(), 0u);
    }
}

// The storage outlives the engine while a handle refers to it.
TEST(TweenStorage, AHandleKeptPastItsEngineStaysEnded) {
    // Declared outside the block so that it survives the engine, which is destroyed at the closing
    // brace. The tween lasts 10 s and is therefore still active at that moment.
    TweenHandle h;
    {
        auto e = test::MakeEngine();
        h = engine::tween::To<float>([] { return 0.f; }, [](float) {}, 1.f, 10.f);
        e->Step(0.25);
        ASSERT_TRUE(h.IsActive());
    }
    EXPECT_FALSE(h.IsActive());
    // Killing, changing and pausing must all be harmless on such a handle, with no engine left to
    // act on.
    h.Kill(true);
    h.SetEase(Ease::InQuad).Pause();
    EXPECT_FALSE(h.IsPlaying());
}

}  // namespace
