#pragma once
// Animator controllers (JSON assets under assets/animators/) and the animator component that runs them.
//
// Controller format (every member is optional unless said otherwise):
//
//   {
//     "parameters": [
//       {"name": "Run", "kind": "Bool", "defaultValue": 0},     // kind: "Bool", "Float", "Int" or "Trigger"
//       {"name": "Speed", "kind": "Float", "defaultValue": 0.5},
//       {"name": "Attack", "kind": "Trigger"}
//     ],
//     "layers": [{
//       "name": "Base Layer",
//       "defaultState": "Idle",                                  // empty: the first state
//       "states": [
//         {"name": "Idle", "length": 2, "loop": true},           // length in seconds (default 1), loop false
//         {"name": "Run", "length": 0.6, "loop": true, "speed": 1.5,
//          "events": [{"function": "Footstep", "time": 0.3, "intParameter": 1}]},
//         {"name": "Bite", "length": 0.8,
//          "events": [{"function": "OnBite", "time": 0.4, "stringParameter": "jaw", "floatParameter": 2}]}
//       ],
//       "transitions": [
//         {"from": "Idle", "to": "Run", "conditions": [{"parameter": "Run", "mode": "true"}]},
//         {"from": "Run", "to": "Idle", "conditions": [{"parameter": "Speed", "mode": "less", "threshold": 0.1}]},
//         {"from": "Any", "to": "Bite", "conditions": [{"parameter": "Attack"}]},
//         {"from": "Bite", "to": "Idle", "hasExitTime": true, "exitTime": 1}
//       ]
//     }]
//   }
//
// Conditions: "mode" is "true" (the default: a bool that is set, or a trigger that is set), "false", "greater"
// and "less" (float or int against "threshold"), "equals" and "notEquals" (int against the whole "threshold").
// All conditions of a transition must hold; a trigger used by a transition is consumed when that transition
// fires. A transition with "hasExitTime" also waits for the state's normalized time to pass "exitTime": on a
// looping state an exit time below 1 is passed once in every loop (at n + exitTime), one of 1 or more once; on
// a state that does not loop, whose time stops at its end, the transition may fire at any time from exitTime
// (at most 1) on. Every transition needs a condition or an exit time.
//
// Each frame every layer of an enabled animator advances its state by dt × animator speed × state speed, fires
// the events passed, then takes at most one transition: first the ones "from" "Any" (or ""), then those from
// the current state, in the listed order. An any-state transition does not fire into the state already playing
// unless it sets "canTransitionToSelf". Transitions switch at once: "duration" is accepted, but there is no
// blending, so IsInTransition is always false and the new state starts at normalized time 0.
//
// Events: an event at time t of a state fires once per pass, when the state's time passes t (a step that covers
// several passes of a looping state fires it once per pass, in time order), and also when the state is entered
// exactly at t (so events at time 0 fire on entry). Handlers are the components' OnAnimationEvent on the
// animator's object. A disabled animator (or one on an inactive object) is frozen: no time, no events, no
// transitions. Bad data (unknown states or parameters, conditions that do not fit the parameter's kind,
// negative lengths, event times beyond the state's length) fails the load naming the file and the JSON pointer.

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/scene/Binding.h"

