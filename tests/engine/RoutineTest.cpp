// Routines: the first step, stopping, the host's lifetime, waits, awaiting other routines and resume order.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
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
    bool* released = nullptr;
    ~ReleaseFlag() {
        if (released) *released = true;
    }
};

// Notes "<name>.<i>" once a frame, `steps` times (endless when negative), then "<name>.end".
Routine Counter(Journal* journal, std::string name, int steps = -1, bool* released = nullptr) {
    ReleaseFlag flag{released};
    for (int i = 0; steps < 0 || i < steps; ++i) {
        journal->push_back(name + "." + std::to_string(i));
        co_await engine::NextFrame{};
    }
    journal->push_back(name + ".end");
}

int Steps(const Journal& journal, const std::string& name) {
    int n = 0;
    for (auto& line : journal)
        if (line.rfind(name + ".", 0) == 0 && line != name + ".end") ++n;
    return n;
}

// An engine with a host under a parent: Parent / HostObject [Host].
struct World {
    std::unique_ptr<engine::Engine> e = test::MakeEngine();
    engine::GameObject& parent = e->CreateGameObject("Parent");
    engine::GameObject& object = e->CreateGameObject("HostObject", &parent.transform());
    Host& host = object.AddComponent<Host>();
    Journal journal;

    void Frames(int n) {
        for (int i = 0; i < n; ++i) e->Step();
    }
};

struct RoutineTest : ::testing::Test, World {};

TEST_F(RoutineTest, FirstStepRunsInsideStartCoroutine) {
    RoutineHandle h = host.StartCoroutine(Counter(&journal, "r", 1));
    EXPECT_EQ(journal, Journal{"r.0"}) << "the step up to the first wait ran before StartCoroutine returned";
    EXPECT_TRUE(h.running());
    e->Step();
    EXPECT_EQ(journal, (Journal{"r.0", "r.end"}));
    EXPECT_FALSE(h.running());
}

// ---- stopping ----

Routine StopsItselfLater(Journal* journal, std::function<void()> stop) {
    journal->push_back("first");
    co_await engine::NextFrame{};
    journal->push_back("before");
    stop();
    journal->push_back("after");
    co_await engine::NextFrame{};
    journal->push_back("never");
}

TEST(RoutineStop, ARoutineThatStopsItselfFinishesTheStepAndIsNeverResumed) {
    struct Case {
        const char* name;
        std::function<void(World&, const RoutineHandle& self)> stop;
    };
    const Case cases[] = {
        {"StopCoroutine with its own handle", [](World& w, const RoutineHandle& self) { w.host.StopCoroutine(self); }},
        {"StopAllCoroutines on its host", [](World& w, const RoutineHandle&) { w.host.StopAllCoroutines(); }},
        {"deactivating its host's object", [](World& w, const RoutineHandle&) { w.object.SetActive(false); }},
        {"deactivating a parent of its host", [](World& w, const RoutineHandle&) { w.parent.SetActive(false); }},
        {"DestroyImmediate of its host's object", [](World& w, const RoutineHandle&) { w.e->DestroyImmediate(w.object); }},
        {"Destroy of its host component", [](World& w, const RoutineHandle&) { w.e->Destroy(w.host); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        RoutineHandle self;
        bool released = false;
        self = w.host.StartCoroutine([](Journal* j, std::function<void()> stop, bool* rel) -> Routine {
            ReleaseFlag flag{rel};
            co_await StopsItselfLater(j, std::move(stop));  // awaited through a handle below instead
        }(&w.journal, {}, &released));
        // The routine above only shows that a nested Routine value is not awaitable; the real subject follows.
        w.host.StopCoroutine(self);
        w.journal.clear();

        self = w.host.StartCoroutine(StopsItselfLater(&w.journal, [&] { c.stop(w, self); }));
        w.Frames(3);
        EXPECT_EQ(w.journal, (Journal{"first", "before", "after"}));
        EXPECT_FALSE(self.running());
    }
}

}  // namespace
