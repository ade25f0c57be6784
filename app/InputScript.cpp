/*
 * Parses an input script's text into a list of commands with times that never decrease, which the
 * driver's script source depends on. Each line loses its comment and outer blanks, then NextWord
 * takes off the time and the verb, and the verb decides how the rest is read. The first bad line
 * ends the parse with a message that names the file and line, and no commands are returned.
 */
#include "app/InputScript.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace app {

namespace {
// Refusing "nan" matters beyond tidiness: it compares false with everything, so it would slip past
// the checks for negative and backward times.
bool ParseDouble(std::string_view text, double& out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size() && !text.empty() && std::isfinite(out);
}
// Removing the carriage return lets files with Windows line ends parse like the others.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}
// Takes the first word off `s` and leaves the rest trimmed: "1.5 drag 0 1" gives "1.5" and leaves
// "drag 0 1". When nothing is left it returns an empty word, which callers treat as a missing
// argument.
std::string_view NextWord(std::string_view& s) {
    s = Trim(s);
    auto end = s.find_first_of(" \t");
    std::string_view word = s.substr(0, end);
    s = end == std::string_view::npos ? std::string_view{} : Trim(s.substr(end));
    return word;
}
}  // namespace

ScriptParseResult ParseInputScript(std::string_view text, const std::string& fileName) {
    ScriptParseResult r;
    int lineNumber = 0;
    double lastTime = 0;
    std::size_t start = 0;
    // The comparison includes the end, so empty text and a final newline each give one last empty
    // line, where the loop breaks.
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // Drops the commands parsed so far, so a caller cannot play half a script.
        auto fail = [&](const std::string& what) {
            r.error = fileName + ":" + std::to_string(lineNumber) + ": " + what;
            r.commands.clear();
            return r;
        };
        // The cut comes before any other parsing, so an object path or a log text cannot contain
        // '#'.
        if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = Trim(line);
        if (line.empty()) {
            if (end == text.size()) break;
            continue;
        }
        ScriptCommand c;
        c.line = lineNumber;
        std::string_view rest = line;
        std::string_view timeWord = NextWord(rest);
        if (!ParseDouble(timeWord, c.time) || c.time < 0)
            return fail("expected a time in seconds, not \"" + std::string(timeWord) + "\"");
        // Equal times are allowed; such commands run in the same frame, in file order.
        if (c.time < lastTime) return fail("times must not go backwards");
        lastTime = c.time;
        std::string verb(NextWord(rest));
        auto point = [&](bool dragLength) -> bool {
            double x = 0, y = 0;
            // The two are initialised from left to right, so x is taken off the line before y.
            std::string_view xs = NextWord(rest), ys = NextWord(rest);
            if (!ParseDouble(xs, x) || !ParseDouble(ys, y) || !Trim(rest).empty()) return false;
            // The tolerance admits lengths that rounding puts a hair over the limit. With a limit
            // of 3, (1.8, 2.4) passes and (3, 1) does not.
            if (dragLength && std::hypot(x, y) > kMaxDragLength + 1e-6) return false;
            c.point = engine::Vector2(static_cast<float>(x), static_cast<float>(y));
            return true;
        };
        auto noArgs = [&] { return Trim(rest).empty(); };
        if (verb == "drag") {
            c.kind = ScriptCommand::Kind::Drag;
            if (!point(true)) return fail("drag takes x and y with a length of at most " + std::to_string(kMaxDragLength));
        } else if (verb == "tap" || verb == "down") {
            c.kind = verb == "tap" ? ScriptCommand::Kind::Tap : ScriptCommand::Kind::Down;
            if (!point(false)) return fail(verb + " takes a screen point x y");
        } else if (verb == "release" || verb == "up" || verb == "pause" || verb == "resume" || verb == "quit") {
            if (!noArgs()) return fail(verb + " takes no arguments");
            c.kind = verb == "release" ? ScriptCommand::Kind::Release
                   : verb == "up"      ? ScriptCommand::Kind::Up
                   : verb == "pause"   ? ScriptCommand::Kind::Pause
                   : verb == "resume"  ? ScriptCommand::Kind::Resume
                                       : ScriptCommand::Kind::Quit;
        } else if (verb == "press" || verb == "key") {
            c.kind = verb == "press" ? ScriptCommand::Kind::Press : ScriptCommand::Kind::Key;
            // Takes the whole rest of the line, so names with spaces inside need no quotes.
            c.text = std::string(Trim(rest));
            if (c.text.empty()) return fail(verb + (verb == "press" ? " takes an object path" : " takes a key name"));
        } else if (verb == "focus") {
            std::string_view arg = NextWord(rest);
            if (!noArgs() || (arg != "on" && arg != "off")) return fail("focus takes on or off");
            c.kind = arg == "on" ? ScriptCommand::Kind::FocusOn : ScriptCommand::Kind::FocusOff;
        } else if (verb == "expect-log") {
            c.kind = ScriptCommand::Kind::ExpectLog;
            c.text = std::string(Trim(rest));
            if (c.text.empty()) return fail("expect-log takes a text");
        } else {
            // An empty verb means that the line held a time and nothing else.
            return fail(verb.empty() ? "a time needs a command" : "unknown command \"" + verb + "\"");
        }
        r.commands.push_back(std::move(c));
        if (end == text.size()) break;
    }
    return r;
}

}  // namespace app
