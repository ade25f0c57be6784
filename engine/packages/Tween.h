#pragma once
// The tweening package's core: a scheduler of value tweens with eases, delays, loops and callbacks, and delayed
// calls in game or real time. Tweens advance once per frame in creation order, so the newest tween on a value
// writes last. A tween belongs to an optional owner and target and ends, without calling anything, when either is
// destroyed.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

enum class Ease {
    Unset, Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InElastic, OutElastic, InOutElastic,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
};
// Eased value of t in [0, 1]; Unset means the default ease (OutQuad).
float EaseValue(Ease ease, float t);

enum class LoopType { Restart, Yoyo, Incremental };

struct TweenState {
    std::uint64_t order = 0;
    Ref<Object> owner;
    Ref<Object> target;
    bool hasOwner = false;
    bool hasTarget = false;
    float duration = 0;
    float delay = 0;
    float delayElapsed = 0;
    float elapsed = 0;         // inside the current loop
    int loops = 1;             // -1 endless
    int completedLoops = 0;
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::Unset;
    bool realtime = false;
    bool started = false;
    bool paused = false;
    bool finished = false;
    bool isDelayedCall = false;
    std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;
    std::function<void()> begin;                              // captures start values
    std::function<void(float eased, int loopIndex)> apply;    // writes the value
};

class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::weak_ptr<TweenState> s) : state_(std::move(s)) {}

    TweenHandle& SetEase(Ease ease);
    TweenHandle& SetDelay(float seconds);
    TweenHandle& SetLoops(int loops, LoopType type = LoopType::Restart);  // -1 endless
    TweenHandle& SetUpdate(bool realtime);                               // true: real time, ignores the time scale
    TweenHandle& SetTarget(Ref<Object> target);
    TweenHandle& SetOwner(Ref<Object> owner);
    TweenHandle& OnStart(std::function<void()> f);
    TweenHandle& OnUpdate(std::function<void()> f);
    TweenHandle& OnStepComplete(std::function<void()> f);
    TweenHandle& OnComplete(std::function<void()> f);
    TweenHandle& OnKill(std::function<void()> f);

    // Ends the tween; with `complete` the value jumps to its end and the complete callback runs.
    void Kill(bool complete = false);
    void Complete() { Kill(true); }
    void Pause();
    void Play();
    bool IsActive() const;
    bool IsPlaying() const;
    float Duration() const;
    float Elapsed() const;
    explicit operator bool() const { return IsActive(); }
    const std::weak_ptr<TweenState>& state() const { return state_; }

private:
    std::weak_ptr<TweenState> state_;
};

class TweenScheduler {
public:
    TweenHandle Add(std::shared_ptr<TweenState> state);
    void Advance(double deltaTime, double unscaledDeltaTime);
    // Ends, without callbacks, every tween owned by or targeting the object.
    void KillFor(const Object& object);
    // Ends the tweens targeting the object (optionally completing them); returns how many.
    int KillTarget(const Object& target, bool complete = false);
    void KillAll();
    std::size_t activeCount() const;

    static void Finish(TweenState& state, bool complete);

private:
    void step(TweenState& s, float dt);
    std::vector<std::shared_ptr<TweenState>> tweens_;
    std::uint64_t nextOrder_ = 0;
};

namespace tween {
namespace detail {
template <class T>
T Interpolate(const T& a, const T& b, float t) {
    return a + (b - a) * t;
}
template <>
inline Quaternion Interpolate(const Quaternion& a, const Quaternion& b, float t) {
    return glm::slerp(a, b, t);
}
template <>
inline int Interpolate(const int& a, const int& b, float t) {
    return static_cast<int>(std::lround(double(a) + (double(b) - double(a)) * double(t)));
}
TweenHandle Schedule(std::shared_ptr<TweenState> state);
}  // namespace detail

// A tween of any value through a getter and a setter; the start value is read when the tween starts.
template <class T>
TweenHandle To(std::function<T()> getter, std::function<void(T)> setter, T endValue, float duration) {
    auto state = std::make_shared<TweenState>();
    struct Values {
        T from{}, to{}, change{};
    };
    auto values = std::make_shared<Values>();
    values->to = endValue;
    state->duration = duration > 0 ? duration : 0;
    state->begin = [getter, values, state = state.get()] {
        values->from = getter();
        values->change = values->to - values->from;
        (void)state;
    };
    state->apply = [setter, values, s = state.get()](float eased, int loopIndex) {
        T from = values->from;
        T to = values->to;
        if (s->loopType == LoopType::Incremental) {
            from = values->from + values->change * float(loopIndex);
            to = from + values->change;
        }
        setter(detail::Interpolate(from, to, eased));
    };
    return detail::Schedule(std::move(state));
}

// Calls `callback` once after `delay` seconds of game time, or of real time when `realtime`.
TweenHandle DelayedCall(float delay, std::function<void()> callback, bool realtime = false,
                        Ref<Object> owner = nullptr);
}  // namespace tween

}  // namespace engine
