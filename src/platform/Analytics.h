#pragma once
/// The publisher's analytics reports: a game-start report and a game-finish report with a score.
/// The default sink appends one JSON object per line to analytics.jsonl in the persistent data
/// folder, whole lines only; at a size limit the file becomes analytics.jsonl.1 (replacing the
/// older one) and starts anew. A failure to write is a warning and never stops the game.

#include <cstdint>
#include <memory>
#include <string>

namespace upshot {

class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    virtual void GameStart() = 0;
    virtual void GameFinish(float score) = 0;
};

/// Appends {"event":"game_start","time":...} and {"event":"game_finish","score":1.0,"time":...}.
class JsonLinesAnalytics final : public AnalyticsSink {
public:
    /// Writes to `path`; an empty path means analytics.jsonl in the persistent data folder.
    explicit JsonLinesAnalytics(std::string path = "");
    void GameStart() override;
    void GameFinish(float score) override;

private:
    void Append(const std::string& line);
    std::string _path;
};

class Analytics {
public:
    static void ReportGameStart();
    static void ReportGameFinish(float score);
    /// Replaces the sink (tests); nullptr restores the default.
    static void SetSink(std::unique_ptr<AnalyticsSink> sink);
    /// The size in bytes past which the default sink's file rotates (256 KiB unless set).
    static void SetFileLimit(uint64_t bytes);
    static uint64_t FileLimit();
};

}  // namespace upshot
