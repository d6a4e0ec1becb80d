/*
 * Replays a submitted file on a fresh headless session and compares what the game gives with what
 * the file claims. The bytes are parsed and checked against the game version and the rules hash
 * first; then a session on a scratch save folder plays the drawings and its result goes into the
 * VerifiedReplay. The loaded scene data is shared between calls, while one mutex keeps their
 * sessions from overlapping.
 */
#include "app/ReplayVerifier.h"

#include <atomic>
#include <filesystem>
#include <mutex>

#include "app/GameSession.h"
#include "app/ReplayPlayer.h"
#include "app/Version.h"
#include "platform/Analytics.h"
#include "platform/Storage.h"

namespace upshot {

namespace {

/// A verification reports nothing to the analytics.
class NoAnalytics final : public AnalyticsSink {
public:
    void GameStart() override {}
    void GameFinish(float) override {}
};

/// A private save folder for one verification, removed with it.
class ScratchFolder {
public:
    // The clock and the counter together form the name, so two calls in one process differ even on
    // the same clock tick.
    ScratchFolder() {
        static std::atomic<uint64_t> counter{0};
        namespace fs = std::filesystem;
        // The game saves its record after every turn, flushed to disk: in memory that costs
        // nothing, so a RAM-backed folder is used where there is one.
        std::error_code ec;
        const fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        _path = (base / ("upshot-verify-" +
                         std::to_string(uint64_t(
                             fs::file_time_type::clock::now().time_since_epoch().count())) +
                         "-" + std::to_string(counter++)))
                    .string();
        fs::create_directories(_path);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    const std::string& Path() const { return _path; }

private:
    std::string _path;
};

}  // namespace

VerifierData VerifierData::Load(const DataSource& source) {
    return {source, std::make_shared<SceneData>(LoadSceneData(source))};
}

VerifiedReplay VerifyReplay(const std::string& bytes, const VerifierData& data) {
    return VerifyReplay(bytes, data, Version());
}

VerifiedReplay VerifyReplay(const std::string& bytes, const VerifierData& data,
                            const std::string& gameVersion, int hz) {
    const Replay replay = Replay::Parse(bytes);
    replay.CheckPlayable(gameVersion, data.Scene->RulesHash);

    // Taken after the parse and the check, so a refused file never waits for a running replay.
    static std::mutex one;
    const std::lock_guard<std::mutex> lock(one);
    const std::string savedPath =
        Storage::HasPersistentDataPath() ? Storage::PersistentDataPath() : std::string();
    ScratchFolder scratch;
    VerifiedReplay out;
    {
        // The block ends the player and the session before `scratch` goes, so the game no longer
        // uses the folder when it is removed.
        GameSessionOptions options;
        options.data = data.Source;
        options.loaded = data.Scene;
        options.saveDir = scratch.Path();
        options.analytics = std::make_unique<NoAnalytics>();
        options.hz = hz;
        // Has to run before the options are moved into the session.
        ReplayPlayer::Prepare(options, replay);
        GameSession session(std::move(options));
        session.Start();
        ReplayPlayer player(session, replay);
        out.Result = player.PlayToEnd();
        out.TurnsReplayed = player.TurnsPlayed();
    }
    if (!savedPath.empty()) Storage::SetPersistentDataPath(savedPath);
    out.Mode = replay.Mode;
    out.Recorded = replay.Result;
    out.Matches = out.Result == out.Recorded;
    return out;
}

}  // namespace upshot
