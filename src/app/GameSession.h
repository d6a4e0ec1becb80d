#pragma once
/// One assembled game: the designer data loaded, the engine, physics and game scene built. A
/// window drives its engine itself; headless runs step it here at 1/60 s, set and read the board
/// as rows of characters, drive the primary pointer over cells, and hear the game manager's four
/// events as they happen (also across a restart, which makes a new game manager).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/GameMenus.h"
#include "app/SceneData.h"
#include "game/GameMode.h"
#include "platform/Analytics.h"
#include "platform/Engine.h"
#include "platform/Event.h"
#include "platform/audio/AudioCapture.h"
#include "platform/audio/Mixer.h"

namespace upshot {

class GameManager;
class GameMenuController;
class PhysicsWorld;
struct Replay;

/// Where a session's sound goes.
enum class AudioOutput {
    None,     ///< no mixer, no sounds rendered (the command line's headless runs)
    Capture,  ///< a mixer rendered on the engine's frames into a buffer (tests, tools)
    Device,   ///< a mixer that a window's audio device pulls from
};

/// How a session is made.
struct GameSessionOptions {
    /// Where the designer data comes from (shipped folder, overlay, settings overrides).
    DataSource data = DataSource::Shipped();
    /// The persistent data folder (key-value store, analytics); empty keeps the current one.
    std::string saveDir;
    /// Seeds the random streams before anything is built, and the first game unless `mode` is
    /// given.
    uint32_t seed = 0;
    /// The first game's mode (free play on `seed` when not given); its seed seeds the rules
    /// stream when the game starts.
    std::optional<GameMode> mode;
    /// Whether the first game runs the tutorial; nothing lets the designer data decide.
    std::optional<bool> tutorial;
    /// Receives the analytics reports; null keeps the default sink (a file in the save folder).
    std::unique_ptr<AnalyticsSink> analytics;
    /// The screen the pointer positions refer to, in pixels (portrait).
    Vec2 screenSize{1080, 1920};
    /// What the platform lets the app do (a page cannot quit itself).
    AppCapabilities capabilities;
    /// Data loaded before (and shared); `data` then only says where the settings records are.
    std::shared_ptr<SceneData> loaded;
    /// Changes the loaded data before anything is built (tests make odd boards with it).
    std::function<void(SceneData&)> editData;
    /// Steps a second of Step (headless runs); the game played does not depend on it.
    int hz = 60;
    /// Whether the game sounds, and where to.
    AudioOutput audio = AudioOutput::None;
    /// Whether Start takes up the game in progress that the save folder keeps (the window and
    /// the page do; runs that name their game do not): its board is rebuilt from its drawings,
    /// unseen, and the player goes on from where it was left. Without one, `mode` is played.
    bool resume = false;
};

/// One raised game event: its name ("OnClearedLineEvent") and its argument, if it has one.
struct GameEvent {
    std::string name;
    std::optional<int> arg;
};

class GameSession {
public:
    /// The duration of one frame at the default step rate, in seconds.
    static constexpr float kFrameTime = 1.0f / 60.0f;
    /// Characters of the board rows: "." empty, a digit i Figures[i]'s material, "#" the
    /// drawing material, "?" any other material (read only).
    static constexpr char kEmptyCell = '.';
    static constexpr char kDrawingCell = '#';
    static constexpr char kOtherCell = '?';

    /// Loads the designer data (throws DataError with every fault) and builds the engine; the
    /// game scene is registered but not yet built (call Start).
    explicit GameSession(GameSessionOptions options);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    /// Step rate of a rebuild: low, for speed; the game played does not depend on it.
    static constexpr int kRebuildHz = 20;

    /// Builds the game scene; with the options' `resume`, rebuilds the saved game first (a
    /// board that cannot be rebuilt is set aside with one warning and a fresh board starts).
    void Start();
    /// Turns of the saved board that Start rebuilt (0 when it started a fresh board).
    int TurnsRebuilt() const { return _turnsRebuilt; }
    /// Leaves the scene being played (a watched replay) for the player's own game in progress,
    /// rebuilt from the save as at a start, between frames; a fresh game of the player's when
    /// none waits there.
    void ReturnToOwnGame();

