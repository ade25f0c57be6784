#pragma once
// Animator controllers (JSON assets) and the animator component that plays their states.
// A controller lists parameters and layers of states (name, length in seconds, loop, events at times).

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/scene/Binding.h"

namespace engine {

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

struct AnimatorLayerSpec {
    std::string name = "Base Layer";
    std::string defaultState;
    std::vector<AnimatorStateSpec> states;
    static void DescribeFields(FieldBinder<AnimatorLayerSpec>& b) {
        b("name", &AnimatorLayerSpec::name)("defaultState", &AnimatorLayerSpec::defaultState);
        b("states", &AnimatorLayerSpec::states);
    }
};

struct AnimatorParameterSpec {
    enum class Kind { Bool, Float, Int, Trigger };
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
    static void DescribeFields(FieldBinder<AnimatorController>& b) {
        b("parameters", &AnimatorController::parameters)("layers", &AnimatorController::layers);
    }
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
    bool HasState(std::string_view state, int layer = 0) const;
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;

    void SetBool(std::string_view name, bool v) { params_[std::string(name)] = v ? 1.f : 0.f; }
    void SetFloat(std::string_view name, float v) { params_[std::string(name)] = v; }
    void SetInteger(std::string_view name, int v) { params_[std::string(name)] = float(v); }
    void SetTrigger(std::string_view name) { params_[std::string(name)] = 1.f; }
    void ResetTrigger(std::string_view name) { params_[std::string(name)] = 0.f; }
    bool GetBool(std::string_view name) const { return param(name) != 0.f; }
    float GetFloat(std::string_view name) const { return param(name); }
    int GetInteger(std::string_view name) const { return static_cast<int>(param(name)); }

    // Advances the playing states by dt × speed and fires the events passed; the animator system calls it.
    void Advance(float dt);

private:
    struct LayerState {
        const AnimatorStateSpec* state = nullptr;
        float time = 0;  // seconds into the state
    };
    float param(std::string_view name) const;
    void fireEvents(const AnimatorStateSpec& state, float from, float to);
    std::vector<LayerState> layers_;
    std::map<std::string, float, std::less<>> params_;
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
