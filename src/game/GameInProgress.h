#pragma once
/// The game being played, kept in the save folder as `game.json` after every turn: what it has
/// achieved so far (missions, rows, combos, turns, time), so that a game cut off by a quit, a
/// crash or a closed page still counts whole when it ends. An unreadable file is kept aside and
/// read as no game.

#include <optional>
#include <string>

#include "game/GameStats.h"

namespace upshot {

class GameInProgress {
public:
    /// What the game has achieved up to its last turn.
    GameResult Result;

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

    /// The record as its file holds it (one JSON object).
    std::string ToJson() const;
    /// Reads a record from JSON text; false (with `problem`) when it is not one.
    static bool FromJson(const std::string& text, GameInProgress& out, std::string& problem);
};

}  // namespace upshot
