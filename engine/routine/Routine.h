#pragma once
// Resumable routines: C++20 coroutines started on a host component and resumed by the engine once per frame or
// after a wait. A routine function returns `Routine` and waits with `co_await`:
//   co_await NextFrame{};            one frame
//   co_await WaitSeconds{1.5f};      game time (stands still at time scale 0)
//   co_await WaitRealSeconds{1.5f};  real time
//   co_await WaitUntil{[&]{ ... }};  until a condition holds (polled once per frame)
//   co_await WaitWhile{[&]{ ... }};  while a condition holds
//   co_await EndOfFrame{};           the end of this frame
//   co_await FixedStep{};            the next fixed step
//   co_await handle;                 until another routine ends (on any host)
// Keep co_await expressions free of temporaries that own resources (start a nested routine in a statement of its
// own and await its handle; capture little in WaitUntil/WaitWhile lambdas): GCC 12 can destroy such temporaries
// twice.

#include <coroutine>
#include <exception>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "engine/core/Object.h"

namespace engine {

class Component;

enum class WaitKind { None, Frame, GameSeconds, RealSeconds, Until, While, EndOfFrame, FixedStep, Routine };

struct RoutineState;

// Handle to a started routine; empty when nothing was started.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> state) : state_(std::move(state)) {}
    bool running() const;
    explicit operator bool() const { return running(); }
    bool operator==(const RoutineHandle& other) const { return !state_.owner_before(other.state_) && !other.state_.owner_before(state_); }
    const std::weak_ptr<RoutineState>& state() const { return state_; }

    // Awaiting a handle waits until that routine ends.
    bool await_ready() const noexcept { return !running(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) const noexcept {
        waitOn(h.promise().state.get());
    }
    void await_resume() const noexcept {}

private:
    void waitOn(RoutineState* waiter) const noexcept;
    std::weak_ptr<RoutineState> state_;
};

class Routine {
public:
    struct promise_type {
        std::shared_ptr<RoutineState> state;
        Routine get_return_object();
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept;
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Routine() { destroy(); }

    Handle release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

private:
    void destroy() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
struct WaitRealSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};
struct WaitWhile {
    std::function<bool()> condition;
    bool await_ready() const { return !condition(); }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
struct FixedStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// State of one started routine, owned by the scheduler.
struct RoutineState {
    Routine::Handle handle;
    Ref<Component> host;
    std::uint64_t order = 0;        // start order
    WaitKind wait = WaitKind::None;
    std::int64_t readyFrame = 0;    // for Frame waits
    double readyTime = 0;           // for second waits
    std::function<bool()> condition;
    std::weak_ptr<RoutineState> awaited;
    std::int64_t lastResumedFrame = -1;
    bool executing = false;
    bool stopRequested = false;
    bool finished = false;          // ended normally, stopped, or failed
    std::exception_ptr fatal;       // a fatal error the routine raised, passed on by the scheduler
};

}  // namespace engine
