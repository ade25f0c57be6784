#pragma once
// The headless driver: runs the game from the first scene with fixed 1/60 s frames, feeding an input script.

#include <atomic>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace app {

inline constexpr const char* kFirstScene = "Preloader";
inline constexpr double kFrameSeconds = 1.0 / 60.0;

// kExitNotSaved: the run ended, but a file it had to save (preferences, save file) could not be written; it wins
// over a failed expectation.
enum ExitCode { kExitOk = 0, kExitBadInput = 2, kExitExpectationFailed = 3, kExitNotSaved = 4 };

// Runs the game; returns the exit status. `stop` ends the run with an orderly quit (signals set it).
int Run(const Options& options, const std::atomic<bool>& stop);
// The whole executable: parses the arguments, prints errors, runs.
int Main(const std::vector<std::string>& args, const std::atomic<bool>& stop);

}  // namespace app
