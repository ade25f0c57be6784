// The animator state machine: parameters, transitions on conditions and exit times, any-state transitions,
// events per pass, speed and freezing, and the checks of the controller format.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/scene/AssetDatabase.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

std::shared_ptr<const AnimatorController> Controller(const std::string& json) {
    auto c = std::make_shared<AnimatorController>();
    BindContext context;
    context.file = "animators/Test.json";
    Codec<AnimatorController>::Read(Json::parse(json), *c, context);
    return c;
}

// Notes every animation event as "function@state".
class EventLog : public Component {
public:
    std::vector<std::string> seen;
    bool OnAnimationEvent(const AnimationEvent& e) override {
        seen.push_back(e.function + "@" + e.state);
        return true;
    }
};

// Advances its animator while it handles the event "First", as a handler may.
class StepsInside : public Component {
public:
    Animator* animator = nullptr;
    bool OnAnimationEvent(const AnimationEvent& e) override {
        if (e.function == "First") animator->Advance(1.5f);
        return true;
    }
};

const char* const kMachine = R"({
  "parameters": [
    {"name": "Run", "kind": "Bool"}, {"name": "Attack", "kind": "Trigger"},
    {"name": "Speed", "kind": "Float"}, {"name": "Mode", "kind": "Int"}, {"name": "Go", "kind": "Trigger"}
  ],
  "layers": [{
    "defaultState": "Idle",
    "states": [
      {"name": "Idle", "length": 1, "loop": true},
      {"name": "Run", "length": 0.5, "loop": true},
      {"name": "Walk", "length": 1, "loop": true},
      {"name": "Special", "length": 1, "loop": true},
      {"name": "Bite", "length": 0.5, "events": [{"function": "Snap", "time": 0}, {"function": "Done", "time": 0.5}]},
      {"name": "Howl", "length": 1, "loop": true}
    ],
    "transitions": [
      {"from": "Idle", "to": "Run", "conditions": [{"parameter": "Run", "mode": "true"}]},
      {"from": "Run", "to": "Idle", "conditions": [{"parameter": "Run", "mode": "false"}]},
      {"from": "Any", "to": "Bite", "conditions": [{"parameter": "Attack"}]},
      {"from": "Bite", "to": "Idle", "hasExitTime": true, "exitTime": 1},
      {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Speed", "mode": "greater", "threshold": 0.5}]},
      {"from": "Walk", "to": "Idle", "conditions": [{"parameter": "Speed", "mode": "less", "threshold": 0.1}]},
      {"from": "Idle", "to": "Special", "conditions": [{"parameter": "Mode", "mode": "equals", "threshold": 2}]},
      {"from": "Special", "to": "Idle", "conditions": [{"parameter": "Mode", "mode": "notEquals", "threshold": 2}]},
      {"from": "Idle", "to": "Howl", "hasExitTime": true, "exitTime": 0.5,
       "conditions": [{"parameter": "Go"}]}
    ]
  }]
})";

struct AnimatorStateMachineTest : ::testing::Test {
    std::unique_ptr<Engine> e = test::MakeEngine();
    GameObject& object = e->CreateGameObject("Wolf");
    Animator& animator = object.AddComponent<Animator>();
    EventLog& log = object.AddComponent<EventLog>();
    void Use(const std::string& json) { animator.controller = Controller(json); }
    void Frames(int n) { e->RunFrames(n); }
    std::string State(int layer = 0) const { return animator.GetCurrentAnimatorStateInfo(layer).name; }
    float Normalized(int layer = 0) const { return animator.GetCurrentAnimatorStateInfo(layer).normalizedTime; }
};

