// The run store on both engines: one best run per player and day, the board in rank order, a
// player's neighbours, stored replays byte for byte, the same replay never counted twice, and
// concurrent writers losing nothing.

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "server/Migrations.h"
#include "server/RunStore.h"
#include "server/ServerTestSupport.h"

namespace upshot::server {
namespace {

// The parameter is the engine's name, so each test runs once on SQLite and once on PostgreSQL,
// with a new database and store every time.
class RunStoreTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // An engine that cannot open becomes a fatal failure carrying its message. GoogleTest then
        // skips the test body, which would otherwise use a null _store.
        try {
            _database = test::OpenTestDatabase(GetParam(), _dir);
        } catch (const std::exception& error) {
            FAIL() << error.what();
        }
        _store = std::make_unique<RunStore>(*_database);
    }

    // Builds a run that differs from earlier ones unless the caller gives the replay. In the first
    // test the two runs of player-a with score 10 get replays ending in "/1" and "/3", so the
    // second is judged by its score and not as a duplicate.
    NewRun Run(const std::string& player, int64_t score, const std::string& replay = "",
               const std::string& date = "2026-12-25") {
        NewRun run;
        run.date = date;
        run.player = player;
        run.name = "name of " + player;
        run.score = score;
        run.turns = 30;
        run.seed = 12345;
        // Two games of one player and score still differ in their drawings.
        run.replay = replay.empty() ? player + "/" + std::to_string(score) + "/" + date + "/" +
                                          std::to_string(++_games)
                                    : replay;
        run.submittedAt = 1;
        return run;
    }

    std::vector<std::pair<std::string, int64_t>> Board(const std::string& date = "2026-12-25") {
        std::vector<std::pair<std::string, int64_t>> board;
        for (const auto& row : _store->Top(date, 100)) board.emplace_back(row.name, row.score);
        return board;
    }

    // A plain int without a lock. The concurrent test may call Run from many threads only because
    // it passes its own replay, which leaves this counter untouched.
    int _games = 0;
    test::TempDir _dir;
    std::unique_ptr<SqlDatabase> _database;
    std::unique_ptr<RunStore> _store;
};

TEST_P(RunStoreTest, KeepsOneBestRunPerPlayerAndDayInRankOrder) {
    struct Step {
        const char* player;
        int64_t score;
        RecordOutcome outcome;
        int64_t bestScore;
    };
    // The rows build on each other: each expected outcome and best score depends on the runs
    // recorded before it, so their order matters.
    const Step steps[] = {
        {"player-a", 10, RecordOutcome::Stored, 10},
        {"player-a", 5, RecordOutcome::NotImproved, 10},
        {"player-a", 10, RecordOutcome::NotImproved, 10},  // equal is not better
        {"player-a", 20, RecordOutcome::Stored, 20},
        {"player-b", 20, RecordOutcome::Stored, 20},  // a tie goes to the earlier run
        {"player-c", 30, RecordOutcome::Stored, 30},
        {"player-c", 25, RecordOutcome::NotImproved, 30},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.player) + " " + std::to_string(step.score));
        const RecordResult result = _store->Record(Run(step.player, step.score));
        EXPECT_EQ(result.outcome, step.outcome);
        EXPECT_EQ(result.bestScore, step.bestScore);
        EXPECT_EQ(result.runId, result.bestRunId);  // a run that is not better points at the best
    }
    // Another day's board is its own.
    _store->Record(Run("player-b", 99, "", "2026-12-24"));

    const std::vector<std::pair<std::string, int64_t>> expected{
        {"name of player-c", 30}, {"name of player-a", 20}, {"name of player-b", 20}};
    EXPECT_EQ(Board(), expected);
    EXPECT_EQ(_store->Players("2026-12-25"), 3);
    EXPECT_EQ(_store->Players("2026-12-24"), 1);
    // Asks for two of the three players, so the limit is tested too. The second row is player-a,
    // and RankOf must give the same rank for that run as the board does.
    const auto top = _store->Top("2026-12-25", 2);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[1].rank, 2);
    EXPECT_EQ(_store->RankOf("2026-12-25", top[1].runId), 2);
}

TEST_P(RunStoreTest, TheSameReplayIsOneRunAndNeverAnotherPlayers) {
    const RecordResult first = _store->Record(Run("player-a", 50, "the very same bytes"));
    ASSERT_EQ(first.outcome, RecordOutcome::Stored);

    // A repeat by the same player is answered with the first run's id, so a client that sends
    // again after a lost answer still learns its run.
    const RecordResult again = _store->Record(Run("player-a", 50, "the very same bytes"));
    EXPECT_EQ(again.outcome, RecordOutcome::Duplicate);
    EXPECT_EQ(again.runId, first.runId);

    // The bytes already belong to player-a, so player-b gets no run and does not appear among the
    // day's players.
    const RecordResult copied = _store->Record(Run("player-b", 50, "the very same bytes"));
    EXPECT_EQ(copied.outcome, RecordOutcome::OtherPlayer);
    EXPECT_EQ(_store->Players("2026-12-25"), 1);
    EXPECT_EQ(Board().size(), 1u);
}

