#pragma once
/// The engine's log: information, warning and error lines to stderr and to attached sinks.

#include <functional>
#include <string>
#include <vector>

namespace upshot {

enum class LogLevel { Info, Warning, Error };

const char* ToString(LogLevel level);

/// `text` safe to print on a terminal: control characters (C0, DEL and C1, which a terminal
/// would obey: an ESC sequence can clear the screen or set the window's title) and bytes that
/// are not UTF-8 are written as `\xNN`; everything else is kept as it is.
/// Every line the game prints goes through it, whatever the data or script held.
std::string Printable(const std::string& text);

class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void Info(const std::string& message) { Write(LogLevel::Info, message); }
    static void Warning(const std::string& message) { Write(LogLevel::Warning, message); }
    static void Error(const std::string& message) { Write(LogLevel::Error, message); }
    /// Sends `message`, made Printable, to stderr and to every sink.
    static void Write(LogLevel level, const std::string& message);

    /// Attaches a sink; returns an id for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    /// Lines at or above this level also go to stderr (default Info). Sinks get every line.
    static void SetStderrLevel(LogLevel level);
    static void SetStderrEnabled(bool enabled);
};

/// Collects every log line written while it lives; tests assert on the exact texts.
class LogCapture {
public:
    struct Line {
        LogLevel Level;
        std::string Text;
    };
    explicit LogCapture(bool silenceStderr = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& Lines() const { return _lines; }
    std::vector<std::string> Texts(LogLevel level) const;
    int Count(LogLevel level) const;
    bool Contains(const std::string& text) const;
    void Clear() { _lines.clear(); }

private:
    std::vector<Line> _lines;
    int _sink;
    bool _silenced;
};

}  // namespace upshot
