#pragma once
/// The game's own rules as the server uses them: the verifier that replays a file with the
/// designer data, and the seed of a date's daily board.

#include <cstdint>
#include <memory>
#include <string>

#include "server/ReplayVerifier.h"

namespace upshot::server {

/// A verifier over the designer data in `assetsFolder`; throws std::runtime_error with one line
/// when the data cannot be loaded.
std::unique_ptr<IReplayVerifier> MakeGameReplayVerifier(const std::string& assetsFolder);

/// The seed of the daily board of `date` ("YYYY-MM-DD").
uint64_t GameDailySeed(const std::string& date);

}  // namespace upshot::server
