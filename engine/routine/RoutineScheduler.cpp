#include "engine/routine/RoutineScheduler.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/services/Log.h"

namespace engine {

RoutineScheduler::~RoutineScheduler() { StopEverything(); }

RoutineHandle RoutineScheduler::Start(Component& host, Routine routine) {
    if (!routine) return {};
    if (host.isDestroyed() || !host.gameObject().activeInHierarchy()) {
        Log::Warning("Coroutine couldn't be started because the game object '" + host.name() + "' is inactive!");
        return {};  // `routine` destroys the unstarted frame
    }
    Routine::Handle h = routine.release();
    std::shared_ptr<RoutineState> state = h.promise().state;
    state->handle = h;
    state->host = Ref<Component>(&host);
    state->order = ++nextOrder_;
    routines_.push_back(state);
    resume(state);
    return RoutineHandle(state);
}

void RoutineScheduler::finish(RoutineState& state) {
    state.finished = true;
    state.condition = nullptr;
    if (state.handle) {
        auto h = state.handle;
        state.handle = {};
        h.destroy();
    }
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
    auto state = handle.state().lock();
    if (!state || state->finished) return;
    state->stopRequested = true;
    if (state->executing) return;  // finishes its step; the resume loop ends it
    finish(*state);
}

void RoutineScheduler::StopAll(const Component& host) {
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        auto state = routines_[i];
        if (state->finished || state->host.rawPointer() != &host) continue;
        Stop(RoutineHandle(state));
    }
}

void RoutineScheduler::StopEverything() {
    auto all = routines_;
    for (auto& s : all) {
        s->stopRequested = true;
        if (!s->executing) finish(*s);
    }
    routines_.clear();
}

bool RoutineScheduler::hostAlive(const RoutineState& state) const {
    Component* host = state.host.get();
    if (!host || host->destroyRequested() || !host->gameObject().activeInHierarchy()) return false;
    for (const auto& g : state.guards)
        if (const Object* o = g.get(); !o || o->destroyRequested()) return false;
    return true;
}

void RoutineScheduler::resume(const std::shared_ptr<RoutineState>& state) {
    if (state->finished) return;
    auto& clock = Engine::Current().clock();
    state->wait = WaitKind::None;
    state->condition = nullptr;
    state->executing = true;
    state->lastResumedFrame = clock.frameCount;
    try {
        state->handle.resume();
    } catch (...) {
        state->executing = false;
        finish(*state);
        throw;  // only fatal errors leave a routine (others end it inside the promise)
    }
    state->executing = false;
    if (state->finished || state->stopRequested || state->handle.done()) finish(*state);
    if (state->fatal) std::rethrow_exception(std::exchange(state->fatal, nullptr));
}

template <class Pred>
void RoutineScheduler::resumeWhere(Pred ready) {
    auto frame = Engine::Current().clock().frameCount;
    // Routines started during this pass wait for the next one.
    std::size_t count = routines_.size();
    for (std::size_t i = 0; i < count && i < routines_.size(); ++i) {
        auto state = routines_[i];
        if (state->finished) continue;
        if (!hostAlive(*state)) {
            finish(*state);
            continue;
        }
        if (state->lastResumedFrame == frame && state->wait != WaitKind::EndOfFrame &&
            state->wait != WaitKind::FixedStep)
            continue;
        if (ready(*state)) resume(state);
    }
    compact();
}

void RoutineScheduler::ResumeUpdate() {
    auto& clock = Engine::Current().clock();
    resumeWhere([&](RoutineState& s) {
        switch (s.wait) {
            case WaitKind::Frame:
                return clock.frameCount >= s.readyFrame;
            case WaitKind::GameSeconds:
                return clock.time >= s.readyTime && clock.frameCount >= s.readyFrame;
            case WaitKind::RealSeconds:
                return clock.realtimeSinceStartup >= s.readyTime && clock.frameCount >= s.readyFrame;
            case WaitKind::Until:
                return s.condition && s.condition();
            case WaitKind::While:
                return !s.condition || !s.condition();
            case WaitKind::Routine: {
                auto other = s.awaited.lock();
                return !other || other->finished;
            }
            case WaitKind::None:
                return true;
            default:
                return false;
        }
    });
}

void RoutineScheduler::ResumeFixedStep() {
    resumeWhere([](RoutineState& s) { return s.wait == WaitKind::FixedStep; });
}

void RoutineScheduler::ResumeEndOfFrame() {
    resumeWhere([](RoutineState& s) { return s.wait == WaitKind::EndOfFrame; });
}

void RoutineScheduler::compact() {
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](const auto& s) { return s->finished && !s->executing; }),
                    routines_.end());
}

std::size_t RoutineScheduler::runningCount() const {
    return static_cast<std::size_t>(
        std::count_if(routines_.begin(), routines_.end(), [](const auto& s) { return !s->finished; }));
}

}  // namespace engine
