// Routines: the first step, stopping, the host's lifetime, waits, awaiting other routines and resume order.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/services/Log.h"
#include "support/TestSupport.h"

namespace {

using engine::Routine;
using engine::RoutineHandle;
using Journal = std::vector<std::string>;

// A component that only hosts routines.
class Host : public engine::Component {};

// Sets a flag when the routine's frame is released (its locals destroyed).
struct ReleaseFlag {
    // Null when the caller did not ask to watch the release; the destructor then has nothing to
    // set.
    bool* released = nullptr;
    ~ReleaseFlag() {
        if (released) *released = true;
    }
};

// Notes "<name>.<i>" once a frame, `steps` times (endless when negative), then "<name>.end".
Routine Counter(engine::LongLived<Journal> journal, std::string name, int steps = -1,
                engine::LongLived<bool> released = nullptr) {
    // As a local of the coroutine body, the flag is destroyed both when the body runs to its end
    // and when a suspended frame is destroyed from outside, so one check covers both ways of
    // ending.
    ReleaseFlag flag{released.get()};
    // With `steps` at 0 the loop is skipped and the routine reaches ".end" without suspending
    // once, so it is over before its start call returns. A negative count makes the condition true
    // for good.
    for (int i = 0; steps < 0 || i < steps; ++i) {
        // Noted before the wait, so the number of counted steps is one for the start plus one for
        // each resume that passes the loop condition.
        journal->push_back(name + "." + std::to_string(i));
        co_await engine::NextFrame{};
    }
    journal->push_back(name + ".end");
}

// How many counted steps of `name` the journal holds.
int Steps(const Journal& journal, const std::string& name) {
    int n = 0;
    // `rfind` with position 0 is a starts-with test. The dot in the prefix keeps a name such as
    // "a" from also matching the lines of "a2", and the closing ".end" line is left out of the
    // count.
    for (auto& line : journal)
        if (line.rfind(name + ".", 0) == 0 && line != name + ".end") ++n;
    return n;
}

// An engine with a host under a parent: Parent / HostObject [Host].
struct World {
    // Members are destroyed in reverse order of declaration. Suspended routines hold a pointer to
    // this journal, so it has to stay declared before the engine that owns them.
    Journal journal;  // outlives the engine
    // Must come before the references below, whose initialisers call into the engine in
    // declaration order.
    std::unique_ptr<engine::Engine> e = test::MakeEngine();
    engine::GameObject& parent = e->CreateGameObject("Parent");
    engine::GameObject& object = e->CreateGameObject("HostObject", &parent.transform());
    Host& host = object.AddComponent<Host>();

