#pragma once
/// A recorded game: what its outcome depends on (the mode with its seed, the designer data, the
/// drawings) and the result it had, as one small JSON file (docs/replay-format.md). Reading a
/// replay checks it whole: a file that is not one, or that this build cannot replay exactly,
/// is refused with one line and a category, never half-read.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/GameMode.h"
#include "game/ShareLink.h"
#include "platform/Math.h"

namespace upshot {

/// What a game achieved, as a replay records it and as a replay gives it back.
struct ReplayResult {
    int Score = 0;
    int Turns = 0;
    int Rows = 0;
    int Combos = 0;
    int Missions = 0;
    bool Lost = false;
    bool operator==(const ReplayResult&) const = default;
};

/// Why a replay was refused.
enum class ReplayErrorKind {
    Malformed,       ///< not a replay: not JSON, a field missing, of a wrong type or out of range
    TooLarge,        ///< more bytes or turns than any real game has
    OtherFormat,     ///< a format version this build does not read
    OtherGame,       ///< recorded by another version of the game
    OtherData,       ///< recorded with other designer data
    RefusedDrawing,  ///< a drawing the game does not take (or a turn after the game ended)
    WrongSeed,       ///< a daily replay whose seed is not its date's
};

/// "malformed", "too-large", "other-format", "other-game", "other-data", "refused-drawing",
/// "wrong-seed".
const char* ToString(ReplayErrorKind kind);

/// A refused replay: what() is the one line that says why.
class ReplayError : public std::runtime_error {
public:
    ReplayError(ReplayErrorKind kind, const std::string& message)
        : std::runtime_error(message), _kind(kind) {}
    ReplayErrorKind Kind() const { return _kind; }

private:
    ReplayErrorKind _kind;
};

struct Replay {
    /// The format this build writes and reads.
    static constexpr int kFormat = 1;
    /// The largest replay file read, in bytes.
    static constexpr size_t kMaxBytes = 1 << 20;
    /// The most turns a replay may hold.
    static constexpr int kMaxTurns = 20000;
    /// The most cells of one drawing.
    static constexpr int kMaxCells = 16;

    int Format = kFormat;
    std::string GameVersion;  ///< the version of the game that recorded it
    std::string DataHash;     ///< SceneData::RulesHash of the data it was played with
    GameMode Mode;            ///< free play or the daily board of a date, with the seed
    bool Tutorial = false;    ///< the game began with the tutorial
    /// The turns before this index were played on the same board by earlier games (free play
    /// goes on after a loss on the same board); the recorded game is the rest.
    int FirstTurn = 0;
    /// Every drawing since the board's start: its cells in the order drawn.
    std::vector<std::vector<Int2>> Turns;
    ReplayResult Result;

    /// The file's text: one JSON object, no newline at the end.
    std::string ToJson() const;
    /// Reads a replay; throws ReplayError (Malformed, TooLarge, OtherFormat) and nothing else.
    /// Does not compare the game version or the data: see CheckPlayable.
    static Replay Parse(const std::string& bytes);
    /// Throws ReplayError when this build cannot replay it exactly: another game version
    /// (OtherGame), other designer data (OtherData), a daily seed that is not its date's
    /// (WrongSeed).
    void CheckPlayable(const std::string& gameVersion, const std::string& dataHash) const;
    /// The game of a share link as a replay: its mode and seed, its data, its tutorial and its
    /// drawings, made by `gameVersion` (a link names no version) and with no result (a link
    /// carries none). Throws ReplayError as CheckPlayable does for one this build cannot play
    /// on `dataHash` (OtherData; a link of hash 0, made before links named their data, is
    /// taken as made with this data), and for more turns or cells than a replay holds
    /// (TooLarge, Malformed).
    /// A link of a board of another width than `gridWidth` is OtherData too.
    static Replay FromLink(const SharedGame& game, const std::string& gameVersion,
                           const std::string& dataHash, int gridWidth);
    /// The link's form of this replay on a board `gridWidth` cells wide (its result stays
    /// behind).
    SharedGame ToLink(int gridWidth) const;
    /// The data hash's 16 hex digits as a link's number, and back; 0 for text that is not one.
    static uint64_t DataHashNumber(const std::string& hex);
    static std::string DataHashText(uint64_t hash);
    /// The one line a finished game prints (headless --replay prints the replayed one):
    /// {"mode":...,"seed":...,"score":...,...}.
    static std::string ResultLine(const GameMode& mode, const ReplayResult& result);
};

}  // namespace upshot