TEST_F(AnimatorStateMachineTest, TransitionsFollowTheirConditions) {
    using Act = std::function<void(Animator&)>;
    struct Step {
        Act act;
        int frames;
        const char* state;  // expected after the frames
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Act none = [](Animator&) {};
    const Case cases[] = {
        {"bool true then false",
         {{[](Animator& a) { a.SetBool("Run", true); }, 1, "Run"},
          {none, 30, "Run"},
          {[](Animator& a) { a.SetBool("Run", false); }, 1, "Idle"}}},
        {"trigger fires once and is consumed",
         {{[](Animator& a) { a.SetTrigger("Attack"); }, 1, "Bite"},
          {none, 40, "Idle"},  // the exit time took it back; the spent trigger does not bite again
          {none, 40, "Idle"}}},
        {"trigger from any state",
         {{[](Animator& a) { a.SetBool("Run", true); }, 1, "Run"},
          {[](Animator& a) { a.SetTrigger("Attack"); }, 1, "Bite"}}},
        {"float threshold is strict",
         {{[](Animator& a) { a.SetFloat("Speed", 0.5f); }, 2, "Idle"},
          {[](Animator& a) { a.SetFloat("Speed", 0.51f); }, 1, "Walk"},
          {[](Animator& a) { a.SetFloat("Speed", 0.1f); }, 2, "Walk"},
          {[](Animator& a) { a.SetFloat("Speed", 0.05f); }, 1, "Idle"}}},
        {"int equals and not equals",
         {{[](Animator& a) { a.SetInteger("Mode", 1); }, 2, "Idle"},
          {[](Animator& a) { a.SetInteger("Mode", 2); }, 1, "Special"},
          {[](Animator& a) { a.SetInteger("Mode", 3); }, 1, "Idle"}}},
        {"exit time waits for the end of a state that does not loop",
         {{[](Animator& a) { a.Play("Bite"); }, 27, "Bite"}, {none, 5, "Idle"}}},
        {"exit time of a looping state comes round every pass",
         {{[](Animator& a) { a.SetTrigger("Go"); }, 27, "Idle"},  // 0.45 of the first pass
          {none, 5, "Howl"},
          {[](Animator& a) {
               a.Play("Idle", 0, 0.6f);
               a.SetTrigger("Go");
           },
           48, "Idle"},  // past 0.5 already: waits for 1.5
          {none, 10, "Howl"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Use(kMachine);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            c.steps[i].act(animator);
            Frames(c.steps[i].frames);
            EXPECT_EQ(State(), c.steps[i].state) << "after step " << i;
        }
        EXPECT_FALSE(animator.GetBool("Attack")) << "triggers are consumed by the transitions they fire";
        EXPECT_FALSE(animator.IsInTransition());
    }
}

TEST_F(AnimatorStateMachineTest, AnAnyStateTransitionDoesNotRestartTheStatePlaying) {
    Use(kMachine);
    animator.SetTrigger("Attack");
    Frames(10);
    ASSERT_EQ(State(), "Bite");
    float before = Normalized();
    animator.SetTrigger("Attack");
    Frames(1);
    EXPECT_EQ(State(), "Bite");
    EXPECT_GT(Normalized(), before);
    EXPECT_TRUE(animator.GetBool("Attack")) << "a trigger that fired nothing stays set";
}

TEST_F(AnimatorStateMachineTest, EventsFireOncePerPassAlsoAcrossPassesInOneStep) {
    Use(R"({"parameters": [{"name": "Go", "kind": "Trigger"}],
      "layers": [{"defaultState": "Wait", "states": [
        {"name": "Wait", "length": 1, "loop": true},
        {"name": "Loop", "length": 0.1, "loop": true,
         "events": [{"function": "B", "time": 0.07}, {"function": "Zero", "time": 0}, {"function": "A", "time": 0.02}]},
        {"name": "Once", "length": 0.5, "events": [{"function": "Start", "time": 0}, {"function": "End", "time": 0.5}]}],
       "transitions": [{"from": "Wait", "to": "Once", "conditions": [{"parameter": "Go"}]}]}]})");
    // Entered through a transition: the event at time 0 fires in the frame of the switch.
    animator.SetTrigger("Go");
    Frames(1);
    EXPECT_EQ(log.seen, std::vector<std::string>{"Start@Once"});
    Frames(60);
    EXPECT_EQ(log.seen, (std::vector<std::string>{"Start@Once", "End@Once"})) << "the end event fires once";

    // Played, then one step of 0.31 s: entry, then three wraps, each pass in time order.
    log.seen.clear();
    animator.Play("Loop");
    e->Step(0.31);
    EXPECT_EQ(log.seen, (std::vector<std::string>{"Zero@Loop", "A@Loop", "B@Loop", "Zero@Loop", "A@Loop", "B@Loop",
                                                  "Zero@Loop", "A@Loop", "B@Loop", "Zero@Loop"}));
    EXPECT_NEAR(Normalized(), 3.1f, 1e-4f);
    log.seen.clear();
    e->Step(0.005);
    EXPECT_TRUE(log.seen.empty()) << "the time-0 event of the current pass already fired";
}

TEST_F(AnimatorStateMachineTest, EventsOfOneTimeFireInListOrderAndEveryHandlerSeesTheEventItHandles) {
    Use(R"({"layers": [{"states": [{"name": "Steps", "length": 2, "events": [
        {"function": "Late", "time": 1.5}, {"function": "First", "time": 0.25}, {"function": "Tie", "time": 0.25}]}]}]})");
    object.AddComponent<StepsInside>().animator = &animator;
    EventLog& after = object.AddComponent<EventLog>();
    e->Step(0.3);
    EXPECT_EQ(log.seen, (std::vector<std::string>{"First@Steps", "Late@Steps", "Tie@Steps"}));
    EXPECT_EQ(after.seen, (std::vector<std::string>{"Late@Steps", "First@Steps", "Tie@Steps"}))
        << "the step inside the handling of First fires Late, and the handlers after it still see First";
}

