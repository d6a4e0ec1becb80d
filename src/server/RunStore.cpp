/*
 * Keeps accepted runs in `runs` and, in `best`, one row per day and player that points at that
 * player's best run. Record inserts the run and raises the best in one transaction, and rolls both
 * back when the run is no improvement. The reads each take their own session and rank by `best`:
 * higher score first, then lower run id. That order is written in both the rank and the board
 * query, which have to agree.
 */
#include "server/RunStore.h"

#include <openssl/evp.h>

#include <algorithm>

#include "server/Migrations.h"

namespace upshot::server {

namespace {
const SqlStatement kFindReplay{"find_replay",
                               "SELECT id, player FROM runs WHERE day = $1 AND replay_hash = $2"};
const SqlStatement kInsertRun{
    "insert_run",
    "INSERT INTO runs (day, player, name, score, turns, seed, replay, replay_hash, submitted_at) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) RETURNING id"};
// The row lock of the upsert makes this safe between processes: a concurrent better run of the
// same player waits, then sees the new best in its WHERE.
const SqlStatement kRaiseBest{
    "raise_best",
    "INSERT INTO best (day, player, run_id, score) VALUES ($1, $2, $3, $4) "
    "ON CONFLICT (day, player) DO UPDATE SET run_id = excluded.run_id, score = excluded.score "
    "WHERE excluded.score > best.score RETURNING run_id"};
const SqlStatement kBestOf{"best_of",
                           "SELECT run_id, score FROM best WHERE day = $1 AND player = $2"};
// Counts the rows ahead in kTop's order. With run 4 at 90 and runs 5 and 7 at 80, run 7 has two
// ahead of it and so is third. A change to the order here must also be made in kTop.
const SqlStatement kRankOf{"rank_of",
                           "SELECT COUNT(*) FROM best WHERE day = $1 AND "
                           "(score > $2 OR (score = $2 AND run_id < $3))"};
// Finds nothing for a run that its player has since beaten, because `best` then points at the
// newer run.
const SqlStatement kBestRun{"best_run", "SELECT score FROM best WHERE day = $1 AND run_id = $2"};
const SqlStatement kTop{
    "top",
    "SELECT r.id, r.name, r.score, r.turns FROM best b JOIN runs r ON r.id = b.run_id "
    "WHERE b.day = $1 ORDER BY b.score DESC, b.run_id ASC LIMIT $2 OFFSET $3"};
const SqlStatement kPlayers{"players", "SELECT COUNT(*) FROM best WHERE day = $1"};
const SqlStatement kRun{"run",
                        "SELECT id, day, name, score, turns, seed, replay FROM runs WHERE id = $1"};

// Throws std::bad_variant_access when the column holds another type or null, so it suits only
// columns that always carry an integer.
int64_t Int(const SqlValue& value) {
    return std::get<int64_t>(value);
}
std::string Text(const SqlValue& value) {
    return std::get<std::string>(value);
}

/// Thrown inside a transaction to roll it back and answer `result`.
struct Unwind {
    // Filled before the rollback, since the answer comes from rows read inside the transaction. It
    // is not a SqlError, so InTransaction passes it on without another attempt.
    RecordResult result;
};

/// Runs `body` in a write transaction, again when the engine asks for a retry or a unique index
/// refused a row a concurrent writer got in first (the next try sees that row).
template <typename F>
auto InTransaction(SqlDatabase& database, F&& body) {
    // Attempts count from 0 to 4, so `body` runs at most five times. It must therefore have no
    // effect outside its session that a second run would repeat.
    for (int attempt = 0;; ++attempt) {
        auto session = database.Acquire();
        try {
            session->Begin();
            auto result = body(*session);
            session->Commit();
            return result;
        } catch (const SqlError& error) {
            session->Rollback();
            const bool again = error.kind() == SqlError::Kind::Retry ||
                               error.kind() == SqlError::Kind::UniqueViolation;
            if (!again || attempt == 4) {
                // After an Other error the connection itself may be broken, so the session is not
                // handed to the next user. A retry or a unique violation leaves it usable after
                // the rollback.
                if (error.kind() == SqlError::Kind::Other) session.Discard();
                throw;
            }
        } catch (const Unwind&) {
            // A planned ending and not a failure, so the session is kept.
            session->Rollback();
            throw;
        } catch (...) {
            session->Rollback();
            session.Discard();
            throw;
        }
    }
}

}  // namespace

std::string Sha256Hex(const std::string& bytes) {
    // The buffer fits the largest digest of OpenSSL; SHA-256 sets `length` to 32, which gives 64
    // hex digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kDigits[digest[i] >> 4]);
        hex.push_back(kDigits[digest[i] & 0xF]);
    }
    return hex;
}

RunStore::RunStore(SqlDatabase& database) : _database(database) {
    Migrations::Apply(database);
}

