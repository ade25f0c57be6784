#include "engine/services/Log.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {

struct LogSink {
    std::mutex mutex;
    std::vector<LogEntry> entries;
    bool stderrEnabled = true;
};

LogSink& Sink() {
    static LogSink sink;
    return sink;
}

} // namespace

std::string_view Log::LevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
    LogSink& sink = Sink();
    const std::lock_guard lock(sink.mutex);
    if (sink.stderrEnabled) {
        std::string line;
        line.reserve(text.size() + 12);
        line += '[';
        line += LevelName(level);
        line += "] ";
        line += text;
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    if (sink.entries.size() >= MaxEntries)
        sink.entries.erase(sink.entries.begin(),
                           sink.entries.begin() + static_cast<std::ptrdiff_t>(sink.entries.size() - MaxEntries + 1));
    sink.entries.push_back(LogEntry{level, std::string(text)});
}

void Log::SetStderrEnabled(bool on) {
    LogSink& sink = Sink();
    const std::lock_guard lock(sink.mutex);
    sink.stderrEnabled = on;
}

bool Log::StderrEnabled() {
    LogSink& sink = Sink();
    const std::lock_guard lock(sink.mutex);
    return sink.stderrEnabled;
}

const std::vector<LogEntry>& Log::Entries() { return Sink().entries; }

bool Log::Contains(std::string_view fragment) {
    LogSink& sink = Sink();
    const std::lock_guard lock(sink.mutex);
    for (const LogEntry& entry : sink.entries)
        if (entry.text.find(fragment) != std::string::npos) return true;
    return false;
}

std::size_t Log::Count(std::string_view fragment) {
    LogSink& sink = Sink();
    const std::lock_guard lock(sink.mutex);
    std::size_t count = 0;
    for (const LogEntry& entry : sink.entries)
        if (entry.text.find(fragment) != std::string::npos) ++count;
    return count;
}

void Log::Clear() {
    LogSink& sink = Sink();
    const std::lock_guard lock(sink.mutex);
    sink.entries.clear();
}

} // namespace engine
