#pragma once
/// The rules' side of the server: plays a replay file's bytes through the game and tells what it
/// found. The server never takes a score from the client; it takes this.

#include <cstdint>
#include <string>
#include <string_view>

#include "server/ReplayVerdict.h"

namespace upshot::server {

class IReplayVerifier {
public:
    virtual ~IReplayVerifier() = default;
    /// Reads and replays `bytes` (a replay file as the game stores it). Never throws for bad
    /// input: a file the game refuses is a verdict with its fault.
    virtual ReplayVerdict Verify(std::string_view bytes) = 0;
};

}  // namespace upshot::server
