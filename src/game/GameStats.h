#pragma once
/// The player's lasting record of play, kept in the save folder as `stats.json`: games played,
/// best missions in one game, total rows, best combo, time played, and the bests of one game that
/// the end-of-game summary compares with. An unreadable file is kept aside and read as empty.
/// Counts stop at their largest value instead of wrapping, and a stored value beyond its bounds
/// is read as the nearest bound (with a warning) rather than making the file unreadable.

#include <string>
#include <vector>

#include "game/GameMode.h"

namespace upshot {

/// What one game achieved (from the start of a board to its loss or a restart).
struct GameResult {
    int Missions = 0;    ///< missions completed
    int Rows = 0;        ///< rows cleared
    int Combos = 0;      ///< turns that cleared two rows or more
    int BestCombo = 0;   ///< most rows cleared in one turn
    int Turns = 0;       ///< drawings taken: the run of turns without a loss
    double Seconds = 0;  ///< game time played (a pause stops it)
    int Score = 0;       ///< points by the score rules
};

/// The daily board of one day, as the stats keep it.
struct DailyDay {
    CalendarDate Date;
    int Score = 0;  ///< the score of the day's counted game: the first one finished
    int Best = 0;   ///< the best score of every game finished that day, practice included
    int Games = 0;  ///< daily games finished that day
};

/// Whether a finished daily game was the one that counts for its day.
enum class DailyOutcome { Counted, Practice };

class GameStats {
public:
    int GamesPlayed = 0;
    int BestMissions = 0;  ///< most missions completed in one game
    int TotalRows = 0;
    int BestCombo = 0;       ///< most rows cleared in one turn
    double TimePlayed = 0;   ///< seconds of game time, over every game
    int BestRows = 0;        ///< most rows cleared in one game
    int BestCombos = 0;      ///< most combos in one game
    int BestTurns = 0;       ///< longest run of turns without a loss
    double BestSeconds = 0;  ///< longest game
    int BestScore = 0;       ///< highest score of one game
    /// The days a daily game was finished, oldest first, one entry a day.
    std::vector<DailyDay> Daily;

    /// `stats.json` in the persistent data folder.
    static std::string FilePath();
    /// Where an unreadable file is kept (`stats.json.corrupt`, or a numbered name after it).
    static std::string CorruptCopyPath();

    /// The saved record; empty when there is none. An unreadable file is kept aside first (one
    /// warning); when no copy can be kept the file is left alone and the record says so
    /// (Writable() false), so that a save cannot destroy it. After a failed save, the record
    /// that could not be saved (it is kept for the rest of the run, across scene reloads).
    static GameStats Load();
    /// The largest count and the largest number of seconds a record holds.
    static constexpr int MaxCount = 2147483647;
    static constexpr double MaxSeconds = 1e12;

    /// Writes the record atomically, merged with what another copy of the game saved since this
    /// record was read (its games are added and its bests kept), and becomes the merged record.
    /// Failures are logged as warnings; the run goes on, and the next save writes it all.
    void Save();

    /// Adds a finished game: counts it, adds its rows, raises the bests. Its time is added as it
    /// is played (AddTime), so that a game cut short by a quit still counts its time.
    void AddGame(const GameResult& game);
    /// Counts a finished game whose rows were already added as they were cleared (AddRows):
    /// the game and its bests, nothing of its rows or time.
    void CountFinishedGame(const GameResult& game);
    /// Adds rows as they are cleared, so that a game cut short still counts them.
    void AddRows(int rows);
    /// Adds game time played.
    void AddTime(double seconds);

    /// Adds a finished daily game of `day`: the first of a day counts, later ones are practice
    /// (they raise only the day's best).
    DailyOutcome AddDailyGame(CalendarDate day, int score);
    /// The entry of `day`, or null when no daily game of it was finished.
    const DailyDay* DailyOf(CalendarDate day) const;
    /// Days in a row with a counted daily game, up to `today`; a streak that reaches yesterday
    /// still stands today until the day is over.
    int DailyStreak(CalendarDate today) const;
    /// The longest run of days in a row with a counted daily game.
    int BestDailyStreak() const;

    bool Writable() const { return _writable; }
    /// The record as its file holds it (one JSON object).
    std::string ToJson() const;
    /// Reads a record from JSON text; false (with `problem`) when it is not one. Values beyond
    /// their bounds are read as the bound and named in `clamped`.
    static bool FromJson(const std::string& text, GameStats& out, std::string& problem,
                         std::string* clamped = nullptr);

private:
    /// Reads the file: nothing when there is none, else the record; a file that cannot be read
    /// is kept aside (or, when it cannot be, leaves the record unwritable).
    static GameStats LoadFile(bool& found);

    bool _writable = true;
    /// The file held unreadable content, now kept aside: the next save replaces it.
    bool _replaceFile = false;
    /// The counts and bests as the file held them when this record last read or wrote it; a
    /// save adds what changed since to the file's own.
    struct Saved {
        int GamesPlayed = 0, TotalRows = 0;
        double TimePlayed = 0;
    } _saved;
};

}  // namespace upshot