    void Frames(int n) {
        for (int i = 0; i < n; ++i) e->Step();
    }
};

// Deriving from World lets a test body use `host`, `journal` and the rest directly. The
// table-driven tests use plain TEST instead and build a World per case, so no case sees the
// objects or routines of the one before.
struct RoutineTest : ::testing::Test, World {};

TEST_F(RoutineTest, FirstStepRunsInsideStartCoroutine) {
    RoutineHandle h = host.StartCoroutine(Counter(&journal, "r", 1));
    EXPECT_EQ(journal, Journal{"r.0"}) << "the step up to the first wait ran before StartCoroutine returned";
    EXPECT_TRUE(h.running());
    e->Step();
    // On the resume `i` becomes 1, the loop condition `1 < 1` fails, and the body notes "r.end"
    // and returns within that same frame.
    EXPECT_EQ(journal, (Journal{"r.0", "r.end"}));
    EXPECT_FALSE(h.running());
}

// ---- stopping ----

Routine StopsItselfLater(engine::LongLived<Journal> journal, std::function<void()> stop) {
    journal->push_back("first");
    co_await engine::NextFrame{};
    journal->push_back("before");
    // Called while this very routine is executing, so its frame must survive the stop: the body
    // goes on using `journal` until the next co_await, where it is given up for good.
    stop();
    journal->push_back("after");
    co_await engine::NextFrame{};
    journal->push_back("never");
}

TEST(RoutineStop, ARoutineThatStopsItselfFinishesTheStepAndIsNeverResumed) {
    struct Case {
        const char* name;
        // Receives the World and the routine's own handle, so that each case can stop the routine
        // from a different side.
        std::function<void(World&, const RoutineHandle& self)> stop;
    };
    const Case cases[] = {
        {"StopCoroutine with its own handle", [](World& w, const RoutineHandle& self) { w.host.StopCoroutine(self); }},
        {"StopAllCoroutines on its host", [](World& w, const RoutineHandle&) { w.host.StopAllCoroutines(); }},
        {"deactivating its host's object", [](World& w, const RoutineHandle&) { w.object.SetActive(false); }},
        {"deactivating a parent of its host", [](World& w, const RoutineHandle&) { w.parent.SetActive(false); }},
        {"DestroyImmediate of its host's object",
         [](World& w, const RoutineHandle&) { w.e->DestroyImmediate(w.object); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        RoutineHandle self;
        // `self` is captured by reference because the handle does not exist until StartCoroutine
        // returns. The stop runs in the second step, one frame later, when the assignment has been
        // made.
        self = w.host.StartCoroutine(StopsItselfLater(&w.journal, [&] { c.stop(w, self); }));
        // The first frame runs the second step, including the stop; the two after it would bring
        // out "never" if the routine were still scheduled.
        w.Frames(3);
        EXPECT_EQ(w.journal, (Journal{"first", "before", "after"}));
        EXPECT_FALSE(self.running());
    }
}

Routine StopsAllInFirstStep(engine::LongLived<Journal> journal, Host* host) {
    journal->push_back("before");
    // StartCoroutine has not returned yet, so no caller holds a handle to this routine; stopping
    // everything on the host is the way to reach it from its own first step.
    host->StopAllCoroutines();
    journal->push_back("after");
    co_await engine::NextFrame{};
    journal->push_back("never");
}

TEST_F(RoutineTest, StoppingItselfInTheFirstStepReturnsAnEndedHandle) {
    RoutineHandle h = host.StartCoroutine(StopsAllInFirstStep(&journal, &host));
    // The stop came before the handle was handed out, so the handle must already report the end
    // without a frame having passed.
    EXPECT_FALSE(h.running());
    Frames(2);
    EXPECT_EQ(journal, (Journal{"before", "after"}));
}

// Starts a counter on `innerHost` in its first step, then counts frames itself.
Routine Starter(engine::LongLived<Journal> journal, Host* innerHost, engine::LongLived<RoutineHandle> inner) {
    *inner = innerHost->StartCoroutine(Counter(journal, "inner"));
    // By now the inner counter has noted "inner.0", because its first step ran inside the nested
    // start call, while this routine was still in its own first step.
    for (int i = 0;; ++i) {
        journal->push_back("outer." + std::to_string(i));
        co_await engine::NextFrame{};
    }
}

TEST(RoutineStop, ARoutineStartedInAnotherOnesFirstStepOutlivesIt) {
    struct Case {
        const char* name;
        bool innerOnOtherHost;
        std::function<void(World&, const RoutineHandle& outer)> stop;
    };
    // On a shared host the outer routine is stopped by its handle, since stopping all would take
    // the inner one with it. Host-wide stops are tried only with the inner routine on another
    // host.
    const Case cases[] = {
        {"same host, outer stopped by handle", false,
         [](World& w, const RoutineHandle& outer) { w.host.StopCoroutine(outer); }},
        {"other host, outer's host stops all", true, [](World& w, const RoutineHandle&) { w.host.StopAllCoroutines(); }},
        {"other host, outer's host deactivated", true, [](World& w, const RoutineHandle&) { w.object.SetActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        // A root object of its own, outside Parent / HostObject, so deactivating the outer
        // routine's object does not reach it.
        Host& other = w.e->CreateGameObject("Other").AddComponent<Host>();
        RoutineHandle inner;
        RoutineHandle outer = w.host.StartCoroutine(Starter(&w.journal, c.innerOnOtherHost ? &other : &w.host, &inner));
        w.e->Step();
        c.stop(w, outer);
        w.Frames(3);
        EXPECT_FALSE(outer.running());
        // The step inside the start call plus the one frame before the stop: "outer.0" and
        // "outer.1".
        EXPECT_EQ(Steps(w.journal, "outer"), 2);
        EXPECT_TRUE(inner.running());
        EXPECT_EQ(Steps(w.journal, "inner"), 5) << "its first step, the frame before the stop, three after";
    }
}

TEST_F(RoutineTest, StoppingAnEmptyOrEndedHandleDoesNothing) {
    RoutineHandle live = host.StartCoroutine(Counter(&journal, "live"));
    RoutineHandle ended = host.StartCoroutine(Counter(&journal, "short", 0));  // ends inside its first step
    RoutineHandle stopped = host.StartCoroutine(Counter(&journal, "stopped"));
    // This ends the routine from outside while it is suspended, whereas `ended` ran to its own
    // end; the repeated stops below cover both kinds of ended handle.
    host.StopCoroutine(stopped);
    ASSERT_FALSE(ended.running());

    host.StopCoroutine(RoutineHandle{});
    host.StopCoroutine(ended);
    host.StopCoroutine(stopped);
    e->Step();
    host.StopCoroutine(ended);  // after the scheduler dropped it
    host.StopCoroutine(stopped);
    e->Step();

    EXPECT_TRUE(live.running());
    // One step at the start and one for each of the two frames: the stops on dead handles neither
    // ended this routine nor cost it a turn.
    EXPECT_EQ(Steps(journal, "live"), 3);
    EXPECT_EQ(Steps(journal, "stopped"), 1);
}

// ---- the host's lifetime ----

TEST(RoutineHost, DestroyOrDeactivationEndsRoutinesButDisablingTheComponentDoesNot) {
    struct Case {
        const char* name;
        std::function<void(World&)> change;
        bool ends;
    };
    const Case cases[] = {
        {"Destroy of the host's object", [](World& w) { w.e->Destroy(w.object); }, true},
        {"Destroy of a parent of the host", [](World& w) { w.e->Destroy(w.parent); }, true},
        {"Destroy of the host component", [](World& w) { w.e->Destroy(w.host); }, true},
        {"DestroyImmediate of the host's object", [](World& w) { w.e->DestroyImmediate(w.object); }, true},
        {"the host's object deactivated", [](World& w) { w.object.SetActive(false); }, true},
        {"a parent of the host deactivated", [](World& w) { w.parent.SetActive(false); }, true},
        {"only the host component disabled", [](World& w) { w.host.setEnabled(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        bool released = false;
        RoutineHandle h = w.host.StartCoroutine(Counter(&w.journal, "r", -1, &released));
        w.e->Step();
        c.change(w);
        w.e->Step();  // the frame in which the change takes effect
        // Measured instead of assumed, so the check below depends only on what happens in the
        // three frames that follow.
        int afterChange = Steps(w.journal, "r");
        w.Frames(3);
        // With only the component disabled the count goes from 3 (start and two frames) to 6; in
        // the other cases it must stay where it was.
        EXPECT_EQ(Steps(w.journal, "r"), afterChange + (c.ends ? 0 : 3));
        EXPECT_EQ(h.running(), !c.ends);
        EXPECT_EQ(released, c.ends) << "an ended routine's frame is released";
    }
}

// Loops forever on one kind of wait that ends on the next frame (kind 3: at the end of this one), noting its name each time.
Routine Repeat(engine::LongLived<Journal> journal, std::string name, engine::LongLived<engine::Engine> e, int kind) {
    for (;;) {
        // Noted before waiting, so the start call itself leaves one entry. Tests that count
        // resumes clear the journal first.
        journal->push_back(name);
        switch (kind) {
            case 0:
                co_await engine::NextFrame{};
                break;
            case 1:
                co_await engine::WaitSeconds{0.f};
                break;
            case 3:
                co_await engine::EndOfFrame{};
                break;
            default: {
                // Taken anew on each pass. The condition is false when first checked, as the count
                // still equals `frame`, and turns true once the next frame raises it, so this wait
                // lasts one frame like the others.
                auto frame = e->clock().frameCount;
                co_await engine::WaitUntil{[e, frame] { return e->clock().frameCount > frame; }};
            }
        }
    }
}

// A component whose update runs an action once.
class OnUpdate : public engine::Component {
public:
    std::function<void()> action;
    void Update() override {
        // Emptying `action` before the call makes it run once although Update comes every frame.
        // The local `run` keeps the callable alive while it executes, even if the action assigns a
        // new one or destroys objects.
        if (auto run = std::exchange(action, nullptr)) run();
    }
};

// Destroy is deferred to the end of the frame, but the routines of what goes stop at the call: not one more step
// in that frame (routines resume after updates, end-of-frame waits before the deferred destruction).
TEST(RoutineHost, RoutinesOfADestroyedObjectOrComponentNeverResumeAfterTheDestroyCall) {
    struct Case {
        const char* name;
        std::function<void(World&)> destroy;
    };
    const Case cases[] = {
        {"the host's object", [](World& w) { w.e->Destroy(w.object); }},
        {"a parent of the host", [](World& w) { w.e->Destroy(w.parent); }},
        {"the host component", [](World& w) { w.e->Destroy(w.host); }},
    };
    // The numbers select the branch in Repeat. Each wait is paired with each way of destroying,
    // since different waits are resumed at different points of the frame.
    const struct {
        const char* name;
        int kind;
    } waits[] = {{"next frame", 0}, {"zero seconds", 1}, {"end of frame", 3}};
    for (const Case& c : cases)
        for (const auto& wait : waits) {
            SCOPED_TRACE(std::string(c.name) + ", " + wait.name);
            World w;
            // Sits on its own root object, so the destruction it triggers does not include itself.
            auto& destroyer = w.e->CreateGameObject("Destroyer").AddComponent<OnUpdate>();
            RoutineHandle h = w.host.StartCoroutine(Repeat(&w.journal, "r", w.e.get(), wait.kind));
            w.Frames(2);
            // Drops the entries from the start and the two frames, so anything found later was
            // written in or after the frame of the Destroy call.
            w.journal.clear();
            // Runs from Update inside the next Step, which puts the Destroy call ahead of the
            // point where routines would resume in that frame.
            destroyer.action = [&] { c.destroy(w); };
            w.e->Step();
            EXPECT_TRUE(w.journal.empty()) << "resumed in the frame of the Destroy call";
            EXPECT_FALSE(h.running());
            w.Frames(2);
            EXPECT_TRUE(w.journal.empty());
        }
}

TEST_F(RoutineTest, ReactivatingTheHostDoesNotResumeItsRoutines) {
    RoutineHandle onObject = host.StartCoroutine(Counter(&journal, "a"));
    Host& second = object.AddComponent<Host>();
    RoutineHandle viaParent = second.StartCoroutine(Counter(&journal, "b"));
    e->Step();
    // Switched off and on again with no frame in between, so the routines must end at the call
    // itself. If activity were only looked at when resuming, the object would appear active and
    // they would go on.
    object.SetActive(false);
    object.SetActive(true);
    parent.SetActive(false);
    parent.SetActive(true);
    Frames(3);
    // The start and the single frame before the toggles; the three later frames add nothing.
    EXPECT_EQ(Steps(journal, "a"), 2);
    EXPECT_EQ(Steps(journal, "b"), 2);
    EXPECT_FALSE(onObject.running());
    EXPECT_FALSE(viaParent.running());
}

TEST(RoutineHost, StartingOnAnInactiveHostStartsNothingAndWarns) {
    for (bool parentInactive : {false, true}) {
        SCOPED_TRACE(parentInactive ? "parent inactive" : "object inactive");
        World w;
        (parentInactive ? w.parent : w.object).SetActive(false);
        // Clears earlier messages, so the checks below can only be met by what this start call
        // logs.
        engine::Log::Clear();
        RoutineHandle h = w.host.StartCoroutine(Counter(&w.journal, "r"));
        EXPECT_FALSE(h.running());
        EXPECT_TRUE(w.journal.empty()) << "not even the first step runs";
        EXPECT_TRUE(engine::Log::Contains("HostObject")) << "the warning names the object";
        // An ASSERT, because `back()` on the next line needs at least one entry; on failure the
        // test function returns here.
        ASSERT_FALSE(engine::Log::Entries().empty());
        EXPECT_EQ(engine::Log::Entries().back().level, engine::LogLevel::Warning);
        (parentInactive ? w.parent : w.object).SetActive(true);
        // Shows that the refused start was not kept for later: with the object active again, the
        // routine still does not begin.
        w.Frames(2);
        EXPECT_TRUE(w.journal.empty());
    }
}

// ---- awaiting another routine ----

Routine Awaiter(engine::LongLived<Journal> journal, RoutineHandle other) {
    journal->push_back("waiting");
    // Suspends only if the other routine is still running; for an empty or ended handle the body
    // carries straight on to the next line.
    co_await other;
    journal->push_back(other.running() ? "resumed while the other runs" : "resumed");
}

TEST(RoutineAwait, AwaitingAnotherHostsRoutineResumesWhenItEnds) {
    struct Case {
        const char* name;
        int framesUntilEnd;                                  // the awaited routine counts this many frames
        std::function<void(World&, Host& other, const RoutineHandle&)> end;  // applied after one frame
    };
    const Case cases[] = {
        {"it returns", 3, [](World&, Host&, const RoutineHandle&) {}},
        {"it is stopped by handle", -1, [](World&, Host& other, const RoutineHandle& h) { other.StopCoroutine(h); }},
        {"its host is destroyed", -1, [](World& w, Host& other, const RoutineHandle&) { w.e->Destroy(other.gameObject()); }},
        {"its host is deactivated", -1, [](World&, Host& other, const RoutineHandle&) { other.gameObject().SetActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        Host& other = w.e->CreateGameObject("Other").AddComponent<Host>();
        // Kept apart from the World's journal, so that one holds the waiter's lines alone and can
        // be compared exactly.
        Journal otherJournal;
        // With 3 steps the counter notes 0 at the start, 1 and 2 in frames 1 and 2, and returns in
        // frame 3. With -1 it goes on until the case ends it.
        RoutineHandle awaited = other.StartCoroutine(Counter(&otherJournal, "b", c.framesUntilEnd));
        RoutineHandle waiter = w.host.StartCoroutine(Awaiter(&w.journal, awaited));
        w.e->Step();
        EXPECT_EQ(w.journal, Journal{"waiting"});
        c.end(w, other, awaited);
        auto& clock = w.e->clock();
        std::optional<std::int64_t> endedAt;  // the frame by whose end the awaited routine had ended
        // Covers the cases where the routine is over as soon as `end` returns; otherwise the loop
        // below finds the frame.
        if (!awaited.running()) endedAt = clock.frameCount;
        // Stops as soon as the waiter's second line appears, so `frameCount` afterwards is the
        // frame in which it resumed. The limit of 6 keeps a waiter that does not wake from looping
        // forever.
        for (int i = 0; i < 6 && w.journal.size() < 2; ++i) {
            w.e->Step();
            if (!endedAt && !awaited.running()) endedAt = clock.frameCount;
        }
        EXPECT_EQ(w.journal, (Journal{"waiting", "resumed"}));
        EXPECT_FALSE(waiter.running());
        ASSERT_TRUE(endedAt);
        // For the routine that returns in frame 3, this accepts a resume in frame 3 or 4, leaving
        // open which of the two routines gets its turn first.
        EXPECT_LE(clock.frameCount - *endedAt, 1) << "the waiter resumes in the frame the other ends, or the next";
    }
}

TEST_F(RoutineTest, AwaitingAnEmptyOrEndedHandleContinuesAtOnce) {
    RoutineHandle ended = host.StartCoroutine(Counter(&journal, "short", 0));
    // Removes the "short.end" line left by the counter that finished inside its start call.
    journal.clear();
    host.StartCoroutine(Awaiter(&journal, RoutineHandle{}));
    host.StartCoroutine(Awaiter(&journal, ended));
    // No Step is made in this test, so both waiters must have run to their end within their start
    // calls.
    EXPECT_EQ(journal, (Journal{"waiting", "resumed", "waiting", "resumed"}));
}

// ---- waits ----

struct WaitRecord {
    // Stays empty until the resume, which lets a test tell "not yet" from a resume on some frame.
    std::optional<std::int64_t> frame;  // frame count when resumed
    bool inFixedStep = false;
};

// One body serves every kind of wait. The wait is taken by value, so it is kept in the coroutine
// frame while the routine is suspended.
template <class Wait>
Routine WaitThenRecord(Wait wait, engine::LongLived<engine::Engine> e, engine::LongLived<WaitRecord> record) {
    co_await wait;
    record->frame = e->clock().frameCount;
    // Read at the moment of resuming, so it tells whether the scheduler woke the routine from a
    // fixed step or from another part of the frame.
    record->inFixedStep = e->clock().inFixedStep;
}

TEST(RoutineWait, EachWaitResumesOnItsFrame) {
    using Make = std::function<Routine(engine::Engine*, WaitRecord*)>;
    struct Case {
        const char* name;
        double timeScale;
        Make make;
        std::optional<std::int64_t> frame;  // started after frame 1 at 1/60 s a frame; none: not within 60 frames
        bool inFixedStep;
    };
    // Builds the condition from the engine pointer, which `make` only receives once the World of
    // the case exists.
    auto untilFrame4 = [](engine::Engine* e) { return [e] { return e->clock().frameCount >= 4; }; };
    auto whileBefore4 = [](engine::Engine* e) { return [e] { return e->clock().frameCount < 4; }; };
    // Expected frames count from frame 1. For 0.09 s, five frames give 0.083 s and six give 0.1 s,
    // so the wait ends on frame 7. At half speed a frame adds 1/120 s, eleven are needed, and it
    // ends on frame 12. The first fixed step comes in frame 2, when 2/60 s passes 0.02 s.
    const Case cases[] = {
        {"NextFrame", 1, [](auto e, auto r) { return WaitThenRecord(engine::NextFrame{}, e, r); }, 2, false},
        {"WaitSeconds", 1, [](auto e, auto r) { return WaitThenRecord(engine::WaitSeconds{0.09f}, e, r); }, 7, false},
        {"WaitSeconds at half speed", 0.5,
         [](auto e, auto r) { return WaitThenRecord(engine::WaitSeconds{0.09f}, e, r); }, 12, false},
        {"WaitSeconds at time scale 0", 0,
         [](auto e, auto r) { return WaitThenRecord(engine::WaitSeconds{0.09f}, e, r); }, std::nullopt, false},
        {"WaitRealSeconds", 1, [](auto e, auto r) { return WaitThenRecord(engine::WaitRealSeconds{0.09f}, e, r); },
         7, false},
        {"WaitRealSeconds at time scale 0", 0,
         [](auto e, auto r) { return WaitThenRecord(engine::WaitRealSeconds{0.09f}, e, r); }, 7, false},
        {"WaitUntil", 1,
         [=](auto e, auto r) { return WaitThenRecord(engine::WaitUntil{untilFrame4(e)}, e, r); }, 4, false},
        {"WaitUntil at time scale 0", 0,
         [=](auto e, auto r) { return WaitThenRecord(engine::WaitUntil{untilFrame4(e)}, e, r); }, 4, false},
        {"WaitWhile", 1,
         [=](auto e, auto r) { return WaitThenRecord(engine::WaitWhile{whileBefore4(e)}, e, r); }, 4, false},
        {"EndOfFrame", 1, [](auto e, auto r) { return WaitThenRecord(engine::EndOfFrame{}, e, r); }, 2, false},
        {"FixedStep", 1, [](auto e, auto r) { return WaitThenRecord(engine::FixedStep{}, e, r); }, 2, true},
        {"FixedStep at time scale 0", 0, [](auto e, auto r) { return WaitThenRecord(engine::FixedStep{}, e, r); },
         std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.e->Step();  // frame 1: no fixed step yet (1/60 s < 0.02 s)
        engine::Time::setTimeScale(static_cast<float>(c.timeScale));
        WaitRecord record;
        w.host.StartCoroutine(c.make(w.e.get(), &record));
        EXPECT_FALSE(record.frame) << "a wait never ends inside the start call";
        // Ends at the first resume. Sixty frames are one second, well beyond the 0.09 s waits, so
        // an empty record afterwards means that the wait is standing still.
        for (int i = 0; i < 60 && !record.frame; ++i) w.e->Step();
        // Compares two optionals: they are equal when both are empty or both hold the same frame.
        EXPECT_EQ(record.frame, c.frame);
        if (!c.frame) {
            // Standing still is not dropping out: with time running again the wait ends.
            engine::Time::setTimeScale(1.f);
            // Ten frames at full speed add about 0.17 s, enough for the 0.09 s wait as well as for
            // a fixed step of 0.02 s.
            w.Frames(10);
            EXPECT_TRUE(record.frame);
        }
        // Also reached by the cases that stood still, so the FixedStep wait at time scale 0 is
        // checked to resume inside a fixed step once time runs.
        if (record.frame) {
            EXPECT_EQ(record.inFixedStep, c.inFixedStep);
        }
    }
}

TEST_F(RoutineTest, WaitUntilPollsItsConditionOncePerFrame) {
    int polls = 0;
    WaitRecord record;
    // The condition counts its own calls and turns true on the twelfth: one at the start, ten in
    // frames 1 to 10, and the last in frame 11.
    host.StartCoroutine(WaitThenRecord(engine::WaitUntil{[&] { return ++polls > 11; }}, e.get(), &record));
    EXPECT_EQ(polls, 1) << "checked once when the routine reaches the wait";
    Frames(10);  // eight fixed steps and ten ends of frame among them
    // Extra checks during the fixed steps or at the ends of frames would push this count above 11
    // and end the wait early.
    EXPECT_EQ(polls, 11);
    EXPECT_FALSE(record.frame);
    e->Step();
    EXPECT_EQ(record.frame, 11);
}

TEST_F(RoutineTest, RoutinesResumeInTheOrderTheyWereStarted) {
    Host& a = e->CreateGameObject("A").AddComponent<Host>();
    Host& b = e->CreateGameObject("B").AddComponent<Host>();
    Host& c = e->CreateGameObject("C").AddComponent<Host>();
    // The start order c, a, b, a2 differs from the order in which the hosts were created, and the
    // routines use three kinds of wait, so neither host order nor grouping by wait could give the
    // expected result.
    c.StartCoroutine(Repeat(&journal, "c", e.get(), 0));
    a.StartCoroutine(Repeat(&journal, "a", e.get(), 2));
    b.StartCoroutine(Repeat(&journal, "b", e.get(), 1));
    a.StartCoroutine(Repeat(&journal, "a2", e.get(), 0));
    journal.clear();
    Frames(3);
    Journal once = {"c", "a", "b", "a2"};
    Journal expected;
    // Repeats the start order once per frame, which makes twelve entries for three frames.
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(journal, expected);
}

// ---- errors inside routines ----

Routine ThrowsOnSecondStep(engine::LongLived<Journal> journal, bool fatal) {
    journal->push_back("first");
    co_await engine::NextFrame{};
    // Thrown after the first wait, so the exception arises while the scheduler resumes the routine
    // in a frame, not inside StartCoroutine.
    if (fatal) throw engine::FatalError("fatal inside a routine");
    throw std::runtime_error("plain failure inside a routine");
}

TEST_F(RoutineTest, AnExceptionEndsOnlyThatRoutineAndIsLogged) {
    RoutineHandle failing = host.StartCoroutine(ThrowsOnSecondStep(&journal, false));
    // Started after the failing routine, so its turn comes later in the same frame; it can only
    // reach three steps if the scheduler carries on past the exception.
    RoutineHandle other = host.StartCoroutine(Counter(&journal, "other"));
    EXPECT_NO_THROW(Frames(2));
    EXPECT_FALSE(failing.running());
    EXPECT_TRUE(other.running());
    EXPECT_EQ(Steps(journal, "other"), 3);
    EXPECT_TRUE(engine::Log::Contains("plain failure inside a routine"));
}

// A fatal error (bad data) raised inside a routine leaves the frame loop like one from any other step.
TEST_F(RoutineTest, AFatalErrorInARoutineLeavesTheFrameLoop) {
    RoutineHandle failing = host.StartCoroutine(ThrowsOnSecondStep(&journal, true));
    EXPECT_THROW(e->Step(), engine::FatalError);
    // Although the exception left Step, the routine must already be marked as ended.
    EXPECT_FALSE(failing.running());
}

// ---- parameters ----

// What a routine may take is checked when the routine function is compiled (see Routine.h); these are the rules.
static_assert(engine::RoutineParametersSafe<int, std::string, std::vector<int>, engine::Ref<Host>,
                                            std::function<void()>, RoutineHandle, engine::LongLived<Journal>>);
static_assert(engine::RoutineParametersSafe<Host&, const engine::GameObject&, Host*>, "scene objects are guarded");
// A coroutine frame copies a reference parameter as a reference. A temporary passed for it is gone
// after the call, while the routine may still be suspended and read it later.
static_assert(!engine::RoutineParameterSafe<const std::vector<int>&>);
static_assert(!engine::RoutineParameterSafe<const std::string&>);
static_assert(!engine::RoutineParameterSafe<std::string&&>);
// A raw pointer to something other than a scene object is refused; the routines here take such
// pointers wrapped in `LongLived`.
static_assert(!engine::RoutineParameterSafe<Journal*>);
// Views and reference wrappers are copied by value, but what they refer to is not, so they are
// refused like plain references.
static_assert(!engine::RoutineParameterSafe<std::string_view>);
static_assert(!engine::RoutineParameterSafe<std::span<const int>>);
static_assert(!engine::RoutineParameterSafe<std::reference_wrapper<Journal>>);

// A lambda routine's closure is its first parameter: a lambda is never a routine, capturing or not.
[[maybe_unused]] void LambdaClosures() {
    int captured = 0;
    // Neither lambda is called; only their closure types are needed for the checks below.
    auto capturing = [&captured] { return captured; };
    auto plain = [] {};
    static_assert(!engine::RoutineParameterSafe<const decltype(capturing)&>);
    static_assert(!engine::RoutineParameterSafe<const decltype(plain)&>);
}

// Notes each frame until `watched` goes; a reference to a scene object is guarded.
Routine Watch(engine::LongLived<Journal> journal, const Host& watched) {
    for (;;) {
        // Reads the watched object on every resume, so a resume after its destruction would touch
        // freed memory.
        journal->push_back(watched.name());
        co_await engine::NextFrame{};
    }
}

class Member : public engine::Component {
public:
    // For a member coroutine the object it is called on counts as the first parameter, so the
    // `Member` is tied to the routine just as a reference parameter would be.
    Routine Tick(engine::LongLived<Journal> journal) {
        for (;;) {
            journal->push_back("tick");
            co_await engine::NextFrame{};
        }
    }
};

// A routine hosted on one object that refers to another (a member routine of it, or a reference parameter) ends
// with that other object, before it could read freed memory; the host goes on.
TEST_F(RoutineTest, ARoutineEndsWithEverySceneObjectItTakesNotOnlyWithItsHost) {
    // The second round repeats everything in the same engine, after the first round's objects and
    // routines have gone.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto& other = e->CreateGameObject("Other");
        Host& watched = other.AddComponent<Host>();
        Member& member = other.AddComponent<Member>();
        RoutineHandle watching = host.StartCoroutine(Watch(&journal, watched));
        // Runs on `host` although it is a member of `member`, so the object it belongs to and the
        // object hosting it can go separately.
        RoutineHandle ticking = host.StartCoroutine(member.Tick(&journal));
        RoutineHandle own = host.StartCoroutine(Counter(&journal, "own"));
        Frames(2);
        EXPECT_TRUE(watching.running());
        EXPECT_TRUE(ticking.running());
        e->Destroy(other);
        // Leaves only what is written after the Destroy call, so three "own" lines and a total
        // size of 3 rule out any further line from the other two routines.
        journal.clear();
        Frames(3);
        EXPECT_FALSE(watching.running());
        EXPECT_FALSE(ticking.running());
        EXPECT_EQ(Steps(journal, "own"), 3);
        EXPECT_EQ(journal.size(), 3u) << "only the host's own routine went on";
        // Without this the counter would run on into the second round and add three more "own"
        // lines, giving 6 where 3 are expected.
        host.StopCoroutine(own);
    }
}

}  // namespace
