/*
 * Chooses the engine by the start of the location: either PostgreSQL URL scheme selects that
 * engine, anything else goes to SQLite.
 */
#include "server/PostgresDatabase.h"
#include "server/SqliteDatabase.h"

namespace upshot::server {

std::unique_ptr<SqlDatabase> OpenSqlDatabase(const std::string& location, int sessions) {
    if (location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0) {
        return std::make_unique<PostgresDatabase>(location, sessions);
    }
    return std::make_unique<SqliteDatabase>(location, sessions);
}

}  // namespace upshot::server
