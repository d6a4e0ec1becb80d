#pragma once
/// The little the run store needs of a SQL engine: sessions that run named, prepared statements
/// with bound parameters inside transactions. SQLite and PostgreSQL each implement it, so the
/// store's queries are written once and run unchanged on both.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace upshot::server {

/// A blob parameter or column (bytes, not text).
struct SqlBlob {
    std::string bytes;
};

/// A parameter or a column value. Integers are 64-bit; text is UTF-8.
using SqlValue = std::variant<std::nullptr_t, int64_t, std::string, SqlBlob>;
using SqlRow = std::vector<SqlValue>;

/// A statement of the store: a name the session prepares it under once, and its text with
/// parameters written $1, $2, ... in the order of their first use (both engines read that form).
struct SqlStatement {
    const char* name;
    const char* text;
};

/// A failure of the database. `kind` tells the store what it may do about it.
class SqlError : public std::runtime_error {
public:
    enum class Kind {
        UniqueViolation,  ///< a unique index refused the row (someone else wrote it first)
        Retry,  ///< busy, deadlock or serialisation failure: the transaction may be redone
        Other,
    };
    SqlError(Kind kind, const std::string& what) : std::runtime_error(what), _kind(kind) {}
    Kind kind() const { return _kind; }

private:
    Kind _kind;
};

/// One connection. Not shared between threads; the database hands them out.
class SqlSession {
public:
    virtual ~SqlSession() = default;
    /// Starts a transaction that will write (SQLite takes the write lock at once, so two
    /// writers never deadlock on an upgrade).
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    /// Ends the open transaction without its changes; harmless when none is open.
    virtual void Rollback() = 0;
    /// Runs `statement` (prepared on first use) with `params`; returns its rows.
    virtual std::vector<SqlRow> Run(const SqlStatement& statement,
                                    const std::vector<SqlValue>& params) = 0;
    /// Runs plain SQL text with no parameters (schema migrations only).
    virtual void RunScript(const std::string& sql) = 0;
};

/// A database: a bounded set of sessions handed out one caller at a time.
class SqlDatabase {
public:
    virtual ~SqlDatabase() = default;
    /// "sqlite" or "postgresql": which migration scripts apply.
    virtual const char* Engine() const = 0;
    /// Where it is, for the log, with any password left out.
    virtual std::string Describe() const = 0;

    /// A session for the caller alone, given back when the lease ends.
    class Lease {
    public:
        Lease(SqlDatabase& owner, std::unique_ptr<SqlSession> session)
            : _owner(&owner), _session(std::move(session)) {}
        Lease(Lease&& other) noexcept
            : _owner(std::exchange(other._owner, nullptr)), _session(std::move(other._session)) {}
        Lease& operator=(Lease&&) = delete;
        ~Lease() {
            if (_owner) _owner->Release(std::move(_session));
        }
        SqlSession& operator*() { return *_session; }
        SqlSession* operator->() { return _session.get(); }
        /// Drops the session instead of giving it back (after it failed in a way that may have
        /// left it unusable).
        void Discard() { _session.reset(); }

    private:
        SqlDatabase* _owner;
        std::unique_ptr<SqlSession> _session;
    };
    virtual Lease Acquire() = 0;

protected:
    virtual void Release(std::unique_ptr<SqlSession> session) = 0;
};

/// Opens the database a `--db` value names: "postgresql://..." (or "postgres://...") for
/// PostgreSQL, otherwise a SQLite file path. Throws SqlError when it cannot be opened.
std::unique_ptr<SqlDatabase> OpenSqlDatabase(const std::string& location, int sessions);

}  // namespace upshot::server
