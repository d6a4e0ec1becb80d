#pragma once
/// The command line of upshot-server (docs/server.md lists every option).

#include <optional>
#include <string>
#include <vector>

namespace upshot::server {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080;  ///< 0 picks a free port (printed at start)
    std::string webRoot = "build-web";
    /// Where the SQLite file lives when no --db is given: `dataDir`/leaderboard.sqlite.
    std::string dataDir;
    /// A SQLite file path or a postgresql:// URL; "" means the SQLite file in the data folder.
    /// Read from UPSHOT_DB when not given, so a URL with a password need not be on a command line.
    std::string db;
    std::string assets;         ///< the designer data the workers replay with ("" finds it)
    int workers = 0;            ///< verification worker processes; 0: one per core but one
    int queue = 0;              ///< submissions waiting for a worker at most; 0: 4 per worker
    double replaySeconds = 10;  ///< most time one replay may take
    int workerMemoryMb = 512;   ///< address space of one worker
    double bodySeconds = 10;    ///< most time a request body may take to arrive
    double headerSeconds = 10;  ///< most time a request's line and headers may take to arrive
    int httpThreads = 64;
    double ratePerMinute = 30;  ///< submissions an address may send a minute (0: no limit)
    double rateBurst = 10;
    int dbSessions = 8;
    bool verifyWorker = false;  ///< run as a verification worker on stdin/stdout
    bool help = false;

    /// Parses `args` (without the program name); an error names the option.
    static std::optional<ServerOptions> Parse(const std::vector<std::string>& args,
                                              std::string& error);
    /// The usage text.
    static const char* Usage();
};

}  // namespace upshot::server
