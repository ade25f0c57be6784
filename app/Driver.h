#pragma once
// The headless driver: runs the game from the first scene with fixed 1/60 s frames, feeding an input script.

#include <atomic>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace app {

inline constexpr const char* kFirstScene = "Preloader";
inline constexpr double kFrameSeconds = 1.0 / 60.0;

enum ExitCode { kExitOk = 0, kExitBadInput = 2, kExitExpectationFailed = 3 };

// Runs the game; returns the exit status. `stop` ends the run with an orderly quit (signals set it).
int Run(const Options& options, const std::atomic<bool>& stop);
// The whole executable: parses the arguments, prints errors, runs.
int Main(const std::vector<std::string>& args, const std::atomic<bool>& stop);

}  // namespace app
