#pragma once
/// A request the server refuses: the HTTP status, a stable code a client can switch on, and one
/// line for a person. Nothing of the server's inside goes in it.

#include <string>

namespace upshot::server {

struct ApiRefusal {
    int status = 400;
    std::string code;     ///< e.g. "bad-player", "too-large", "update-the-game"
    std::string message;  ///< one line, for the player or the developer of a client
};

}  // namespace upshot::server
