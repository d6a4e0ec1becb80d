#pragma once
/// Reads what a client sends with a run before anything is played: the anonymous player id, the
/// name to show, and the replay's size. Everything refused here is refused before any work.

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "server/ApiRefusal.h"

namespace upshot::server {

struct Submission {
    std::string player;  ///< the anonymous id the page made once
    std::string name;    ///< the name shown on the board, checked printable text
    std::string replay;  ///< the replay file's bytes
};

class SubmissionReader {
public:
    /// The largest replay accepted, in bytes. A 30-turn daily game takes well under 2 KiB; a
    /// free game of a thousand turns stays under it.
    static constexpr size_t kMaxReplayBytes = 64 * 1024;
    /// Player ids: 8 to 64 characters of letters, digits, '-' and '_' (a UUID fits).
    static constexpr size_t kMinPlayerLength = 8;
    static constexpr size_t kMaxPlayerLength = 64;
    /// Names: 1 to 24 characters (code points) of printable UTF-8 text.
    static constexpr size_t kMaxNameCharacters = 24;

    /// The submission, or why it is refused (400 for a bad id, name or empty body, 413 for a
    /// body over the cap). `name` is taken as sent; surrounding spaces are trimmed.
    static std::variant<Submission, ApiRefusal> Read(std::string_view player, std::string_view name,
                                                     std::string_view body);

    /// Whether `player` is a well-formed player id.
    static bool IsPlayerId(std::string_view player);
    /// The name trimmed, or "" when it is not printable text of the allowed length.
    static std::string CheckedName(std::string_view name);
};

}  // namespace upshot::server
