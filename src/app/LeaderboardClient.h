#pragma once
/// The desktop game's side of the daily leaderboard (`upshot --server URL`): a finished daily
/// game's replay is kept in the save folder's `leaderboard/pending/` and sent to the server's
/// POST /api/v1/runs; what the server cannot take now (no network, no server, busy) waits there
/// and goes out on the next try. The player is an anonymous id made once and kept beside it.
/// Native builds only (the page has its own, web/leaderboard.js).

#include <string>
#include <vector>

namespace upshot {

class LeaderboardClient {
public:
    /// `serverUrl`: "http://host[:port]" or "https://..." with no path; `folder`: where the
    /// pending runs and the player id live; `name`: the name shown on the board.
    LeaderboardClient(std::string serverUrl, std::string folder, std::string name);

    /// Whether `url` is one LeaderboardClient takes; `problem` says why not.
    static bool IsServerUrl(const std::string& url, std::string& problem);

    /// Keeps `replay` (a daily game's file, byte for byte) to be sent; the same bytes twice are
    /// one pending run. Throws std::runtime_error when it cannot be written.
    void Queue(const std::string& replay);
    /// Sends every pending run; returns one line for the player per run: its rank, why it was
    /// refused (then it is dropped: sending it again would not help), or that it waits.
    std::vector<std::string> Flush();
    /// Runs waiting to be sent.
    int Pending() const;

    /// The anonymous player id (made and kept on first use).
    std::string PlayerId();

private:
    std::string _serverUrl;
    std::string _folder;
    std::string _name;
};

}  // namespace upshot
