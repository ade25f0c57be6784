#pragma once
// Runs routines: starts them (first step at once), resumes them at the frame's routine steps, stops them.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/routine/Routine.h"

namespace engine {

class RoutineScheduler {
public:
    RoutineScheduler() = default;
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    // Runs the first step inside the call. An inactive or missing host starts nothing (logs a warning).
    RoutineHandle Start(Component& host, Routine routine);
    // Never resumed again. A routine stopping itself finishes its current step first. Empty or ended: nothing.
    void Stop(const RoutineHandle& handle);
    void StopAll(const Component& host);
    void StopEverything();

    // Frame steps.
    void ResumeUpdate();      // frame, seconds, conditions and other-routine waits
    void ResumeFixedStep();
    void ResumeEndOfFrame();

    std::size_t runningCount() const;

    static RoutineState* Executing();

private:
    void resume(const std::shared_ptr<RoutineState>& state);
    void finish(RoutineState& state);
    bool hostAlive(const RoutineState& state) const;
    void compact();
    template <class Pred>
    void resumeWhere(Pred ready);

    std::vector<std::shared_ptr<RoutineState>> routines_;
    std::uint64_t nextOrder_ = 0;
    bool resuming_ = false;
};

}  // namespace engine
