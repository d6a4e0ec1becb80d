#pragma once
/// What playing a submitted replay through the game's rules found: the game it was (mode, date,
/// seed), the score and turns the rules gave, or why the replay could not be played.

#include <cstdint>
#include <optional>
#include <string>

namespace upshot::server {

/// Why a replay was not taken, from the reader's and the rules' point of view. The server maps
/// each to one answer the client can act on.
enum class ReplayFault {
    None,
    Malformed,       ///< not a replay file: truncated, corrupt, unreadable
    OtherVersion,    ///< another format version, game version or designer data: update the game
    RefusedDrawing,  ///< a drawing the rules refuse, or a game that does not play out as recorded
    ResultMismatch,  ///< the result written in the file differs from the replayed one
    WrongSeed,       ///< a daily game whose seed is not its date's
    Unplayable,      ///< playing it crashed, ran too long or took too much memory
};

/// The stable name of a fault in worker messages and logs ("malformed", "other-version", ...).
const char* ReplayFaultName(ReplayFault fault);
/// The fault of a name, or nothing for an unknown name.
std::optional<ReplayFault> ReplayFaultFromName(const std::string& name);

struct ReplayVerdict {
    ReplayFault fault = ReplayFault::None;
    /// One line for the client when the replay was refused (never internals of the server).
    std::string detail;
    /// "daily" or "free"; the date is "YYYY-MM-DD" for a daily game, "" otherwise.
    std::string mode;
    std::string date;
    uint64_t seed = 0;
    int64_t score = 0;
    int turns = 0;

    /// One JSON object, the message a verification worker answers with.
    std::string ToJson() const;
    /// Reads ToJson's form; a message that does not parse is an Unplayable verdict.
    static ReplayVerdict FromJson(const std::string& text);

    static ReplayVerdict Refused(ReplayFault fault, std::string detail) {
        ReplayVerdict verdict;
        verdict.fault = fault;
        verdict.detail = std::move(detail);
        return verdict;
    }
};

}  // namespace upshot::server