TEST_P(RunStoreTest, APlayersStandingShowsTheirNeighbours) {
    // Scores run from 10 to 70, so player-i has rank 8 - i: player-7 leads and player-1 is last.
    for (int i = 1; i <= 7; ++i) _store->Record(Run("player-" + std::to_string(i), i * 10));
    struct Case {
        const char* player;
        int around;
        int64_t rank;
        std::vector<int64_t> ranks;
    };
    // The window is cut at the ends of the board, not shifted to keep its size. The leader with
    // two neighbours a side gets ranks 1 to 3, not 1 to 5, and zero neighbours leaves the player's
    // own row.
    const Case cases[] = {
        {"player-4", 2, 4, {2, 3, 4, 5, 6}},
        {"player-7", 2, 1, {1, 2, 3}},
        {"player-1", 1, 7, {6, 7}},
        {"player-5", 0, 3, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player);
        const auto standing = _store->Around("2026-12-25", c.player, c.around);
        ASSERT_TRUE(standing.has_value());
        EXPECT_EQ(standing->rank, c.rank);
        std::vector<int64_t> ranks;
        for (const auto& row : standing->rows) {
            ranks.push_back(row.rank);
            if (row.rank == c.rank) {
                EXPECT_EQ(row.runId, standing->runId);
            }
        }
        EXPECT_EQ(ranks, c.ranks);
    }
    // No standing is given for an unknown player, nor for a known player on a day without a run.
    EXPECT_FALSE(_store->Around("2026-12-25", "player-none", 2).has_value());
    EXPECT_FALSE(_store->Around("2026-12-26", "player-4", 2).has_value());
}

TEST_P(RunStoreTest, GivesBackAStoredReplayByteForByte) {
    // The length is passed because the first byte is zero, and a plain C string would end there
    // and be empty. The 31 bytes are the 30 written ones and the literal's closing zero, so the
    // replay also ends in a zero byte. 0xff and 0xfe never occur in UTF-8, so storage as text
    // would show up here.
    const std::string replay("\x00\x01\xff\xfe replay \x00 with zero bytes\x80", 31);
    const RecordResult stored = _store->Record(Run("player-a", 42, replay));
    const auto run = _store->Run(stored.runId);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->replay, replay);
    EXPECT_EQ(run->score, 42);
    EXPECT_EQ(run->date, "2026-12-25");
    EXPECT_EQ(run->seed, 12345u);
    EXPECT_FALSE(_store->Run(stored.runId + 1000).has_value());
}

TEST_P(RunStoreTest, ConcurrentWritersLoseNothingAndCountNothingTwice) {
    // Eight writers; each player is shared by two writers, every replay is sent twice.
    constexpr int kWriters = 8;
    constexpr int kRunsEach = 20;
    std::vector<std::thread> writers;
    std::mutex mutex;
    std::map<std::string, int64_t> bestSent;
    std::vector<int64_t> storedIds;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < kRunsEach; ++i) {
                // Writers 0 and 1 share player-0 to player-4, writers 6 and 7 share player-300 to
                // player-304. That makes 20 players, each with eight different replays from two
                // threads, and all of them fit in the 100 rows read at the end.
                const std::string player = "player-" + std::to_string((w / 2) * 100 + i % 5);
                const int64_t score = (w * 37 + i * 11) % 97;
                const std::string replay =
                    player + "#" + std::to_string(w) + "#" + std::to_string(i);
                RecordResult result;
                for (int copy = 0; copy < 2; ++copy) {
                    try {
                        result = _store->Record(Run(player, score, replay));
                    } catch (const std::exception& error) {
                        // An exception leaving a thread's function would end the process, so it is
                        // reported as a failure and this writer stops.
                        ADD_FAILURE() << error.what();
                        return;
                    }
                    // Taken after Record has returned, so the store's calls really overlap. The
                    // lock guards only bestSent and storedIds.
                    std::lock_guard lock(mutex);
                    if (copy == 0) {
                        // Scores here are never negative, so -1 loses to a player's first score,
                        // even to 0.
                        bestSent[player] =
                            std::max(bestSent.count(player) ? bestSent[player] : -1, score);
                        if (result.outcome == RecordOutcome::Stored)
                            storedIds.push_back(result.runId);
                    } else {
                        // The first copy was recorded by this same thread before the second is
                        // sent, so a second Stored would mean one replay made two runs.
                        EXPECT_NE(result.outcome, RecordOutcome::Stored) << "counted twice";
                    }
                }
            }
        });
    }
    for (auto& writer : writers) writer.join();

    EXPECT_EQ(_store->Players("2026-12-25"), static_cast<int64_t>(bestSent.size()));
    std::map<std::string, int64_t> bestKept;
    // Cuts off "name of ", eight characters, to get back the player key used in bestSent.
    for (const auto& row : _store->Top("2026-12-25", 100)) bestKept[row.name.substr(8)] = row.score;
    EXPECT_EQ(bestKept, bestSent);
    // Some of these runs were beaten later by a better one. They must stay readable by id all the
    // same.
    for (const int64_t id : storedIds) EXPECT_TRUE(_store->Run(id).has_value()) << id;
}

TEST_P(RunStoreTest, MigrationsRunOnceAndANewerSchemaIsRefused) {
    EXPECT_EQ(Migrations::Version(*_database), Migrations::Latest());
    _store->Record(Run("player-a", 10));
    // Opens a second store on a database that SetUp's store has already brought to the latest
    // version.
    RunStore again(*_database);  // a second start migrates nothing and keeps the runs
    EXPECT_EQ(again.Players("2026-12-25"), 1);
    {
        // The block gives the session back before the next store is opened on the same database.
        auto session = _database->Acquire();
        session->RunScript("INSERT INTO schema_migrations (version, applied_at) VALUES (" +
                           std::to_string(Migrations::Latest() + 1) + ", 0)");
    }
    // The recorded version is now one above the latest this build knows, so opening a store must
    // throw instead of working on an unknown schema.
    EXPECT_THROW(RunStore newer(*_database), SqlError);
}

// The last argument names each case after its engine, so a failing test shows which one it ran on.
INSTANTIATE_TEST_SUITE_P(Engines, RunStoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace upshot::server
