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
//
// Parameters. A routine starts lazily and outlives the call that made it, so its parameters must own what they
// hold. This is checked when a routine function is compiled:
//   - values (numbers, vectors, strings, Ref<T>, std::function, ...) are fine; take lists and texts by value;
//   - a reference or pointer to a scene object (a component or game object; this includes `*this` of a member
//     routine) is fine: the routine ends, never resuming, once any such object is destroyed, whichever host runs it;
//   - any other reference or pointer, std::string_view and std::span are rejected (they point into the caller's
//     frame); a pointer to data known to outlive the routine (a test's journal) is passed as LongLived<T>;
//   - a lambda cannot be a routine: its captures live in the closure, which dies with the calling statement, and
//     inside the lambda the compiler cannot yet tell whether it captures; write a function taking values.
// RoutineParametersSafe<P...> is the check, usable in tests.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Component;

// A pointer that the caller promises outlives every routine it is given to (the one way to pass a plain pointer
// to a routine; see above).
template <class T>
class LongLived {
public:
    LongLived(T* pointer) : pointer_(pointer) {}
    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    T& operator*() const { return *pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

private:
    T* pointer_;
};

namespace detail {
template <class T>
struct IsView : std::false_type {};
template <class C, class Traits>
struct IsView<std::basic_string_view<C, Traits>> : std::true_type {};
template <class T, std::size_t N>
struct IsView<std::span<T, N>> : std::true_type {};
template <class T>
struct IsView<std::reference_wrapper<T>> : std::true_type {};

template <class T>
inline constexpr bool IsSceneObject = std::is_base_of_v<Object, std::remove_cv_t<T>>;
template <class T>
concept Complete = requires { sizeof(T); };
// A complete scene object type (false, without looking further, for an incomplete one).
template <class T>
consteval bool IsCompleteSceneObject() {
    if constexpr (Complete<T>)
        return IsSceneObject<T>;
    else
        return false;
}
}  // namespace detail

template <class P>
inline constexpr bool RoutineParameterSafe = [] {
    using Bare = std::remove_cvref_t<P>;
    if constexpr (std::is_lvalue_reference_v<P>)
        // Only a scene object (guarded). A lambda routine's first parameter is its closure, still incomplete
        // inside the lambda's body, so whether it captures cannot be seen there: every lambda routine is refused.
        return detail::IsCompleteSceneObject<Bare>();
    else if constexpr (std::is_reference_v<P>)
        return false;
    else if constexpr (std::is_pointer_v<Bare>)
        return detail::IsCompleteSceneObject<std::remove_pointer_t<Bare>>();
    else
        return !detail::IsView<Bare>::value;
}();
template <class... P>
inline constexpr bool RoutineParametersSafe = (RoutineParameterSafe<P> && ...);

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
        promise_type();
        // Called with the routine's parameters: every scene object among them guards the routine.
        template <class... Args>
        explicit promise_type(Args&... args) : promise_type() {
            (guard(args), ...);
        }
        Routine get_return_object();
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept;
        void return_void() noexcept {}
        void unhandled_exception() noexcept;

    private:
        template <class A>
        void guard(A& arg) {
            if constexpr (detail::IsSceneObject<A>)
                addGuard(const_cast<Object&>(static_cast<const Object&>(arg)));
            else if constexpr (std::is_pointer_v<A> && detail::IsSceneObject<std::remove_pointer_t<A>>) {
                if (arg) addGuard(const_cast<Object&>(static_cast<const Object&>(*arg)));
            }
        }
        void addGuard(Object& object);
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
    // Scene objects among the parameters; the routine ends once any of them is destroyed.
    std::vector<Ref<Object>> guards;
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

// Every routine function's parameters pass the check above.
template <class... Args>
struct std::coroutine_traits<engine::Routine, Args...> {
    static_assert(engine::RoutineParametersSafe<Args...>,
                  "a routine's parameters must own what they hold: take values or Ref<T>, never a reference or "
                  "pointer to the caller's data, and never make a capturing lambda a routine (see Routine.h)");
    using promise_type = engine::Routine::promise_type;
};
