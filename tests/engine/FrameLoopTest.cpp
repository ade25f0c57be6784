// The frame loop: the order of one frame, start and update, fixed steps, enable and disable, activation, deferred
// destruction, handles and lookups.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/packages/Tween.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/services/Log.h"
#include "support/TestSupport.h"

namespace {

using test::Probe;
using Journal = std::vector<std::string>;

// The entries of one label, without the label: Only(j, "a") of {"a.Awake", "b.Awake"} is {"Awake"}.
Journal Only(const Journal& journal, const std::string& label) {
    Journal out;
    for (auto& line : journal)
        if (line.rfind(label + ".", 0) == 0) out.push_back(line.substr(label.size() + 1));
    return out;
}

int Count(const Journal& journal, const std::string& line) {
    return static_cast<int>(std::count(journal.begin(), journal.end(), line));
}

std::ptrdiff_t IndexOf(const Journal& journal, const std::string& line) {
    auto it = std::find(journal.begin(), journal.end(), line);
    return it == journal.end() ? -1 : it - journal.begin();
}

// ---- the order of one frame ----

engine::Routine NoteEach(engine::LongLived<Journal> journal, std::string line, int kind) {
    for (;;) {
        if (kind == 0) co_await engine::NextFrame{};
        if (kind == 1) co_await engine::FixedStep{};
        if (kind == 2) co_await engine::EndOfFrame{};
        journal->push_back(line);
    }
}

// In its start sets up a routine per resume point and an endless tween, each noting itself; destroys `victim`
// in its update.
class Conductor : public Probe {
public:
    using Probe::Probe;
    engine::Ref<engine::GameObject> victim;
    void Start() override {
        Probe::Start();
        StartCoroutine(NoteEach(journal, "routine", 0));
        StartCoroutine(NoteEach(journal, "fixedRoutine", 1));
        StartCoroutine(NoteEach(journal, "endOfFrameRoutine", 2));
        Journal* j = journal;
        engine::tween::To<float>([] { return 0.f; }, [j](float) { j->push_back("tween"); }, 1.f, 100.f);
    }
    void Update() override {
        Probe::Update();
        if (victim) engine::Destroy(*victim);
        victim = nullptr;
    }
};

// Notes only its disable and destroy steps.
class Victim : public Probe {
public:
    using Probe::Probe;
    void Start() override {}
    void Update() override {}
    void LateUpdate() override {}
    void FixedUpdate() override {}
};

TEST(FrameOrder, OneFrameRunsItsStepsInTheDesignedOrder) {
    Journal j;  // declared first: the engine reports to it while it tears down
    auto e = test::MakeEngine();
    auto& conductor = e->CreateGameObject("Conductor").AddComponent<Conductor>("main", &j);
    e->CreateGameObject("Victim").AddComponent<Victim>("victim", &j);
    e->Step(0.02);  // frame 1 sets everything up
    e->CreateGameObject("Newcomer").AddComponent<Probe>("newcomer", &j);
    conductor.victim = e->Find("Victim");
    j.clear();

    e->Step(0.02);  // exactly one fixed step
    EXPECT_EQ(j, (Journal{"newcomer.Start", "main.FixedUpdate", "newcomer.FixedUpdate", "fixedRoutine",
                          "main.Update", "newcomer.Update", "tween", "routine", "main.LateUpdate",
                          "newcomer.LateUpdate", "endOfFrameRoutine", "victim.OnDisable", "victim.OnDestroy"}));
}

// Counts fixed updates and the delta time each step sees.
class FixedCounter : public engine::Component {
public:
    int fixedSteps = 0;
    std::vector<float> fixedDeltas;
    std::vector<float> frameDeltas;
    void FixedUpdate() override {
        ++fixedSteps;
        fixedDeltas.push_back(engine::Time::deltaTime());
    }
    void Update() override { frameDeltas.push_back(engine::Time::deltaTime()); }
};

TEST(FrameOrder, FixedStepsFollowScaledTimeAndStopAtTimeScaleZero) {
    struct Case {
        double timeScale;
        double realDelta;
        int frames;
        int fixedSteps;
        float frameDelta;  // what Update reads
    };
    const Case cases[] = {
        {1, 1.0 / 60, 60, 50, 1.f / 60},
        {0.5, 1.0 / 60, 60, 25, 0.5f / 60},
        {2, 1.0 / 60, 60, 100, 2.f / 60},
        {0, 1.0 / 60, 60, 0, 0.f},
        {1, 1.0, 3, 50, 1.f / 3},  // a long real frame counts at most 1/3 s of game time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("time scale " + std::to_string(c.timeScale) + ", real delta " + std::to_string(c.realDelta));
        auto e = test::MakeEngine();
        auto& counter = e->CreateGameObject("Counter").AddComponent<FixedCounter>();
        engine::Time::setTimeScale(static_cast<float>(c.timeScale));
        e->RunFrames(c.frames, c.realDelta);
        EXPECT_EQ(counter.fixedSteps, c.fixedSteps);
        for (float d : counter.fixedDeltas) EXPECT_FLOAT_EQ(d, 0.02f);
        ASSERT_FALSE(counter.frameDeltas.empty());
        EXPECT_FLOAT_EQ(counter.frameDeltas.back(), c.frameDelta) << "the frame delta is back after the fixed steps";
    }
}

// ---- start and update ----

// Makes two probed objects in its first update.
class Spawner : public Probe {
public:
    using Probe::Probe;
    bool spawned = false;
    void Update() override {
        Probe::Update();
        if (spawned) return;
        spawned = true;
        auto& engine = gameObject().engine();
        engine.CreateGameObject("S1").AddComponent<Probe>("s1", journal);
        engine.CreateGameObject("S2").AddComponent<Probe>("s2", journal);
    }
};

TEST(FrameStart, ObjectsMadeDuringUpdateStartNextFrameBeforeTheirFirstUpdate) {
    Journal j;  // declared first: the engine reports to it while it tears down
    auto e = test::MakeEngine();
    e->CreateGameObject("Spawner").AddComponent<Spawner>("spawner", &j);
    EXPECT_EQ(j, (Journal{"spawner.Awake", "spawner.OnEnable"}));
    e->Step();
    EXPECT_EQ(Only(j, "spawner"), (Journal{"Awake", "OnEnable", "Start", "Update", "LateUpdate"}));
    EXPECT_EQ(Only(j, "s1"), (Journal{"Awake", "OnEnable"})) << "no update or late update in the frame of creation";
    j.clear();
    e->Step();  // has a fixed step
    EXPECT_EQ(Only(j, "s1"), (Journal{"Start", "FixedUpdate", "Update", "LateUpdate"}));
    EXPECT_EQ(Only(j, "s2"), (Journal{"Start", "FixedUpdate", "Update", "LateUpdate"}));
    EXPECT_LT(IndexOf(j, "s1.Start"), IndexOf(j, "s2.Start")) << "starts run in creation order";
    EXPECT_LT(IndexOf(j, "s2.Start"), IndexOf(j, "spawner.FixedUpdate"));
}

TEST(FrameStart, StartRunsOnceInCreationOrderBeforeTheFirstUpdate) {
    Journal j;  // declared first: the engine reports to it while it tears down
    auto e = test::MakeEngine();
    auto& a = e->CreateGameObject("A");
    auto& b = e->CreateGameObject("B");
    b.AddComponent<Probe>("b", &j);
    a.AddComponent<Probe>("a", &j);
    j.clear();
    e->RunFrames(3);
    EXPECT_EQ(Count(j, "a.Start"), 1);
    EXPECT_EQ(Count(j, "b.Start"), 1);
    EXPECT_LT(IndexOf(j, "b.Start"), IndexOf(j, "a.Start")) << "b's component was made first";
    EXPECT_LT(IndexOf(j, "a.Start"), IndexOf(j, "b.Update"));
}

// ---- enable, disable and activation ----

TEST(FrameActivation, EnableAndDisableFireOnlyOnARealChange) {
    Journal j;  // declared first: the engine reports to it while it tears down
    auto e = test::MakeEngine();
    auto& parent = e->CreateGameObject("Parent");
    auto& child = e->CreateGameObject("Child", &parent.transform());
    parent.AddComponent<Probe>("p", &j);
    auto& c = child.AddComponent<Probe>("c", &j);
    e->Step();

    struct Change {
        const char* name;
        std::function<void()> apply;
        Journal expected;
    };
    const Change changes[] = {
        {"child off", [&] { child.SetActive(false); }, {"c.OnDisable"}},
        {"parent off, child already off", [&] { parent.SetActive(false); }, {"p.OnDisable"}},
        {"child on under an inactive parent", [&] { child.SetActive(true); }, {}},
        {"parent on", [&] { parent.SetActive(true); }, {"p.OnEnable", "c.OnEnable"}},
        {"parent on again", [&] { parent.SetActive(true); }, {}},
        {"component off", [&] { c.setEnabled(false); }, {"c.OnDisable"}},
        {"component off again", [&] { c.setEnabled(false); }, {}},
        {"parent off, component already off", [&] { parent.SetActive(false); }, {"p.OnDisable"}},
        {"component on under an inactive parent", [&] { c.setEnabled(true); }, {}},
        {"component off and on under an inactive parent", [&] { c.setEnabled(false); c.setEnabled(true); }, {}},
        {"parent on", [&] { parent.SetActive(true); }, {"p.OnEnable", "c.OnEnable"}},
        {"child off and on", [&] { child.SetActive(false); child.SetActive(true); }, {"c.OnDisable", "c.OnEnable"}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        j.clear();
        change.apply();
        EXPECT_EQ(j, change.expected);
    }
    j.clear();
    e->RunFrames(2);
    EXPECT_EQ(Count(j, "c.Start") + Count(j, "p.Start"), 0) << "start ran once, before all this";
}

TEST(FrameActivation, AwakeOfAnObjectMadeInactiveRunsWhenItIsFirstActivated) {
    for (bool underParent : {false, true}) {
        SCOPED_TRACE(underParent ? "under an inactive parent" : "inactive itself");
        Journal j;  // declared first: the engine reports to it while it tears down
        auto e = test::MakeEngine();
        auto& parent = e->CreateGameObject("Parent");
        auto& object = e->CreateGameObject("Object", &parent.transform());
        engine::GameObject& switched = underParent ? parent : object;
        switched.SetActive(false);
        object.AddComponent<Probe>("o", &j);
        e->RunFrames(2);
        EXPECT_TRUE(j.empty());

        switched.SetActive(true);
        EXPECT_EQ(j, (Journal{"o.Awake", "o.OnEnable"}));
        j.clear();
        e->Step();
        ASSERT_FALSE(j.empty());
        EXPECT_EQ(j.front(), "o.Start");
        switched.SetActive(false);
        switched.SetActive(true);
        e->Step();
        EXPECT_EQ(Count(j, "o.Awake"), 0) << "awake runs once";
        EXPECT_EQ(Count(j, "o.Start"), 1) << "start runs once";
    }
}

TEST(FrameActivation, AComponentDisabledBeforeItsAwakeGetsAwakeButNoEnableOrStart) {
    Journal j;  // declared first: the engine reports to it while it tears down
    auto e = test::MakeEngine();
    auto& object = e->CreateGameObject("Object");
    object.SetActive(false);
    auto& probe = object.AddComponent<Probe>("o", &j);
    probe.setEnabled(false);
    object.SetActive(true);
    e->RunFrames(2);
    EXPECT_EQ(j, Journal{"o.Awake"});
    probe.setEnabled(true);
    EXPECT_EQ(j, (Journal{"o.Awake", "o.OnEnable"}));
    e->Step();
    EXPECT_EQ(Only(j, "o").at(2), "Start");
}

// ---- destruction ----

TEST(FrameDestroy, DestroyIsDeferredToTheEndOfTheFrame) {
    Journal j;  // declared first: the engine reports to it while it tears down
    auto e = test::MakeEngine();
    auto& object = e->CreateGameObject("Doomed");
    auto& probe = object.AddComponent<Probe>("d", &j);
    e->Step();
    engine::Ref<engine::GameObject> objectRef(object);
    engine::Ref<Probe> probeRef(probe);
    j.clear();

    e->Destroy(object);
    EXPECT_TRUE(objectRef);
    EXPECT_TRUE(probeRef);
    EXPECT_EQ(objectRef->name(), "Doomed") << "usable until the end of the frame";
    EXPECT_TRUE(j.empty());
    e->Step();
    EXPECT_EQ(j, (Journal{"d.FixedUpdate", "d.Update", "d.LateUpdate", "d.OnDisable", "d.OnDestroy"}));
    EXPECT_FALSE(objectRef);
    EXPECT_FALSE(probeRef);
    EXPECT_TRUE(probeRef == nullptr);
    EXPECT_THROW((void)probeRef->label, engine::DestroyedObjectAccess);
    EXPECT_THROW((void)objectRef->name(), engine::DestroyedObjectAccess);
    EXPECT_THROW((void)*probeRef, engine::DestroyedObjectAccess);
    EXPECT_EQ(e->Find("Doomed", true), nullptr);
    e->RunFrames(2);
    EXPECT_EQ(Count(j, "d.OnDestroy"), 1);
}

TEST(FrameDestroy, ChildrenGoWithTheirParentAndTheirStepsComeFirst) {
    Journal j;  // declared first: the engine reports to it while it tears down
    auto e = test::MakeEngine();
    auto& root = e->CreateGameObject("Root");
    auto& child = e->CreateGameObject("Child", &root.transform());
    auto& grandchild = e->CreateGameObject("Grandchild", &child.transform());
    auto& sibling = e->CreateGameObject("Sibling", &root.transform());
    root.AddComponent<Victim>("root", &j);
    child.AddComponent<Victim>("child", &j);
    grandchild.AddComponent<Victim>("grandchild", &j);
    auto& survivor = e->CreateGameObject("Survivor");
    survivor.AddComponent<Victim>("survivor", &j);
    engine::Ref<engine::GameObject> refs[] = {root, child, grandchild, sibling};
    e->Step();
    j.clear();

    e->Destroy(root);
    e->Step();
    EXPECT_EQ(j, (Journal{"grandchild.OnDisable", "grandchild.OnDestroy", "child.OnDisable", "child.OnDestroy",
                          "root.OnDisable", "root.OnDestroy"}));
    for (auto& r : refs) EXPECT_FALSE(r);
    EXPECT_TRUE(engine::Ref<engine::GameObject>(survivor));
}

TEST(FrameDestroy, DestroyStepsRunOnceHoweverOftenDestroyIsAsked) {
    struct Case {
        const char* name;
        std::function<void(engine::Engine&, engine::GameObject& parent, engine::GameObject& child, Probe& childProbe)>
            request;
    };
    const Case cases[] = {
        {"Destroy twice", [](auto& e, auto& p, auto&, auto&) { e.Destroy(p); e.Destroy(p); }},
        {"child, then parent", [](auto& e, auto& p, auto& c, auto&) { e.Destroy(c); e.Destroy(p); }},
        {"parent, then child", [](auto& e, auto& p, auto& c, auto&) { e.Destroy(p); e.Destroy(c); }},
        {"component, then its object, then the parent",
         [](auto& e, auto& p, auto& c, auto& probe) { e.Destroy(probe); e.Destroy(c); e.Destroy(p); }},
        {"DestroyImmediate, then Destroy", [](auto& e, auto& p, auto&, auto&) { e.DestroyImmediate(p); e.Destroy(p); }},
        {"Destroy, then DestroyImmediate", [](auto& e, auto& p, auto&, auto&) { e.Destroy(p); e.DestroyImmediate(p); }},
        {"Destroy with a delay, then at once",
         [](auto& e, auto& p, auto&, auto&) { e.Destroy(p, 0.05f); e.Destroy(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal j;  // declared first: the engine reports to it while it tears down
        auto e = test::MakeEngine();
        auto& parent = e->CreateGameObject("Parent");
        auto& child = e->CreateGameObject("Child", &parent.transform());
        parent.AddComponent<Victim>("p", &j);
        auto& childProbe = child.AddComponent<Victim>("c", &j);
        engine::Ref<engine::GameObject> parentRef(parent);
        e->Step();
        c.request(*e, parent, child, childProbe);
        e->RunFrames(10);
        for (const char* line : {"p.OnDisable", "p.OnDestroy", "c.OnDisable", "c.OnDestroy"})
            EXPECT_EQ(Count(j, line), 1) << line;
        EXPECT_FALSE(parentRef);
    }
}

TEST(FrameDestroy, DestroyStepsMatchWhatTheComponentWasTold) {
    Journal j;  // declared first: the engine reports to it while it tears down
    auto e = test::MakeEngine();
    auto& disabled = e->CreateGameObject("Disabled");
    disabled.AddComponent<Probe>("disabled", &j).setEnabled(false);
    auto& neverActive = e->CreateGameObject("NeverActive");
    neverActive.SetActive(false);
    neverActive.AddComponent<Probe>("never", &j);
    auto& deactivated = e->CreateGameObject("Deactivated");
    deactivated.AddComponent<Probe>("deactivated", &j);
    deactivated.SetActive(false);
    j.clear();
    e->Destroy(disabled);
    e->Destroy(neverActive);
    e->Destroy(deactivated);
    e->Step();
    EXPECT_EQ(j, (Journal{"disabled.OnDestroy", "deactivated.OnDestroy"}))
        << "no disable without an enable (or after one already told), no destroy without an awake";
}

TEST(FrameDestroy, DestroyImmediateRunsTheStepsAtOnce) {
    Journal j;  // declared first: the engine reports to it while it tears down
    auto e = test::MakeEngine();
    auto& object = e->CreateGameObject("Doomed");
    auto& child = e->CreateGameObject("Child", &object.transform());
    object.AddComponent<Victim>("d", &j);
    child.AddComponent<Victim>("c", &j);
    engine::Ref<engine::GameObject> ref(object), childRef(child);
    j.clear();
    e->DestroyImmediate(object);
    EXPECT_EQ(j, (Journal{"c.OnDisable", "c.OnDestroy", "d.OnDisable", "d.OnDestroy"}));
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    EXPECT_TRUE(e->RootObjects().empty());
    e->Step();
}

TEST(FrameDestroy, ADelayedDestroyCountsGameTime) {
    struct Case {
        double timeScale;
        int framesAlive;  // still alive after this many frames
        int framesDead;   // gone after this many
    };
    const Case cases[] = {{1, 5, 6}, {0.5, 10, 11}, {0, 120, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("time scale " + std::to_string(c.timeScale));
        auto e = test::MakeEngine();
        auto& object = e->CreateGameObject("Later");
        engine::Ref<engine::GameObject> ref(object);
        engine::Time::setTimeScale(static_cast<float>(c.timeScale));
        e->Destroy(object, 0.09f);
        e->RunFrames(c.framesAlive);
        EXPECT_TRUE(ref);
        if (c.framesDead < 0) continue;
        e->RunFrames(c.framesDead - c.framesAlive);
        EXPECT_FALSE(ref);
    }
}

// ---- handles ----

TEST(FrameRef, ARefTestsFalseWhenEmptyOrDestroyed) {
    Journal j;  // declared first: the engine reports to it while it tears down
    auto e = test::MakeEngine();
    engine::Ref<Probe> empty;
    EXPECT_FALSE(empty);
    EXPECT_TRUE(empty == nullptr);
    EXPECT_THROW((void)empty->label, engine::DestroyedObjectAccess);

    auto& object = e->CreateGameObject("Holder");
    engine::Ref<Probe> probe(object.AddComponent<Probe>("p", &j));
    engine::Ref<engine::Component> asComponent = probe;
    engine::Ref<Victim> wrongType = asComponent.As<Victim>();
    EXPECT_TRUE(probe);
    EXPECT_TRUE(asComponent);
    EXPECT_FALSE(wrongType);
    EXPECT_TRUE(asComponent.As<Probe>() == probe);
    EXPECT_EQ(probe->label, "p");

    e->Destroy(object);
    e->Step();
    EXPECT_FALSE(probe);
    EXPECT_FALSE(asComponent);
    EXPECT_FALSE(asComponent.As<Probe>());
    EXPECT_TRUE(asComponent == probe) << "handles to one destroyed object still compare equal";
    EXPECT_EQ(probe.get(), nullptr);
}

// ---- lookups ----

TEST(FrameLookup, FindByTypeGoesInCreationOrderOverActiveObjectsUnlessAsked) {
    Journal j;  // declared first: the engine reports to it while it tears down
    auto e = test::MakeEngine();
    auto& b = e->CreateGameObject("B");
    auto& a = e->CreateGameObject("A");
    auto& hidden = e->CreateGameObject("Hidden", &a.transform());
    auto& pb = b.AddComponent<Probe>("b", &j);
    auto& pa = a.AddComponent<Probe>("a", &j);
    auto& ph = hidden.AddComponent<Probe>("h", &j);
    hidden.SetActive(false);
    EXPECT_EQ(e->FindObjectsOfType<Probe>(), (std::vector<engine::Ref<Probe>>{pb, pa}));
    EXPECT_EQ(e->FindObjectsOfType<Probe>(true), (std::vector<engine::Ref<Probe>>{pb, pa, ph}));
    EXPECT_EQ(e->FindObjectOfType<Probe>(), &pb);
    EXPECT_EQ(e->Find("A/Hidden"), nullptr);
    EXPECT_EQ(e->Find("A/Hidden", true), &hidden);
}

// Every lookup hands out a handle, and a raw pointer never turns into one behind the caller's back: what a lookup
// found can be kept over frames and tests false once its object is gone.
static_assert(!std::is_convertible_v<Probe*, engine::Ref<Probe>>);
static_assert(std::is_constructible_v<engine::Ref<Probe>, Probe*>);
static_assert(std::is_same_v<decltype(std::declval<engine::GameObject&>().GetComponent<Probe>()), engine::Ref<Probe>>);
static_assert(std::is_same_v<decltype(std::declval<engine::Component&>().GetComponentInParent<Probe>()),
                             engine::Ref<Probe>>);
static_assert(std::is_same_v<decltype(std::declval<engine::Engine&>().FindObjectsOfType<Probe>()),
                             std::vector<engine::Ref<Probe>>>);
static_assert(std::is_same_v<decltype(std::declval<engine::Engine&>().Find("x")), engine::Ref<engine::GameObject>>);

TEST(FrameLookup, WhatALookupFoundIsKeptAsAHandleThatOutlivesItsObjectSafely) {
    Journal j;  // declared first: the engine reports to it while it tears down
    auto e = test::MakeEngine();
    auto& holder = e->CreateGameObject("Holder");
    auto& child = e->CreateGameObject("Child", &holder.transform());
    child.AddComponent<Probe>("c", &j);
    auto kept = holder.GetComponentInChildren<Probe>();
    auto keptAll = e->FindObjectsOfType<Probe>();
    auto keptObject = e->Find("Holder/Child");
    ASSERT_TRUE(kept);
    e->Step();
    e->Destroy(holder);
    e->Step();
    e->Step();  // the memory is gone by now
    EXPECT_FALSE(kept);
    EXPECT_FALSE(keptObject);
    ASSERT_EQ(keptAll.size(), 1u);
    EXPECT_FALSE(keptAll[0]);
    EXPECT_THROW((void)kept->label, engine::DestroyedObjectAccess);
}

// ---- the exception policy ----

// One policy for every call into game code: a fatal error goes through, anything else is logged with its place.
TEST(FrameErrors, TheGuardPassesFatalErrorsOnAndLogsEveryOtherWithItsPlace) {
    struct Case {
        const char* name;
        std::function<void()> body;
        bool returns;
        const char* logged;  // null: nothing
    };
    const Case cases[] = {
        {"no exception", [] {}, true, nullptr},
        {"a standard exception", [] { throw std::runtime_error("broken step"); }, false,
         "exception in Wolf.Update: broken step"},
        {"anything else", [] { throw 7; }, false, "unknown exception in Wolf.Update"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Log::Clear();
        int placesMade = 0;
        auto where = [&] {
            ++placesMade;
            return std::string("Wolf.Update");
        };
        EXPECT_EQ(engine::CallGuarded(where, c.body), c.returns);
        EXPECT_EQ(placesMade, c.returns ? 0 : 1) << "the place is only spelled out for a report";
        if (c.logged) {
            ASSERT_EQ(engine::Log::Entries().size(), 1u);
            EXPECT_EQ(engine::Log::Entries()[0].level, engine::LogLevel::Error);
            EXPECT_EQ(engine::Log::Entries()[0].text, c.logged);
        } else {
            EXPECT_TRUE(engine::Log::Entries().empty());
        }
    }
    EXPECT_THROW((void)engine::CallGuarded("Wolf.Update", [] { throw engine::FatalError("bad data"); }),
                 engine::FatalError);
}

engine::Routine FailsAtOnce() {
    throw std::runtime_error("routine failed");
    co_return;
}

class Thrower : public engine::Component {
public:
    bool fatal = false;
    void Update() override {
        if (fatal) throw engine::FatalError("bad data");
        throw std::runtime_error("update failed");
    }
};

// Each caller names its place: a component's steps, tweens and routines report through the same policy.
TEST(FrameErrors, EveryCallerOfGameCodeLogsThroughThePolicyAndGoesOn) {
    Journal j;  // declared first: the engine reports to it while it tears down
    auto e = test::MakeEngine();
    engine::Log::Clear();
    auto& object = e->CreateGameObject("Thrower");
    auto& thrower = object.AddComponent<Thrower>();
    engine::tween::DelayedCall(0.f, [] { throw std::runtime_error("call failed"); });
    auto& host = e->CreateGameObject("Host").AddComponent<Probe>("p", &j);
    host.StartCoroutine(FailsAtOnce());
    e->RunFrames(2);
    EXPECT_EQ(engine::Log::Count("exception in Thrower: update failed"), 2u);
    EXPECT_EQ(engine::Log::Count("exception in a tween callback: call failed"), 1u);
    EXPECT_EQ(engine::Log::Count("exception in routine: routine failed"), 1u);
    thrower.fatal = true;
    EXPECT_THROW(e->Step(), engine::FatalError) << "a fatal error in a step leaves the frame";
}

}  // namespace
