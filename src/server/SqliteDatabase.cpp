/*
 * Runs the store's statements on SQLite connections that a bounded pool lends out one caller at a
 * time. Each session sets up its own connection, keeps the statements it has prepared by name, and
 * turns SqlValue parameters into bindings and result columns back into SqlValue rows. Failures of
 * SQLite calls that are checked become an SqlError whose kind tells the caller whether to redo the
 * transaction. Sessions are made when the pool first needs them, except one that is opened at
 * construction.
 */
#include "server/SqliteDatabase.h"

#include <sqlite3.h>

#include <map>

namespace upshot::server {

namespace {
// Builds the error from a result code, whose low byte is the primary code and whose higher bits
// give the detail. SQLITE_BUSY_SNAPSHOT, 517, has the low byte 5, which is SQLITE_BUSY, so it
// counts as Retry. A unique violation needs the full code, because the primary one is shared by
// all constraint failures. Call it before anything else touches the connection, since
// sqlite3_errmsg describes the latest call.
SqlError ErrorOf(sqlite3* db, int code, const std::string& doing) {
    const int primary = code & 0xFF;
    SqlError::Kind kind = SqlError::Kind::Other;
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) {
        kind = SqlError::Kind::UniqueViolation;
    } else if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
        kind = SqlError::Kind::Retry;
    }
    return SqlError(kind,
                    "sqlite: " + doing + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
}

// One connection and its prepared statements. It is opened with NOMUTEX, so SQLite does no locking
// of its own for it, and two threads must not use it at once; the lease of a session to one caller
// keeps that rule.
class SqliteSession final : public SqlSession {
public:
    explicit SqliteSession(const std::string& path) {
        const int code = sqlite3_open_v2(
            path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
            nullptr);
        if (code != SQLITE_OK) {
            // The message is taken first because it lives in the handle. SQLite usually hands out
            // a handle even when opening fails, and the destructor does not run for a constructor
            // that throws, so it is closed here.
            const SqlError error = ErrorOf(_db, code, "open " + path);
            sqlite3_close(_db);
            throw error;
        }
        sqlite3_extended_result_codes(_db, 1);
        // Another connection (or another process) holding the write lock is waited for, up
        // to this long, instead of failing at once.
        sqlite3_busy_timeout(_db, 10000);
        // WAL: readers never wait for the writer. synchronous=FULL: a commit has reached the disk
        // when it returns, so an accepted run survives a power cut, not only a killed process.
        RunScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
    }
    ~SqliteSession() override {
        // Statements go first: sqlite3_close refuses to close a connection that still has
        // unfinalized ones.
        for (auto& [name, statement] : _statements) sqlite3_finalize(statement);
        sqlite3_close(_db);
    }

