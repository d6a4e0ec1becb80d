#pragma once
// Databases for the server's tests: a fresh SQLite file or a fresh database in the throwaway
// PostgreSQL cluster the tests start once (tests/server/pg_cluster.sh). A cluster that cannot
// start fails the PostgreSQL tests with its one line.

#include <memory>
#include <string>

#include "server/SqlDatabase.h"
#include "support/TempDir.h"

namespace upshot::test {

/// The URL of the shared test cluster, started on first use; throws with one line when it
/// cannot start. UPSHOT_TEST_PG_URL names an existing cluster instead.
const std::string& TestPostgresUrl();

/// A URL of a database of its own in the test cluster.
std::string FreshPostgresDatabase();

/// A new empty database of `engine` ("sqlite" or "postgresql"); SQLite's file lives in `dir`.
std::unique_ptr<server::SqlDatabase> OpenTestDatabase(const std::string& engine, const TempDir& dir,
                                                      int sessions = 4);

}  // namespace upshot::test
