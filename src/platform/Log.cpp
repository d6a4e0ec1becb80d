#include "platform/Log.h"

#include <cstdio>
#include <map>

namespace upshot {

namespace {
struct LogState {
    std::map<int, Log::Sink> sinks;
    int nextId = 1;
    int silenceCount = 0;
    bool stderrEnabled = true;
    LogLevel stderrLevel = LogLevel::Info;
};
LogState& State() {
    static LogState state;
    return state;
}
}  // namespace

const char* ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, const std::string& message) {
    LogState& s = State();
    if (s.stderrEnabled && s.silenceCount == 0 && level >= s.stderrLevel) {
        std::fprintf(stderr, "[%s] %s\n", ToString(level), message.c_str());
    }
    // Copy: a sink may remove itself while being called.
    auto sinks = s.sinks;
    for (auto& [id, sink] : sinks) sink(level, message);
}

int Log::AddSink(Sink sink) {
    LogState& s = State();
    int id = s.nextId++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    State().sinks.erase(id);
}
void Log::SetStderrLevel(LogLevel level) {
    State().stderrLevel = level;
}
void Log::SetStderrEnabled(bool enabled) {
    State().stderrEnabled = enabled;
}

LogCapture::LogCapture(bool silenceStderr) : _silenced(silenceStderr) {
    if (_silenced) State().silenceCount++;
    _sink = Log::AddSink([this](LogLevel l, const std::string& t) { _lines.push_back({l, t}); });
}

LogCapture::~LogCapture() {
    Log::RemoveSink(_sink);
    if (_silenced) State().silenceCount--;
}

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
    std::vector<std::string> out;
    for (auto& l : _lines)
        if (l.Level == level) out.push_back(l.Text);
    return out;
}

int LogCapture::Count(LogLevel level) const {
    int n = 0;
    for (auto& l : _lines) n += l.Level == level;
    return n;
}

bool LogCapture::Contains(const std::string& text) const {
    for (auto& l : _lines)
        if (l.Text == text) return true;
    return false;
}

}  // namespace upshot
