#include "platform/Analytics.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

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
    if (!s) s = std::make_unique<JsonLinesAnalytics>();
    return *s;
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
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // Only a regular file (or none yet) is appended to: opening a FIFO would block the game
    // until something reads it, and a link or a device is not the log.
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        Log::Warning("analytics: " + path + " is not a regular file; nothing appended");
        return;
    }
    std::ofstream out(path, std::ios::app | std::ios::binary);
    if (out) out << line << '\n';
    out.flush();
    if (!out) Log::Warning("analytics: cannot append to " + path);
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

}  // namespace upshot
