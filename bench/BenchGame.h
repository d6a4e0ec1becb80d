#pragma once
// A started game for the benchmarks: the app's game session on a temporary save folder, with
// analytics and the log quiet, no tutorial, and the opening drop-in finished.

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/GameSession.h"
#include "platform/Analytics.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace upshot::bench {

class NullAnalytics final : public AnalyticsSink {
public:
    void GameStart() override {}
    void GameFinish(float) override {}
};

/// `saveDir` empty: a folder that every run shares (what earlier runs saved stays in it).
inline std::unique_ptr<GameSession> StartBenchGame(
    std::vector<std::pair<std::string, std::string>> settings = {}, std::string saveDir = "") {
    Log::SetStderrEnabled(false);
    GameSessionOptions o;
    o.data.settingsOverrides = {{"TutorialMode", "Never"}};
    for (auto& s : settings) o.data.settingsOverrides.push_back(std::move(s));
    o.saveDir = saveDir.empty() ? (std::filesystem::temp_directory_path() / "upshot-bench").string()
                                : std::move(saveDir);
    o.seed = 1;
    o.analytics = std::make_unique<NullAnalytics>();
    auto session = std::make_unique<GameSession>(std::move(o));
    session->Start();
    session->Steps(240);
    return session;
}

/// The shipped game started as above, its opening drop-in finished.
struct StartedGame {
    std::unique_ptr<GameSession> session = StartBenchGame();
    Engine& engine = session->engine();
};

}  // namespace upshot::bench
