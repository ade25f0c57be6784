#include "engine/routine/Routine.h"

#include <exception>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/services/Log.h"

namespace engine {

bool RoutineHandle::running() const {
    auto s = state_.lock();
    return s && !s->finished;
}

void RoutineHandle::waitOn(RoutineState* waiter) const noexcept {
    waiter->wait = WaitKind::Routine;
    waiter->awaited = state_;
}

Routine::promise_type::promise_type() : state(std::make_shared<RoutineState>()) {}

void Routine::promise_type::addGuard(Object& object) {
    for (const auto& g : state->guards)
        if (g.rawPointer() == &object) return;
    state->guards.emplace_back(&object);
}

Routine Routine::promise_type::get_return_object() { return Routine(Handle::from_promise(*this)); }

std::suspend_always Routine::promise_type::final_suspend() noexcept {
    if (state) {
        state->finished = true;
        state->wait = WaitKind::None;
    }
    return {};
}

void Routine::promise_type::unhandled_exception() noexcept {
    try {
        ReportCurrentException("routine");
    } catch (...) {
        // Bad data ends the run: the scheduler passes it on out of the frame loop.
        if (state) state->fatal = std::current_exception();
    }
    if (state) state->finished = true;
}

namespace {
RoutineState& stateOf(Routine::Handle h) { return *h.promise().state; }
}  // namespace

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    auto& s = stateOf(h);
    s.wait = WaitKind::Frame;
    s.readyFrame = Engine::Current().clock().frameCount + 1;
}
void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    auto& s = stateOf(h);
    s.wait = WaitKind::GameSeconds;
    s.readyTime = Engine::Current().clock().time + double(seconds);
    s.readyFrame = Engine::Current().clock().frameCount + (seconds > 0 ? 0 : 1);
}
void WaitRealSeconds::await_suspend(Routine::Handle h) const noexcept {
    auto& s = stateOf(h);
    s.wait = WaitKind::RealSeconds;
    s.readyTime = Engine::Current().clock().realtimeSinceStartup + double(seconds);
    s.readyFrame = Engine::Current().clock().frameCount + (seconds > 0 ? 0 : 1);
}
void WaitUntil::await_suspend(Routine::Handle h) noexcept {
    auto& s = stateOf(h);
    s.wait = WaitKind::Until;
    s.condition = condition;  // a copy: the awaiter temporary keeps its own (GCC 12 mishandles moved-from awaiter members)
}
void WaitWhile::await_suspend(Routine::Handle h) noexcept {
    auto& s = stateOf(h);
    s.wait = WaitKind::While;
    s.condition = condition;  // a copy: the awaiter temporary keeps its own (GCC 12 mishandles moved-from awaiter members)
}
void EndOfFrame::await_suspend(Routine::Handle h) const noexcept { stateOf(h).wait = WaitKind::EndOfFrame; }
void FixedStep::await_suspend(Routine::Handle h) const noexcept { stateOf(h).wait = WaitKind::FixedStep; }

}  // namespace engine
