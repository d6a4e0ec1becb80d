#pragma once
// A started game built from the shipped designer data, headless: the board can be set from a
// picture of rows (top row first, "." empty, a digit i a cube with the material of Figures[i],
// "#" a cube with the drawing material), frames stepped with chosen durations and the primary
// pointer driven over cells.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/GameScene.h"
#include "app/GameSession.h"
#include "app/SceneData.h"
#include "game/GameManager.h"
#include "game/GridController.h"
#include "input/DrawingController.h"
#include "platform/Analytics.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "support/TempDir.h"
#include "ui/GameMenuController.h"

namespace upshot::test {

/// Records the analytics reports instead of writing them.
class RecordingAnalytics final : public AnalyticsSink {
public:
    struct Report {
        std::string event;
        float score;
    };
    explicit RecordingAnalytics(std::vector<Report>& out) : _out(out) {}
    void GameStart() override { _out.push_back({"game_start", 0}); }
    void GameFinish(float score) override { _out.push_back({"game_finish", score}); }

private:
    std::vector<Report>& _out;
};

/// How a fixture builds its game: GameOptions().Set("GridSize", "6,12").Edit(...).Deferred().
struct GameOptions {
    /// FIELD=VALUE overrides of the game's settings record; by default no tutorial.
    std::vector<std::pair<std::string, std::string>> settings{{"TutorialMode", "Never"}};
    uint32_t seed = 12345;
    /// Changes the loaded data before the scene is built.
    std::function<void(SceneData&)> edit;
    /// Build the scene at once (otherwise call Start()).
    bool start = true;
    /// Whether the game sounds (into a captured buffer for tests).
    AudioOutput audio = AudioOutput::None;
    /// Steps a second of the session's Step.
    int hz = 60;
    /// The first game's mode (free play on `seed` when not given).
    std::optional<GameMode> mode;
    /// The save folder (a fresh temporary one when empty), whether the start takes up the game
    /// it keeps, and whether the games' replays are kept there.
    std::string saveDir;
    bool resume = false;
    bool recordReplays = false;
    /// The screen as a window or a page would report it: the game is laid out for it (without,
    /// the fixed portrait framing of headless runs on a 1080 x 1920 view).
    std::optional<ScreenMetrics> screen;

    GameOptions& Set(const std::string& field, const std::string& value) {
        for (auto& [f, v] : settings)
            if (f == field) {
                v = value;
                return *this;
            }
        settings.emplace_back(field, value);
        return *this;
    }
    GameOptions& Edit(std::function<void(SceneData&)> fn) {
        edit = std::move(fn);
        return *this;
    }
    GameOptions& Seed(uint32_t s) {
        seed = s;
        return *this;
    }
    GameOptions& Audio(AudioOutput output = AudioOutput::Capture) {
        audio = output;
        return *this;
    }
    GameOptions& Mode(const GameMode& m) {
        mode = m;
        return *this;
    }
    GameOptions& Hz(int stepsPerSecond) {
        hz = stepsPerSecond;
        return *this;
    }
    GameOptions& SaveDir(const std::string& dir) {
        saveDir = dir;
        return *this;
    }
    GameOptions& Resume(bool on = true) {
        resume = on;
        return *this;
    }
    GameOptions& RecordReplays() {
        recordReplays = true;
        return *this;
    }
    GameOptions& Screen(const ScreenMetrics& metrics) {
        screen = metrics;
        return *this;
    }
    GameOptions& Deferred() {
        start = false;
        return *this;
    }
};

/// The game session of the app, with what tests add: a temporary save folder, captured log
/// lines and analytics reports, frames of any duration and board checks.
class GameFixture {
public:
    explicit GameFixture(GameOptions options = {});
    ~GameFixture();

    /// Builds and starts the game scene.
    void Start();

    Engine& engine() { return _session->engine(); }
    GameSession& session() { return *_session; }
    GameManager& gm() const { return _session->gm(); }
    GridController& grid() const { return *gm().GetGridController(); }
    DrawingController& drawing() const { return *gm().GetDrawingController(); }
    const GameConfiguration& config() const { return *gm().Configuration; }
    const SceneData& data() const { return _session->data(); }
    LogCapture& log() { return _log; }
    const std::vector<RecordingAnalytics::Report>& analytics() const { return _analytics; }
    const std::string& saveDir() const { return _saveDir.Path(); }

    /// One frame of `dt` seconds (1/60 by default).
    void Step(float dt = GameSession::kFrameTime);
    void Steps(int n, float dt = GameSession::kFrameTime);
    /// Frames of 1/60 s until `seconds` of game time have passed.
    void Wait(float seconds) { _session->Wait(seconds); }
    /// Frames until drawing is on and no turn or animation is running; false after `limit` s.
    bool Settle(float limit = 120.0f) { return _session->Settle(limit); }

    /// Replaces every cube of the board (no animation, no event).
    void SetBoard(const std::vector<std::string>& rows) { _session->SetBoard(rows); }
    /// The board as rows, top row first, in the characters of SetBoard ("?" for another material).
    std::vector<std::string> Board() const { return _session->Board(); }
    /// Number of cubes standing in the grid.
    int CubeCount() const;

    Vec2 CellToScreen(Int2 cell) const { return _session->CellToScreen(cell); }
    void Press(Int2 cell) { _session->Press(cell); }
    void Move(Int2 cell) { _session->Move(cell); }
    void Release() { _session->Release(); }
    /// Draws like a player: past an end-of-game summary first (its control goes on).
    void Draw(const std::vector<Int2>& cells) {
        if (GameMenuController* menus = _session->Menus();
            menus && menus->OpenPanel() == PanelNameID::GameoverLose)
            menus->Continue();
        _session->Draw(cells);
    }

    /// "" when no cube stands in two cells, else the first such pair.
    std::string CheckBoardConsistency() const;

private:
    LogCapture _log;
    std::optional<ScreenMetrics> _screen;
    TempDir _saveDir;
    std::vector<RecordingAnalytics::Report> _analytics;
    std::unique_ptr<GameSession> _session;
};

/// Runs a routine the way a sequence waits for it (on the shared runner); the task completes
/// when the routine ends.
inline Task Awaited(Routine routine) {
    co_await std::move(routine);
}

/// The rows of an empty board of the shipped 8 x 16 size with a cube (material of Figures[1]) at
/// each given cell, y counted from the bottom.
inline std::vector<std::string> RowsWith(const std::vector<Int2>& cubes) {
    std::vector<std::string> rows(16, "........");
    for (Int2 c : cubes) rows[size_t(15 - c.y)][size_t(c.x)] = '1';
    return rows;
}

/// A small game configuration for unit tests of the board: width x height, given bands, the
/// five shipped figures, simple linear curves.
std::shared_ptr<GameConfiguration> MakeTestConfiguration(int width, int height,
                                                         int drawingAreaHeight = 4);

}  // namespace upshot::test
