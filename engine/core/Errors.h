#pragma once
// Errors and the engine's one exception policy for the game code it calls (steps, routines, tweens, events):
// a FatalError goes through and ends the run; any other exception is logged with the place it came from, and the
// engine goes on with the next call.

#include <concepts>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {
// An error that must end the run (bad data or arguments); the frame loop never swallows it.
class FatalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Inside a catch block: rethrows a FatalError, logs any other exception as "exception in <where>: <what>".
void ReportCurrentException(std::string_view where);

// Calls f under the policy; true when it returned, false when it threw (and was logged). `where` is text, or a
// callable that makes it (only called when something was thrown).
template <class F, class Where>
bool CallGuarded(Where&& where, F&& f) {
    try {
        f();
        return true;
    } catch (...) {
        if constexpr (std::invocable<Where>)
            ReportCurrentException(std::string(where()));
        else
            ReportCurrentException(where);
        return false;
    }
}
}  // namespace engine
