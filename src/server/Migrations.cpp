#include "server/Migrations.h"

#include <chrono>
#include <string>
#include <vector>

namespace upshot::server {

namespace {
struct Step {
    int version;
    const char* sqlite;
    const char* postgresql;
};

// Append new steps at the end; never edit a step that has shipped.
const std::vector<Step>& Steps() {
    static const std::vector<Step> steps{
        {1,
         // Every accepted run, with its replay; `best` points at each player's best run of a day.
         // A run is kept once per day and replay: the same game sent again is the same run.
         R"sql(
CREATE TABLE runs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    day TEXT NOT NULL,
    player TEXT NOT NULL,
    name TEXT NOT NULL,
    score BIGINT NOT NULL,
    turns INTEGER NOT NULL,
    seed BIGINT NOT NULL,
    replay BLOB NOT NULL,
    replay_hash TEXT NOT NULL,
    submitted_at BIGINT NOT NULL
);
CREATE UNIQUE INDEX runs_day_replay ON runs (day, replay_hash);
CREATE TABLE best (
    day TEXT NOT NULL,
    player TEXT NOT NULL,
    run_id BIGINT NOT NULL REFERENCES runs (id),
    score BIGINT NOT NULL,
    PRIMARY KEY (day, player)
);
CREATE INDEX best_day_score ON best (day, score DESC, run_id);
)sql",
         R"sql(
CREATE TABLE runs (
    id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    day TEXT NOT NULL,
    player TEXT NOT NULL,
    name TEXT NOT NULL,
    score BIGINT NOT NULL,
    turns INTEGER NOT NULL,
    seed BIGINT NOT NULL,
    replay BYTEA NOT NULL,
    replay_hash TEXT NOT NULL,
    submitted_at BIGINT NOT NULL
);
CREATE UNIQUE INDEX runs_day_replay ON runs (day, replay_hash);
CREATE TABLE best (
    day TEXT NOT NULL,
    player TEXT NOT NULL,
    run_id BIGINT NOT NULL REFERENCES runs (id),
    score BIGINT NOT NULL,
    PRIMARY KEY (day, player)
);
CREATE INDEX best_day_score ON best (day, score DESC, run_id);
)sql"},
    };
    return steps;
}

const SqlStatement kVersion{"migrations_version",
                            "SELECT COALESCE(MAX(version), 0) FROM schema_migrations"};
const SqlStatement kRecord{"migrations_record",
                           "INSERT INTO schema_migrations (version, applied_at) VALUES ($1, $2)"};

void CreateLedger(SqlSession& session) {
    session.RunScript(
        "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
        "applied_at BIGINT NOT NULL)");
}

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
}  // namespace

int Migrations::Latest() {
    return Steps().back().version;
}

int Migrations::Version(SqlDatabase& database) {
    auto session = database.Acquire();
    CreateLedger(*session);
    return static_cast<int>(std::get<int64_t>(session->Run(kVersion, {}).at(0).at(0)));
}

void Migrations::Apply(SqlDatabase& database) {
    const bool postgres = std::string(database.Engine()) == "postgresql";
    auto session = database.Acquire();
    // Two processes creating the ledger at once: one of them may lose the race on the catalogue.
    for (int attempt = 0;; ++attempt) {
        try {
            CreateLedger(*session);
            break;
        } catch (const SqlError&) {
            if (attempt == 3) throw;
        }
    }
    for (const Step& step : Steps()) {
        session->Begin();
        try {
            // PostgreSQL: one process at a time past this point until it commits; SQLite's
            // BEGIN IMMEDIATE already holds the only write lock.
            if (postgres) session->RunScript("LOCK TABLE schema_migrations IN EXCLUSIVE MODE");
            const int64_t at = std::get<int64_t>(session->Run(kVersion, {}).at(0).at(0));
            if (at > Latest()) {
                throw SqlError(SqlError::Kind::Other,
                               "the database's schema (version " + std::to_string(at) +
                                   ") is newer than this server's (" + std::to_string(Latest()) +
                                   "): update the server");
            }
            if (at < step.version) {
                session->RunScript(postgres ? step.postgresql : step.sqlite);
                session->Run(kRecord, {int64_t{step.version}, Now()});
            }
            session->Commit();
        } catch (...) {
            session->Rollback();
            throw;
        }
    }
}

}  // namespace upshot::server
