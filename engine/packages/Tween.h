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
//
// Storage: a tween is one block from its scheduler's pool, holding its state and what it moves (a getter and a
// setter, or a shortcut's own parts) in place; the block goes back to the pool when the tween has ended and no
// handle refers to it, so starting a tween in a steady frame allocates nothing. Callables given as
// std::function (and callbacks) keep their own storage.

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>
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
    virtual ~TweenState() = default;
    // Reads the start values, when the tween starts; then writes the value at an eased fraction of pass
    // `loopIndex`. A delayed call moves nothing.
    virtual void Begin() {}
    virtual void Apply(float eased, int loopIndex) {
        (void)eased;
        (void)loopIndex;
    }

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
};

// The free blocks of ended tweens, by size, for the next tweens of that size. Blocks come from the global
// allocator (aligned for any standard type) and go back to it when the pool goes, which is when its scheduler
// and the last tween block are gone.
class TweenPool {
public:
    TweenPool() = default;
    TweenPool(const TweenPool&) = delete;
    TweenPool& operator=(const TweenPool&) = delete;
    ~TweenPool();

    void* Take(std::size_t size);
    void Give(void* block, std::size_t size) noexcept;

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct Bucket {
        std::size_t size;
        FreeBlock* free;
    };
    static std::size_t BlockSize(std::size_t size) { return std::max(size, sizeof(FreeBlock)); }
    Bucket* find(std::size_t blockSize);
    std::vector<Bucket> buckets_;
};

// Allocates tween blocks from a pool; the block keeps the pool alive.
template <class T>
struct TweenAllocator {
    static_assert(alignof(T) <= alignof(std::max_align_t), "tween blocks are aligned for standard types only");
    using value_type = T;
    std::shared_ptr<TweenPool> pool;

    explicit TweenAllocator(std::shared_ptr<TweenPool> p) : pool(std::move(p)) {}
    template <class U>
    TweenAllocator(const TweenAllocator<U>& other) : pool(other.pool) {}
    T* allocate(std::size_t n) { return static_cast<T*>(pool->Take(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { pool->Give(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const TweenAllocator<U>& other) const {
        return pool == other.pool;
    }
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
    // A tween state (TweenState or a type derived from it) in a block of this scheduler's pool, not yet added.
    template <class State, class... Args>
    std::shared_ptr<State> Make(Args&&... args) {
        return std::allocate_shared<State>(TweenAllocator<State>(pool_), std::forward<Args>(args)...);
    }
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
    std::shared_ptr<TweenPool> pool_ = std::make_shared<TweenPool>();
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

// The current engine's tweens.
TweenScheduler& CurrentTweens();

// The handle, with the object its tween moves set as its target (so that Kill and IsTweening find it).
inline TweenHandle Targeting(TweenHandle h, Object& target) {
    h.SetTarget(Ref<Object>(&target));
    return h;
}

// A tween whose motion (what it moves) is kept in place: `Motion` has Begin(const TweenState&) and
// Apply(const TweenState&, float eased, int loopIndex).
template <class Motion>
struct MotionTween final : TweenState {
    explicit MotionTween(Motion m) : motion(std::move(m)) {}
    void Begin() override { motion.Begin(*this); }
    void Apply(float eased, int loopIndex) override { motion.Apply(*this, eased, loopIndex); }
    Motion motion;
};

// Starts a tween of `motion` over `duration` seconds (0 for a negative one) on the current engine.
template <class Motion>
TweenHandle ScheduleMotion(Motion motion, float duration) {
    TweenScheduler& tweens = CurrentTweens();
    auto state = tweens.Make<MotionTween<Motion>>(std::move(motion));
    state->duration = duration > 0 ? duration : 0;
    return tweens.Add(std::move(state));
}

// Whether a getter or setter can be called: an empty std::function or null function pointer cannot.
template <class F>
bool Callable(const F& f) {
    if constexpr (std::is_constructible_v<bool, const F&>)
        return static_cast<bool>(f);
    else
        return true;
}

// A value from a getter to an end value, written through a setter.
template <class T, class Get, class Set>
struct ValueMotion {
    Get getter;
    Set setter;
    T endValue;
    T from{}, to{}, change{};

    void Begin(const TweenState& s) {
        using Value = TweenValue<T>;
        from = Callable(getter) ? static_cast<T>(getter()) : T{};
        to = s.relative ? Value::Relative(from, endValue) : endValue;
        change = Value::Change(from, to);
    }
    void Apply(const TweenState& s, float eased, int loopIndex) {
        using Value = TweenValue<T>;
        T a = from;
        T b = to;
        if (s.loopType == LoopType::Incremental && loopIndex > 0) {
            a = Value::Shift(from, change, loopIndex);
            b = Value::Shift(to, change, loopIndex);
        }
        if (Callable(setter)) setter(Interpolate(a, b, eased));
    }
};
}  // namespace detail

// A tween of any value through a getter and a setter; the start value is read when the tween starts. The
// getter and setter are kept in the tween's own block.
template <class T, class Get, class Set>
    requires std::invocable<Get&> && std::invocable<Set&, T>
TweenHandle To(Get getter, Set setter, T endValue, float duration) {
    return detail::ScheduleMotion(detail::ValueMotion<T, Get, Set>{std::move(getter), std::move(setter), endValue},
                                  duration);
}
template <class T>
TweenHandle To(std::function<T()> getter, std::function<void(T)> setter, T endValue, float duration) {
    return To<T, std::function<T()>, std::function<void(T)>>(std::move(getter), std::move(setter), endValue,
                                                             duration);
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
