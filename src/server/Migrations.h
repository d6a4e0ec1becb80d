#pragma once
/// The database's schema as numbered steps. Each engine has its own text of a step (types
/// differ a little), never its own tables: the queries of the run store run on both unchanged.
/// A database records the steps it has had in `schema_migrations`; starting a server applies the
/// missing ones in order, each in its own transaction, so two processes starting at once on one
/// database apply each step once.

#include "server/SqlDatabase.h"

namespace upshot::server {

class Migrations {
public:
    /// The newest schema version this program knows.
    static int Latest();
    /// Brings `database` to the newest version. Refuses (SqlError) a database whose version is
    /// newer than this program's: an older server must not write into a newer schema.
    static void Apply(SqlDatabase& database);
    /// The version `database` is at (0 for an empty one).
    static int Version(SqlDatabase& database);
};

}  // namespace upshot::server
