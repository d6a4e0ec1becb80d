/*
 * Makes each message printable once, then hands that same text to stderr and to the attached
 * sinks. One process-wide state holds the sinks, the stderr threshold and the count of captures
 * that silence stderr; sinks get a line whatever those settings say. A capture is itself a sink,
 * attached in its constructor and removed in its destructor.
 */
#include "platform/Log.h"

#include <cstdio>
#include <map>

namespace upshot {

namespace {
struct LogState {
    std::map<int, Log::Sink> sinks;
    int nextId = 1;
    // A count, not a flag: with two silencing captures alive, ending one leaves stderr silent
    // until the other ends too.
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

namespace {

/// Length of the well-formed UTF-8 sequence that starts at `i` (shortest form, no surrogates,
/// at most U+10FFFF); 0 when none does.
size_t Utf8SequenceAt(const std::string& t, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(t[k]); };
    const unsigned char b = byte(i);
    size_t n = 0;
    // Bounds of the second byte, narrowed below for the lead bytes where the full range would
    // admit overlong forms, surrogates or values past U+10FFFF: E0 80 80 fails since 0x80 is under
    // 0xA0.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // Must come before the reads below: a sequence cut short by the end of the text counts as
    // malformed.
    if (i + n > t.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    return n;
}

void AppendEscape(std::string& out, unsigned char b) {
    static const char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
}

}  // namespace

std::string Printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            if (b < 0x20 || b == 0x7F)
                AppendEscape(out, b);
            else
                out += char(b);
            ++i;
            continue;
        }
        const size_t n = Utf8SequenceAt(text, i);
        // U+0080 to U+009F (C2 80 to C2 9F) are the C1 controls, CSI among them.
        const bool c1 = n == 2 && b == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        // Escapes one byte and rescans from the next, so C2 9B comes out as \xc2\x9b: 9B alone
        // starts no sequence.
        if (n == 0 || c1) {
            AppendEscape(out, b);
            ++i;
            continue;
        }
        out.append(text, i, n);
        i += n;
    }
    return out;
}

void Log::Write(LogLevel level, const std::string& raw) {
    const std::string message = Printable(raw);
    LogState& s = State();
    if (s.stderrEnabled && s.silenceCount == 0 && level >= s.stderrLevel) {
        std::fprintf(stderr, "[%s] %s\n", ToString(level), message.c_str());
    }
    // Copy: a sink may remove itself while being called.
    auto sinks = s.sinks;
    // Runs in id order, oldest sink first. A sink removed by another during the loop still gets
    // this line; one added meanwhile starts with the next.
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
    // The sink holds this object's address, so the destructor has to remove it before the lines go
    // away.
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

// Compares whole lines as they stand after escaping; a fragment does not match.
bool LogCapture::Contains(const std::string& text) const {
    for (auto& l : _lines)
        if (l.Text == text) return true;
    return false;
}

}  // namespace upshot
