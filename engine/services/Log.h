#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
};

// The one log sink: every line goes to standard error (unless switched off) and is kept in memory.
// Stderr lines read "[info] text", "[warning] text" or "[error] text"; nothing in them depends on time,
// so two runs with the same input print the same log.
class Log {
public:
    // The memory keeps the newest MaxEntries lines; older ones are dropped.
    static constexpr std::size_t MaxEntries = 100000;

    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    static void SetStderrEnabled(bool on); // default on; tests switch it off
    static bool StderrEnabled();

    // Everything logged since the last Clear, oldest first (the newest MaxEntries lines).
    static const std::vector<LogEntry>& Entries();
    static bool Contains(std::string_view fragment); // any entry's text contains the fragment
    static std::size_t Count(std::string_view fragment); // number of entries whose text contains it
    static void Clear();

    static std::string_view LevelName(LogLevel level); // "info", "warning", "error"
};

} // namespace engine