    Engine& engine() { return *_engine; }
    const SceneData& data() const { return *_data; }
    /// The mixer the game plays into; null with AudioOutput::None.
    Mixer* mixer() const { return _mixer.get(); }
    /// The captured sound; null unless AudioOutput::Capture.
    AudioCapture* audioCapture() const { return _capture.get(); }
    /// The current game manager; throws std::logic_error when there is none.
    GameManager& gm() const;
    /// The controller of the HUD and the panels, or nullptr when there is none.
    GameMenuController* Menus() const;

    /// The duration of one Step, in seconds (1 / the options' hz).
    float FrameTime() const { return _frameTime; }
    /// One frame of FrameTime().
    void Step();
    void Steps(int n);
    /// Frames of FrameTime() until `seconds` of game time have passed; while the game is paused
    /// (game time stands still) the seconds are real time, so a pause panel can be watched.
    void Wait(double seconds);
    /// True while a turn, placement, popup or other routine runs, or drawing is off.
    bool Busy() const;
    /// Frames until the game has been idle for two frames, or at once while it is paused (it
    /// waits for the player); false after `limit` s of game time.
    bool Settle(double limit = 120.0);
    /// Caps the frames the session may still step: after `frames` more, Step throws
    /// std::runtime_error instead of stepping, so a caller can bound a script that asks for
    /// endless frames (the fuzzers do). Without a call there is no cap.
    void LimitFrames(uint64_t frames) { _framesLeft = frames; }

    /// Checks one row for SetBoard; returns the problem, or "" when it fits the board.
    std::string CheckBoardRow(const std::string& row) const;
    /// Checks rows for SetBoard; returns the problem, or "" when they fit the board.
    std::string CheckBoard(const std::vector<std::string>& rows) const;
    /// Replaces every cube of the board (no animation, no event); rows top row first. Throws
    /// std::invalid_argument (with CheckBoard's text) and changes nothing when they do not fit.
    void SetBoard(const std::vector<std::string>& rows);
    /// The board as rows, top row first, in the characters of SetBoard.
    std::vector<std::string> Board() const;

    /// The screen point, in pixels, over the centre of a cell (on the last frame's screen).
    Vec2 CellToScreen(Int2 cell) const;
    /// Each one frame.
    void Press(Int2 cell);
    void Move(Int2 cell);
    void Release();
    /// Presses over the first cell, moves over each following one (a frame each) and releases
    /// in a further frame. A cell that does not touch the one before is reached back over the
    /// drawn cells, within its frame, as a finger draws a branch.
    void Draw(const std::vector<Int2>& cells);
    /// The cells a finger goes back over, among the `drawn` ones, from `from` to one touching
    /// `to` (`from` itself not included); empty when `from` already touches it or no drawn cell
    /// does. A drawing in pointer order is played by moving over these before each cell.
    static std::vector<Int2> RouteOverDrawn(const std::vector<Int2>& drawn, Int2 from, Int2 to);
    /// Presses a key for one frame.
    void PressKey(Key key);

    /// Raised for every game event, in order, with the event's name and argument.
    Event<const GameEvent&> GameEvents;

private:
    /// Subscribes to the current game manager's events when it is not the one subscribed to.
    void FollowGameManager();
    void Unsubscribe();
    /// The saved board to rebuild, or nothing (none kept, or set aside: unreadable, of other
    /// data or of another version of the game).
    std::optional<Replay> SavedBoard() const;
    /// Builds the game scene, rebuilding `saved` into it when there is one (Start's work).
    void StartScene(const std::optional<Replay>& saved);
    /// Plays the saved board's drawings into the new scene; false (the board set aside, with
    /// `problem`) when the game did not take them.
    bool Rebuild(const Replay& board, std::string& problem);

    GameSessionOptions _options;
    bool _analyticsReplaced = false;
    std::unique_ptr<Engine> _engine;
    std::unique_ptr<PhysicsWorld> _physics;
    std::unique_ptr<Mixer> _mixer;
    std::unique_ptr<AudioCapture> _capture;
    std::shared_ptr<SceneData> _data;
    /// The object of the game manager whose events are followed (its id survives the manager).
    ObjectId _followed;
    /// Frames left before Step refuses; nothing when there is no cap.
    std::optional<uint64_t> _framesLeft;
    float _frameTime = kFrameTime;
    int _turnsRebuilt = 0;
};

}  // namespace upshot