    void Begin() override { RunScript("BEGIN IMMEDIATE"); }
    void Commit() override { RunScript("COMMIT"); }
    void Rollback() override {
        // Autocommit is off only inside a transaction. SQLite ends the transaction itself after
        // some errors, and a ROLLBACK would then fail, so it is skipped. The result is ignored, so
        // this never throws.
        if (!sqlite3_get_autocommit(_db)) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    std::vector<SqlRow> Run(const SqlStatement& statement,
                            const std::vector<SqlValue>& params) override {
        sqlite3_stmt* prepared = Prepared(statement);
        sqlite3_reset(prepared);
        // A reset keeps the old bindings, so they are cleared separately.
        sqlite3_clear_bindings(prepared);
        // SQLite treats $1 as a name and numbers names by first use, so a repeated $1 counts once:
        // "a = $1 OR b = $1 OR c = $2" takes two parameters. A text that used $2 before $1 would
        // get its values swapped.
        if (sqlite3_bind_parameter_count(prepared) != static_cast<int>(params.size())) {
            throw SqlError(SqlError::Kind::Other,
                           std::string("sqlite: wrong parameter count for ") + statement.name);
        }
        for (size_t i = 0; i < params.size(); ++i)
            Bind(prepared, static_cast<int>(i) + 1, params[i]);
        std::vector<SqlRow> rows;
        for (;;) {
            const int code = sqlite3_step(prepared);
            if (code == SQLITE_DONE) break;
            if (code != SQLITE_ROW) {
                // Copied before the reset, which may change the connection's error state.
                const SqlError error = ErrorOf(_db, sqlite3_extended_errcode(_db), statement.name);
                sqlite3_reset(prepared);
                throw error;
            }
            SqlRow row;
            const int columns = sqlite3_column_count(prepared);
            for (int c = 0; c < columns; ++c) row.push_back(Column(prepared, c));
            rows.push_back(std::move(row));
        }
        sqlite3_reset(prepared);
        return rows;
    }

    // Runs the statements in order and stops at the first failure; outside a transaction the
    // earlier ones stay in effect. Begin and Commit come through here too, so a busy database
    // reaches their caller as Retry.
    void RunScript(const std::string& sql) override {
        char* message = nullptr;
        const int code = sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, &message);
        if (code != SQLITE_OK) {
            sqlite3_free(message);
            throw ErrorOf(_db, sqlite3_extended_errcode(_db), "script");
        }
    }

private:
    // The cache looks at the name alone, so two statements with the same name and different texts
    // would both run the first text.
    sqlite3_stmt* Prepared(const SqlStatement& statement) {
        auto found = _statements.find(statement.name);
        if (found != _statements.end()) return found->second;
        sqlite3_stmt* prepared = nullptr;
        const int code = sqlite3_prepare_v3(_db, statement.text, -1, SQLITE_PREPARE_PERSISTENT,
                                            &prepared, nullptr);
        if (code != SQLITE_OK) throw ErrorOf(_db, code, std::string("prepare ") + statement.name);
        _statements.emplace(statement.name, prepared);
        return prepared;
    }

    static void Bind(sqlite3_stmt* prepared, int index, const SqlValue& value) {
        if (std::holds_alternative<std::nullptr_t>(value)) {
            sqlite3_bind_null(prepared, index);
        } else if (const auto* number = std::get_if<int64_t>(&value)) {
            sqlite3_bind_int64(prepared, index, *number);
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because the bindings stay on the
            // cached statement after Run returns and the caller's strings may be gone.
            sqlite3_bind_text(prepared, index, text->data(), static_cast<int>(text->size()),
                              SQLITE_TRANSIENT);
        } else {
            const auto& blob = std::get<SqlBlob>(value).bytes;
            sqlite3_bind_blob(prepared, index, blob.data(), static_cast<int>(blob.size()),
                              SQLITE_TRANSIENT);
        }
    }

    static SqlValue Column(sqlite3_stmt* prepared, int column) {
        switch (sqlite3_column_type(prepared, column)) {
            case SQLITE_INTEGER:
                return static_cast<int64_t>(sqlite3_column_int64(prepared, column));
            case SQLITE_TEXT:
                // The length is passed explicitly, so text with a NUL inside comes back whole.
                return std::string(
                    reinterpret_cast<const char*>(sqlite3_column_text(prepared, column)),
                    sqlite3_column_bytes(prepared, column));
            case SQLITE_BLOB: {
                const auto* data = static_cast<const char*>(sqlite3_column_blob(prepared, column));
                // SQLite returns a null pointer for a blob of zero length, which must become an
                // empty blob and not a null value.
                return SqlBlob{
                    std::string(data ? data : "", sqlite3_column_bytes(prepared, column))};
            }
            case SQLITE_NULL:
                return nullptr;
            default:
                // SqlValue has no floating-point alternative, so a REAL loses its fraction: 2.9
                // comes back as 2.
                return static_cast<int64_t>(sqlite3_column_double(prepared, column));
        }
    }

    sqlite3* _db = nullptr;
    std::map<std::string, sqlite3_stmt*> _statements;
};
}  // namespace

// The factory reads `_path` through `this` each time the pool opens a session. `sessions` must be
// at least 1, or the Take below would wait forever.
SqliteDatabase::SqliteDatabase(std::string path, int sessions)
    : _path(std::move(path)),
      _pool(sessions, [this] { return std::make_unique<SqliteSession>(_path); }) {
    // Open one session now, so a path that cannot be opened fails at start, not at a request.
    Release(_pool.Take());
}

}  // namespace upshot::server
