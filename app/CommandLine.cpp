#include "app/CommandLine.h"

#include <charconv>
#include <cmath>

namespace app {

const char* const kUsage =
    "usage: packhunt [--data-dir DIR] [--seconds S | --frames N] [--input FILE] [--remote-config FILE]\n"
    "                [--seed N] [--realtime]\n";

namespace {
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}
}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    auto fail = [&](std::string message) {
        r.error = std::move(message);
        return r;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            r.options.help = true;
        } else if (a == "--realtime") {
            r.options.realtime = true;
        } else if (a == "--data-dir" || a == "--input" || a == "--remote-config" || a == "--seconds" ||
                   a == "--frames" || a == "--seed") {
            if (!value(v)) return fail("option " + a + " needs a value");
            if (a == "--data-dir") {
                if (v.empty()) return fail("--data-dir needs a folder");
                r.options.dataDir = v;
            } else if (a == "--input") {
                r.options.inputFile = v;
            } else if (a == "--remote-config") {
                r.options.remoteConfigFile = v;
            } else if (a == "--seconds") {
                double s = 0;
                if (!ParseNumber(v, s) || !std::isfinite(s) || s < 0 || s > 1e7)
                    return fail("--seconds takes a number of seconds from 0 to 10000000, not \"" + v + "\"");
                r.options.seconds = s;
            } else if (a == "--frames") {
                long long n = 0;
                if (!ParseNumber(v, n) || n < 0) return fail("--frames takes a whole number of frames, not \"" + v + "\"");
                r.options.frames = n;
            } else {
                std::uint64_t n = 0;
                if (!ParseNumber(v, n)) return fail("--seed takes a whole number, not \"" + v + "\"");
                r.options.seed = n;
            }
        } else {
            return fail("unknown option \"" + a + "\"");
        }
    }
    if (r.options.seconds && r.options.frames) return fail("--seconds and --frames cannot be used together");
    return r;
}

}  // namespace app
