/*
 * Sends game start and finish reports to one sink shared by the whole process, by default a file
 * with one JSON object per line. The default sink is created at the first report if SetSink has
 * given none. Its Append moves a file that would outgrow the limit aside before writing.
 */
#include "platform/Analytics.h"

#include <chrono>
#include <cstdio>
#include <exception>

#include "platform/Log.h"
#include "platform/Storage.h"

namespace upshot {

namespace {
std::unique_ptr<AnalyticsSink>& Sink() {
    static std::unique_ptr<AnalyticsSink> sink;
    return sink;
}
AnalyticsSink& Current() {
    auto& s = Sink();
    // An empty sink, whether never set or set to null, brings the default back at the next report.
    if (!s) s = std::make_unique<JsonLinesAnalytics>();
    return *s;
}
uint64_t& Limit() {
    static uint64_t bytes = 256 * 1024;
    return bytes;
}
std::string Timestamp() {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return std::to_string(ms);
}
}  // namespace

JsonLinesAnalytics::JsonLinesAnalytics(std::string path) : _path(std::move(path)) {}

void JsonLinesAnalytics::Append(const std::string& line) {
    const std::string path =
        _path.empty() ? Storage::Join(Storage::PersistentDataPath(), "analytics.jsonl") : _path;
    try {
        // The 1 is for the line end. With a limit of 100, a 90-byte file and a 10-byte line make
        // 101, so the file is rotated first; a line longer than the limit is still written.
        if (Storage::FileSize(path) + line.size() + 1 > Analytics::FileLimit())
            Storage::RotateFile(path, path + ".1");
        Storage::AppendLine(path, line);
    } catch (const std::exception& e) {
        // The exception ends here, so a failed write costs the event but does not reach the game
        // code that reported it.
        Log::Warning(std::string("analytics: cannot append: ") + e.what());
    }
}

void JsonLinesAnalytics::GameStart() {
    Append("{\"event\":\"game_start\",\"timeMs\":" + Timestamp() + "}");
}

void JsonLinesAnalytics::GameFinish(float score) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", double(score));
    Append("{\"event\":\"game_finish\",\"score\":" + std::string(buf) +
           ",\"timeMs\":" + Timestamp() + "}");
}

void Analytics::ReportGameStart() {
    Current().GameStart();
}
void Analytics::ReportGameFinish(float score) {
    Current().GameFinish(score);
}
void Analytics::SetSink(std::unique_ptr<AnalyticsSink> sink) {
    Sink() = std::move(sink);
}
void Analytics::SetFileLimit(uint64_t bytes) {
    Limit() = bytes;
}
uint64_t Analytics::FileLimit() {
    return Limit();
}

}  // namespace upshot
