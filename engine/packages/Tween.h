#pragma once
// The tweening package's core: a scheduler of value tweens with eases, delays, loops and callbacks, and delayed
// calls in game or real time. Tweens advance once per frame in creation order, so the newest tween on a value
// writes last. A tween belongs to an optional owner and target and ends, without calling anything, when either is
// destroyed. Tweens run whether or not their target is active.
//
// Loops: Restart jumps back to the start value; Yoyo plays every second pass backwards (the eased curve run in
// reverse, so the value retraces its way); Incremental starts each pass where the previous one ended.
// Relative tweens (SetRelative, before the tween starts) treat the end value as an offset from the start value.
// The shortcut tweens on transforms, colours and counters are in TweenShortcuts.h.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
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
    bool relative = false;     // the end value is an offset from the start value (read when the tween starts)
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
    // The end value becomes an offset from the value at the start; only before the tween starts.
    TweenHandle& SetRelative(bool relative = true);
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
    // Whether a tween that has not ended targets the object; with `alsoPlaying` only an unpaused one counts.
    bool IsTweening(const Object& target, bool alsoPlaying = false) const;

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
// Whole numbers round to the nearest; overshooting eases are held inside the int range.
template <>
inline int Interpolate(const int& a, const int& b, float t) {
    double v = double(a) + (double(b) - double(a)) * double(t);
    if (!(v >= double(std::numeric_limits<int>::min()))) return std::numeric_limits<int>::min();
    if (!(v <= double(std::numeric_limits<int>::max()))) return std::numeric_limits<int>::max();
    return static_cast<int>(std::lround(v));
}

// How values of a type combine for relative and incremental tweens.
template <class T>
struct TweenValue {
    static T Relative(const T& start, const T& offset) { return start + offset; }
    static T Change(const T& from, const T& to) { return to - from; }
    static T Shift(const T& v, const T& change, int times) { return v + change * static_cast<float>(times); }
};
template <>
struct TweenValue<int> {
    static int Clamp(long long v) {
        return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    static int Relative(int start, int offset) { return Clamp(static_cast<long long>(start) + offset); }
    static int Change(int from, int to) { return Clamp(static_cast<long long>(to) - from); }
    static int Shift(int v, int change, int times) {
        double shifted = double(v) + double(change) * double(times);
        if (shifted <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
        if (shifted >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
        return static_cast<int>(shifted);
    }
};
// Rotations compose: a relative end turns the start further (in its own frame), and each incremental pass
// repeats the turn of the first.
template <>
struct TweenValue<Quaternion> {
    static Quaternion Relative(const Quaternion& start, const Quaternion& offset) { return start * offset; }
    static Quaternion Change(const Quaternion& from, const Quaternion& to) { return glm::inverse(from) * to; }
    static Quaternion Shift(const Quaternion& v, const Quaternion& change, int times) {
        float degrees = glm::degrees(glm::angle(change));
        return v * math::AngleAxis(degrees * static_cast<float>(times), glm::axis(change));
    }
};

TweenHandle Schedule(std::shared_ptr<TweenState> state);
}  // namespace detail

// A tween of any value through a getter and a setter; the start value is read when the tween starts.
template <class T>
TweenHandle To(std::function<T()> getter, std::function<void(T)> setter, T endValue, float duration) {
    using Value = detail::TweenValue<T>;
    auto state = std::make_shared<TweenState>();
    struct Values {
        T from{}, to{}, change{};
    };
    auto values = std::make_shared<Values>();
    state->duration = duration > 0 ? duration : 0;
    state->begin = [getter, values, endValue, s = state.get()] {
        values->from = getter ? getter() : T{};
        values->to = s->relative ? Value::Relative(values->from, endValue) : endValue;
        values->change = Value::Change(values->from, values->to);
    };
    state->apply = [setter, values, s = state.get()](float eased, int loopIndex) {
        T from = values->from;
        T to = values->to;
        if (s->loopType == LoopType::Incremental && loopIndex > 0) {
            from = Value::Shift(values->from, values->change, loopIndex);
            to = Value::Shift(values->to, values->change, loopIndex);
        }
        if (setter) setter(detail::Interpolate(from, to, eased));
    };
    return detail::Schedule(std::move(state));
}

// Ends every tween targeting the object (exactly that object: a transform's shortcut tweens target the
// transform); with `complete` each jumps to its end and runs its complete callback. Returns how many ended.
int Kill(const Object& target, bool complete = false);
// Whether a tween that has not ended targets the object; with `alsoPlaying` only an unpaused one counts.
bool IsTweening(const Object& target, bool alsoPlaying = false);

// Calls `callback` once after `delay` seconds of game time, or of real time when `realtime`.
TweenHandle DelayedCall(float delay, std::function<void()> callback, bool realtime = false,
                        Ref<Object> owner = nullptr);
}  // namespace tween

}  // namespace engine