namespace engine {

enum class AnimatorParameterKind { Bool, Float, Int, Trigger };
// "Bool", "Float", "Int", "Trigger" (or their numbers 0 to 3).
template <>
struct Codec<AnimatorParameterKind> {
    static void Read(const Json& j, AnimatorParameterKind& v, BindContext& c);
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };
// "true", "false", "greater", "less", "equals", "notEquals".
template <>
struct Codec<AnimatorConditionMode> {
    static void Read(const Json& j, AnimatorConditionMode& v, BindContext& c);
};

struct AnimationEventSpec {
    std::string function;
    float time = 0;  // seconds into the state
    std::string stringParameter;
    float floatParameter = 0;
    int intParameter = 0;
    static void DescribeFields(FieldBinder<AnimationEventSpec>& b) {
        b("function", &AnimationEventSpec::function)("time", &AnimationEventSpec::time);
        b("stringParameter", &AnimationEventSpec::stringParameter)("floatParameter", &AnimationEventSpec::floatParameter);
        b("intParameter", &AnimationEventSpec::intParameter);
    }
};

struct AnimatorStateSpec {
    std::string name;
    float length = 1;
    bool loop = false;
    float speed = 1;
    std::vector<AnimationEventSpec> events;
    static void DescribeFields(FieldBinder<AnimatorStateSpec>& b) {
        b("name", &AnimatorStateSpec::name)("length", &AnimatorStateSpec::length)("loop", &AnimatorStateSpec::loop);
        b("speed", &AnimatorStateSpec::speed)("events", &AnimatorStateSpec::events);
    }
};

struct AnimatorConditionSpec {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;
    static void DescribeFields(FieldBinder<AnimatorConditionSpec>& b) {
        b("parameter", &AnimatorConditionSpec::parameter)("mode", &AnimatorConditionSpec::mode);
        b("threshold", &AnimatorConditionSpec::threshold);
    }
};

struct AnimatorTransitionSpec {
    std::string from;  // a state of the layer; "" or "Any" for any state
    std::string to;
    std::vector<AnimatorConditionSpec> conditions;
    bool hasExitTime = false;
    float exitTime = 1;   // normalized time of the source state
    float duration = 0;   // seconds of cross-fade; switches are instant
    bool canTransitionToSelf = false;  // any-state transitions only
    bool fromAnyState() const { return from.empty() || from == "Any"; }
    static void DescribeFields(FieldBinder<AnimatorTransitionSpec>& b) {
        b("from", &AnimatorTransitionSpec::from)("to", &AnimatorTransitionSpec::to);
        b("conditions", &AnimatorTransitionSpec::conditions)("hasExitTime", &AnimatorTransitionSpec::hasExitTime);
        b("exitTime", &AnimatorTransitionSpec::exitTime)("duration", &AnimatorTransitionSpec::duration);
        b("canTransitionToSelf", &AnimatorTransitionSpec::canTransitionToSelf);
    }
};

struct AnimatorLayerSpec {
    std::string name = "Base Layer";
    std::string defaultState;
    std::vector<AnimatorStateSpec> states;
    std::vector<AnimatorTransitionSpec> transitions;
    const AnimatorStateSpec* FindState(std::string_view state) const;
    static void DescribeFields(FieldBinder<AnimatorLayerSpec>& b) {
        b("name", &AnimatorLayerSpec::name)("defaultState", &AnimatorLayerSpec::defaultState);
        b("states", &AnimatorLayerSpec::states)("transitions", &AnimatorLayerSpec::transitions);
    }
};

struct AnimatorParameterSpec {
    using Kind = AnimatorParameterKind;
    std::string name;
    Kind kind = Kind::Bool;
    float defaultValue = 0;
    static void DescribeFields(FieldBinder<AnimatorParameterSpec>& b) {
        b("name", &AnimatorParameterSpec::name)("kind", &AnimatorParameterSpec::kind);
        b("defaultValue", &AnimatorParameterSpec::defaultValue);
    }
};

struct AnimatorController {
    std::vector<AnimatorParameterSpec> parameters;
    std::vector<AnimatorLayerSpec> layers;
    const AnimatorParameterSpec* FindParameter(std::string_view name) const;
    static void DescribeFields(FieldBinder<AnimatorController>& b) {
        b("parameters", &AnimatorController::parameters)("layers", &AnimatorController::layers);
    }
};

// Binds a controller member by member, then checks states, transitions and conditions against each other.
template <>
struct Codec<AnimatorController> {
    static void Read(const Json& j, AnimatorController& v, BindContext& c);
    // The checks alone, for controllers built in code; fails through `c` like a load.
    static void Validate(const AnimatorController& v, BindContext& c);
};

struct AnimationEvent {
    std::string function;
    std::string stringParameter;
    float floatParameter = 0;
    int intParameter = 0;
    std::string state;
};

struct AnimatorStateInfo {
    std::string name;
    // Passes so far plus the fraction of the current one for a looping state (1.5: half into the second
    // pass); 0 to 1 for one that does not loop (it stays at 1 at its end); 1 for a state of length 0.
    float normalizedTime = 0;
    float length = 0;
    bool loop = false;
    bool IsName(std::string_view n) const { return name == n; }
};

class Animator : public Component {
public:
    Asset<AnimatorController> controller;
    float speed = 1;

