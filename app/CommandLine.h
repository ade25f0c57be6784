#pragma once
// The packhunt executable's options.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// Where the game shows: a window when a display is there (the default), or forced either way.
enum class DisplayMode { Auto, Window, Headless };

struct Screenshot {
    double seconds = 0;  // seconds since start, as input script times
    std::string file;
};

struct Options {
    std::optional<std::string> dataDir;
    std::optional<double> seconds;
    std::optional<long long> frames;
    std::optional<std::string> inputFile;
    std::optional<std::string> remoteConfigFile;
    std::uint64_t seed = 0;
    bool realtime = false;
    DisplayMode display = DisplayMode::Auto;
    std::vector<Screenshot> screenshots;
    bool help = false;
};

struct ParseResult {
    Options options;
    std::string error;  // empty on success
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);
extern const char* const kUsage;

}  // namespace app