TEST_F(AnimatorStateMachineTest, SpeedScalesTimeAndADisabledAnimatorIsFrozen) {
    Use(R"({"parameters": [{"name": "Go", "kind": "Trigger"}],
      "layers": [{"states": [
        {"name": "Idle", "length": 2, "loop": true, "speed": 0.5, "events": [{"function": "Tick", "time": 1}]},
        {"name": "Next", "length": 1}],
       "transitions": [{"from": "Idle", "to": "Next", "conditions": [{"parameter": "Go"}]}]},
       {"name": "Upper", "states": [{"name": "Ears", "length": 1, "loop": true}]}]})");
    animator.speed = 2;
    Frames(30);  // 0.5 s × 2 × 0.5 of a 2 s state, and 0.5 s × 2 of a 1 s state on the other layer
    EXPECT_NEAR(Normalized(0), 0.25f, 1e-4f);
    EXPECT_NEAR(Normalized(1), 1.f, 1e-4f);
    EXPECT_EQ(State(1), "Ears");

    animator.setEnabled(false);
    animator.SetTrigger("Go");
    Frames(120);
    EXPECT_NEAR(Normalized(0), 0.25f, 1e-4f);
    EXPECT_EQ(State(), "Idle");
    EXPECT_TRUE(log.seen.empty());
    animator.setEnabled(true);
    Frames(1);
    EXPECT_EQ(State(), "Next");
    EXPECT_EQ(animator.GetLayerIndex("Upper"), 1);
}

TEST_F(AnimatorStateMachineTest, BadControllersFailNamingTheFileAndPlace) {
    struct Case {
        const char* json;
        const char* pointer;
    };
    const Case cases[] = {
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "hasExitTime": true}]}]})",
         "/layers/0/transitions/0/to"},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "C", "to": "A", "hasExitTime": true}]}]})",
         "/layers/0/transitions/0/from"},
        {R"({"layers": [{"states": [{"name": "A"}],
             "transitions": [{"to": "A", "conditions": [{"parameter": "Nope"}]}]}]})",
         "/layers/0/transitions/0/conditions/0/parameter"},
        {R"({"parameters": [{"name": "F", "kind": "Float"}], "layers": [{"states": [{"name": "A"}],
             "transitions": [{"to": "A", "conditions": [{"parameter": "F", "mode": "true"}]}]}]})",
         "/layers/0/transitions/0/conditions/0/mode"},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}]}]})",
         "/layers/0/transitions/0"},
        {R"({"layers": [{"states": [{"name": "A", "length": 1, "events": [{"function": "F", "time": 2}]}]}]})",
         "/layers/0/states/0/events/0/time"},
        {R"({"layers": [{"defaultState": "Z", "states": [{"name": "A"}]}]})", "/layers/0/defaultState"},
        {R"({"parameters": [{"name": "P", "kind": "Boolean"}]})", "/parameters/0/kind"},
        {R"({"layers": [{"states": [{"name": "A"}, {"name": "A"}]}]})", "/layers/0/states/1/name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        try {
            Controller(c.json);
            ADD_FAILURE() << "loaded";
        } catch (const LoadError& error) {
            std::string message = error.what();
            EXPECT_NE(message.find(std::string("animators/Test.json: ") + c.pointer + ":"), std::string::npos)
                << message;
        }
    }
}

TEST_F(AnimatorStateMachineTest, TheControllersOfTheGameLoad) {
    auto fade = e->assets().Load<AnimatorController>("animators/Fade");
    ASSERT_EQ(fade->layers.size(), 1u);
    animator.controller = fade;
    EXPECT_EQ(State(), "Idle");
}

}  // namespace
