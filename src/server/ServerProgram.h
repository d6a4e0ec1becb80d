#pragma once
/// The whole upshot-server program (the server, or with --verify-worker one of its workers),
/// over the rules it replays with: main() passes the game's own.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/ReplayVerifier.h"

namespace upshot::server {

struct ServerRules {
    /// The verifier a worker plays replays with, over the designer data of a folder.
    std::function<std::unique_ptr<IReplayVerifier>(const std::string& assets)> makeVerifier;
    /// The seed of a date's daily board.
    std::function<uint64_t(const std::string& date)> dailySeed;
};

/// Runs the program with its command line; returns its exit code (2 for a bad command line or a
/// server that cannot start).
int RunServerProgram(int argc, char** argv, const ServerRules& rules);

}  // namespace upshot::server