RecordResult RunStore::Record(const NewRun& run) {
    // Computed outside the transaction so that a retry does not hash the replay again.
    const std::string hash = Sha256Hex(run.replay);
    try {
        return InTransaction(_database, [&](SqlSession& session) {
            const auto bestOf = [&](RecordResult result) {
                const auto best = session.Run(kBestOf, {run.date, run.player});
                if (!best.empty()) {
                    result.bestRunId = Int(best[0][0]);
                    result.bestScore = Int(best[0][1]);
                }
                return result;
            };
            // Two servers may both find nothing here for the same replay. When the unique index
            // then refuses the later insert, InTransaction starts over, and this query finds the
            // winner's row.
            const auto existing = session.Run(kFindReplay, {run.date, hash});
            if (!existing.empty()) {
                const bool mine = Text(existing[0][1]) == run.player;
                throw Unwind{bestOf({mine ? RecordOutcome::Duplicate : RecordOutcome::OtherPlayer,
                                     Int(existing[0][0]), 0, 0})};
            }
            // The seed is stored as a signed 64-bit number: the largest uint64_t becomes -1, and
            // Run casts it back to the same value.
            const int64_t id =
                Int(session
                        .Run(kInsertRun, {run.date, run.player, run.name, run.score,
                                          int64_t{run.turns}, static_cast<int64_t>(run.seed),
                                          SqlBlob{run.replay}, hash, run.submittedAt})
                        .at(0)
                        .at(0));
            // No row comes back when the conflict's WHERE fails. The comparison is strict, so an
            // equal score keeps the earlier run as the best.
            if (session.Run(kRaiseBest, {run.date, run.player, id, run.score}).empty()) {
                // Not a new best: the run is not kept.
                throw Unwind{bestOf({RecordOutcome::NotImproved, 0, 0, 0})};
            }
            return RecordResult{RecordOutcome::Stored, id, id, run.score};
        });
    } catch (const Unwind& unwind) {
        RecordResult result = unwind.result;
        // The inserted run was rolled back and its id no longer exists, so the answer names the
        // run that keeps the place.
        if (result.outcome == RecordOutcome::NotImproved) result.runId = result.bestRunId;
        return result;
    }
}

std::vector<BoardRow> RunStore::Top(const std::string& date, int limit, int offset) {
    auto session = _database.Acquire();
    std::vector<BoardRow> rows;
    // Raised before each row is added, so an offset of 20 numbers the first row 21.
    int64_t rank = offset;
    for (const auto& row : session->Run(kTop, {date, int64_t{limit}, int64_t{offset}})) {
        rows.push_back(
            {++rank, Int(row[0]), Text(row[1]), Int(row[2]), static_cast<int>(Int(row[3]))});
    }
    return rows;
}

std::optional<int64_t> RunStore::RankOf(const std::string& date, int64_t runId) {
    auto session = _database.Acquire();
    const auto best = session->Run(kBestRun, {date, runId});
    if (best.empty()) return std::nullopt;
    return Int(session->Run(kRankOf, {date, Int(best[0][0]), runId}).at(0).at(0)) + 1;
}

std::optional<RunStore::Standing> RunStore::Around(const std::string& date,
                                                   const std::string& player, int around) {
    // The inner block gives its session back before RankOf and Top acquire theirs, so this call
    // holds one at a time.
    int64_t runId = 0;
    {
        auto session = _database.Acquire();
        const auto best = session->Run(kBestOf, {date, player});
        if (best.empty()) return std::nullopt;
        runId = Int(best[0][0]);
    }
    const auto rank = RankOf(date, runId);
    // The reads are not one snapshot: a better run recorded in between takes this one off the
    // board, and there is no rank to give.
    if (!rank) return std::nullopt;
    // Rank 10 with 3 around gives first 7, limit 7 and offset 6, so ranks 7 to 13. Rank 2 is cut
    // at the top: first 1, limit 5, ranks 1 to 5.
    const int64_t first = std::max<int64_t>(1, *rank - around);
    return Standing{
        *rank, runId,
        Top(date, static_cast<int>(*rank + around - first + 1), static_cast<int>(first - 1))};
}

int64_t RunStore::Players(const std::string& date) {
    auto session = _database.Acquire();
    return Int(session->Run(kPlayers, {date}).at(0).at(0));
}

std::optional<StoredRun> RunStore::Run(int64_t id) {
    auto session = _database.Acquire();
    const auto rows = session->Run(kRun, {id});
    if (rows.empty()) return std::nullopt;
    const auto& row = rows[0];
    // The indexes follow the column order of kRun's SELECT; change the two together.
    return StoredRun{Int(row[0]),
                     Text(row[1]),
                     Text(row[2]),
                     Int(row[3]),
                     static_cast<int>(Int(row[4])),
                     static_cast<uint64_t>(Int(row[5])),
                     std::get<SqlBlob>(row[6]).bytes};
}

}  // namespace upshot::server
