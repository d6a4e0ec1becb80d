#pragma once
/// The leaderboard's records: accepted runs with their replays, each player's best run of a
/// day, and the board of a day in rank order. Written once over SqlDatabase, so SQLite and
/// PostgreSQL run the same queries. Every write is one transaction, committed before it returns.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/SqlDatabase.h"

namespace upshot::server {

/// A verified run to record. Everything but player and name was found by the server.
struct NewRun {
    std::string date;  ///< "YYYY-MM-DD"
    std::string player;
    std::string name;
    int64_t score = 0;
    int turns = 0;
    uint64_t seed = 0;
    std::string replay;
    int64_t submittedAt = 0;  ///< Unix seconds
};

/// What recording a run did.
enum class RecordOutcome {
    Stored,       ///< a new best of the player for the day (or the first run)
    NotImproved,  ///< verified, but not above the player's best: nothing written
    Duplicate,    ///< this very replay was already recorded for this player: nothing written
    OtherPlayer,  ///< this very replay was already recorded for another player: refused
};

struct RecordResult {
    RecordOutcome outcome = RecordOutcome::Stored;
    int64_t runId = 0;      ///< the stored run, or the run that already holds the place
    int64_t bestRunId = 0;  ///< the player's best run of the day after the call (0 if none)
    int64_t bestScore = 0;
};

/// One row of a day's board.
struct BoardRow {
    int64_t rank = 0;  ///< 1 for the best; ties go to the run recorded first
    int64_t runId = 0;
    std::string name;
    int64_t score = 0;
    int turns = 0;
};

struct StoredRun {
    int64_t id = 0;
    std::string date;
    std::string name;
    int64_t score = 0;
    int turns = 0;
    uint64_t seed = 0;
    std::string replay;
};

class RunStore {
public:
    /// Applies the schema migrations first (see Migrations).
    explicit RunStore(SqlDatabase& database);

    /// Records `run` as its player's best of its day when it beats the best so far.
    RecordResult Record(const NewRun& run);
    /// The day's best `limit` runs, from rank `offset` + 1 on.
    std::vector<BoardRow> Top(const std::string& date, int limit, int offset = 0);
    /// The rank of a run that is some player's best of the day; nothing otherwise.
    std::optional<int64_t> RankOf(const std::string& date, int64_t runId);
    /// A player's place on a day's board: the rank and run of their best, with `around` rows
    /// above and below it in rank order (fewer at the top and the bottom).
    struct Standing {
        int64_t rank = 0;
        int64_t runId = 0;
        std::vector<BoardRow> rows;
    };
    /// The player's standing; nothing when they have no run that day.
    std::optional<Standing> Around(const std::string& date, const std::string& player, int around);
    /// How many players have a run on the day's board.
    int64_t Players(const std::string& date);
    /// A recorded run with its replay.
    std::optional<StoredRun> Run(int64_t id);

private:
    SqlDatabase& _database;
};

/// The hex SHA-256 of `bytes`: how a replay is recognised when it is sent again.
std::string Sha256Hex(const std::string& bytes);

}  // namespace upshot::server
