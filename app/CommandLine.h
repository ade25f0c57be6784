#pragma once
// The packhunt executable's options.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
    std::optional<std::string> dataDir;
    std::optional<double> seconds;
    std::optional<long long> frames;
    std::optional<std::string> inputFile;
    std::optional<std::string> remoteConfigFile;
    std::uint64_t seed = 0;
    bool realtime = false;
    bool help = false;
};

struct ParseResult {
    Options options;
    std::string error;  // empty on success
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);
extern const char* const kUsage;

}  // namespace app
