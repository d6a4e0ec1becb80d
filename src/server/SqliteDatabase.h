#pragma once
/// The embedded engine: one SQLite file in write-ahead-log mode, several connections (readers go
/// on while one writer commits), every commit synced to disk before it returns.

#include <memory>
#include <string>

#include "server/SessionPool.h"
#include "server/SqlDatabase.h"

namespace upshot::server {

class SqliteDatabase final : public SqlDatabase {
public:
    /// Opens (creating it) the database file at `path`; throws SqlError when it cannot.
    SqliteDatabase(std::string path, int sessions);

    const char* Engine() const override { return "sqlite"; }
    std::string Describe() const override { return "sqlite:" + _path; }
    Lease Acquire() override { return Lease(*this, _pool.Take()); }

protected:
    void Release(std::unique_ptr<SqlSession> session) override { _pool.Give(std::move(session)); }

private:
    std::string _path;
    SessionPool _pool;
};

}  // namespace upshot::server
