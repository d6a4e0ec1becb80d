#pragma once
/// PostgreSQL through libpqxx: the engine several server processes share. The location is a
/// libpq URL ("postgresql://user@host:5432/upshot"); a password comes from the URL, PGPASSWORD
/// or ~/.pgpass, and is never written to the log.

#include <memory>
#include <string>

#include "server/SessionPool.h"
#include "server/SqlDatabase.h"

namespace upshot::server {

class PostgresDatabase final : public SqlDatabase {
public:
    /// Connects once to check the location; throws SqlError when it cannot.
    PostgresDatabase(std::string url, int sessions);

    const char* Engine() const override { return "postgresql"; }
    std::string Describe() const override { return WithoutPassword(_url); }
    Lease Acquire() override { return Lease(*this, _pool.Take()); }

    /// `url` with the password of its user part and any password= parameter replaced by "***".
    static std::string WithoutPassword(const std::string& url);

protected:
    void Release(std::unique_ptr<SqlSession> session) override { _pool.Give(std::move(session)); }

private:
    std::string _url;
    SessionPool _pool;
};

}  // namespace upshot::server
