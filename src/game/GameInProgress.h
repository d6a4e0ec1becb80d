#pragma once
/// The game being played, kept in the save folder as `game.json` after every turn: what it has
/// achieved so far (missions, rows, combos, turns, time), so that a game cut off by a quit, a
/// crash or a closed page still counts whole when it ends, and the board's drawings since its
/// start, from which the app rebuilds the board exactly where it was left. An unreadable file
/// is kept aside and read as no game; a board that cannot be read is set aside on its own and
/// the record read without it (as older builds wrote it).

#include <optional>
#include <string>
#include <vector>

#include "game/GameMode.h"
#include "game/GameStats.h"
#include "platform/Math.h"

namespace upshot {

class GameInProgress {
public:
    /// What the game has achieved up to its last turn.
    GameResult Result;

    /// What the board's game depends on (its mode, the data, the drawings): playing its drawings
    /// again on a fresh board of its mode rebuilds it, random streams included.
    struct SavedBoard {
        /// The most drawings a saved board keeps: a longer board is kept without its drawings
        /// (its record goes on, on a fresh board), which bounds the file and the rebuild.
        static constexpr int kMaxTurns = 2000;
        /// The most cells of one drawing.
        static constexpr int kMaxCells = 16;

        GameMode Mode;
        bool Tutorial = false;    ///< the board began with the tutorial (since completed)
        std::string DataHash;     ///< the designer data it was played with
        std::string GameVersion;  ///< the version of the game that played it
        /// Every drawing since the board's start: its cells in the order drawn.
        std::vector<std::vector<Int2>> Turns;
    };
    /// The board, when it can be rebuilt (none in older files, during the tutorial, or for a
    /// board changed by other means than drawings).
    std::optional<SavedBoard> Board;
    /// Why the file's board could not be read ("" when it had none or it was read).
    std::string BoardProblem;
    /// The board is being rebuilt: set in the file while it is, so that a rebuild which never
    /// ends (the process stopped in it) is not tried again at every start.
    bool Rebuilding = false;

    /// `game.json` in the persistent data folder.
    static std::string FilePath();
    /// Where an unreadable file is kept (`game.json.corrupt`, or a numbered name after it).
    static std::string CorruptCopyPath();

    /// The saved game, or nothing when there is none (or it was unreadable: one warning, its
    /// content kept aside first; when no copy can be kept the file is left alone).
    static std::optional<GameInProgress> Load();
    /// Writes the record atomically. Failures are logged as warnings; the run goes on.
    void Save() const;
    /// Removes the saved game (it has ended). Failures are logged as warnings.
    static void Clear();
    /// The saved board cannot be rebuilt (`why`): the file is kept aside as it is, then written
    /// again with its record only, so the record goes on on a fresh board. One warning.
    static void SetBoardAside(const std::string& why);

    /// The record as its file holds it (one JSON object).
    std::string ToJson() const;
    /// Reads a record from JSON text; false (with `problem`) when it is not one.
    static bool FromJson(const std::string& text, GameInProgress& out, std::string& problem);
};

}  // namespace upshot