    static void DescribeFields(FieldBinder<Animator>& b) {
        b("controller", &Animator::controller)("speed", &Animator::speed);
    }

    void Awake() override;
    // Plays a state from a normalized time; layer -1 means the first layer that has the state.
    // An unknown state logs a warning and changes nothing.
    void Play(std::string_view state, int layer = -1, float normalizedTime = 0.f);
    // Switches to the state; transitions are instant, so this is Play with the state's start.
    void CrossFade(std::string_view state, float duration, int layer = -1, float normalizedTime = 0.f);
    bool HasState(std::string_view state, int layer = 0) const;
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
    // Always false: transitions switch at once.
    bool IsInTransition(int layer = 0) const;
    int layerCount() const;
    std::string GetLayerName(int layer) const;  // empty for a bad index
    int GetLayerIndex(std::string_view layerName) const;  // -1 when there is none

    // Parameters. Names the controller does not declare are kept too (with one warning per name).
    void SetBool(std::string_view name, bool v) { setParam(name, v ? 1.0 : 0.0); }
    void SetFloat(std::string_view name, float v) { setParam(name, std::isfinite(v) ? double(v) : 0.0); }
    void SetInteger(std::string_view name, int v) { setParam(name, double(v)); }
    void SetTrigger(std::string_view name) { setParam(name, 1.0); }
    void ResetTrigger(std::string_view name) { setParam(name, 0.0); }
    bool GetBool(std::string_view name) const { return param(name) != 0.0; }
    float GetFloat(std::string_view name) const { return static_cast<float>(param(name)); }
    int GetInteger(std::string_view name) const;
    bool HasParameter(std::string_view name) const;

    // Advances the playing states by dt × speed, fires the events passed and takes transitions; the animator
    // system calls it once per frame for enabled animators.
    void Advance(float dt);

private:
    struct LayerState {
        const AnimatorLayerSpec* spec = nullptr;
        const AnimatorStateSpec* state = nullptr;
        double passes = 0;   // completed passes of a looping state
        double time = 0;     // seconds into the current pass, 0 to length
        bool entryPending = false;  // entered since the last step: events at the entry time still to fire
        std::uint64_t generation = 0;  // counts state changes, so a step sees a change made by a handler
    };
    // (Re)reads the controller when the field changed since the last read.
    void sync() const;
    void enter(LayerState& layer, const AnimatorStateSpec& state, float normalizedTime) const;
    double param(std::string_view name) const;
    void setParam(std::string_view name, double value);
    double normalized(const LayerState& layer) const;
    // Returns false when the layer's state changed or the animator died in a handler.
    bool advanceLayer(LayerState& layer, double delta);
    bool fireEvents(LayerState& layer, double from, double to, bool fromInclusive);
    bool conditionsHold(const AnimatorTransitionSpec& t) const;
    bool exitTimePassed(const AnimatorTransitionSpec& t, const LayerState& layer, double before, bool inclusive) const;
    void takeTransitions(LayerState& layer, double before, bool inclusive);

    mutable Asset<AnimatorController> bound_;
    mutable std::vector<LayerState> layers_;
    mutable std::map<std::string, double, std::less<>> params_;
    std::set<std::string, std::less<>> warnedParams_;
    AnimationEvent event_;  // what fireEvents hands the handlers, kept so that a steady frame allocates nothing
    bool firing_ = false;   // event_ is in use
};

// Advances every enabled animator once per frame.
class AnimatorSystem : public EngineSystem {
public:
    explicit AnimatorSystem(Engine&) {}
    void Add(Animator& animator) { animators_.push_back(Ref<Animator>(&animator)); }
    void Animate(double dt) override;

private:
    std::vector<Ref<Animator>> animators_;
};

}  // namespace engine
