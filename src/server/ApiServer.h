#pragma once
/// The one address of the game and its leaderboard: the page's files from the web folder and the
/// leaderboard's API under /api/v1/, over cpp-httplib. Every refusal is a specific status with a
/// JSON body {"error": code, "message": line}; a fault of the server is a 500 that names nothing
/// of its inside (the detail goes to the server's log).

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "server/LeaderboardService.h"
#include "server/RateLimiter.h"
#include "server/StaticFiles.h"

namespace httplib {
class Server;
}

namespace upshot::server {

struct ApiServerDef {
    std::filesystem::path webRoot;
    /// Most time a request's line and headers may take to arrive, from the wait for its first
    /// byte on (a client that trickles them in loses the connection at this deadline).
    std::chrono::milliseconds headerTimeout{10000};
    /// Most time a request's body may take to arrive, from its first byte on.
    std::chrono::milliseconds bodyTimeout{10000};
    /// Most time one read or write on a connection may wait.
    std::chrono::milliseconds socketTimeout{5000};
    /// Threads serving connections (a slow client holds one, never a verification worker).
    int httpThreads = 64;
    /// Submissions one address may send a minute, and at once; 0 turns the limit off.
    double submissionsPerMinute = 30;
    double submissionBurst = 10;
};

class ApiServer {
public:
    ApiServer(ApiServerDef def, LeaderboardService& service);
    ~ApiServer();

    /// Binds `host`:`port` (0 picks a free port); returns the port, or -1 when it cannot bind.
    int Bind(const std::string& host, int port);
    /// Serves until Stop(); returns false when serving failed.
    bool Listen();
    /// Ends Listen (from any thread, before or while it serves).
    void Stop();

private:
    void Routes();
    ApiServerDef _def;
    LeaderboardService& _service;
    StaticFiles _files;
    RateLimiter _limiter;
    std::unique_ptr<httplib::Server> _http;
    std::atomic<bool> _listening{false};
    std::atomic<bool> _stopping{false};
};

}  // namespace upshot::server
