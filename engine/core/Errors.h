#pragma once
#include <stdexcept>

namespace engine {
// An error that must end the run (bad data or arguments); the frame loop never swallows it.
class FatalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
}  // namespace engine
