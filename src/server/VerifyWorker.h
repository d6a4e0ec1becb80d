#pragma once
/// The other end of a verification worker: a process of its own that reads replays from a pipe,
/// plays each through a verifier and writes the verdict back. A replay that crashes it, loops or
/// eats memory takes only this process down; the server starts another.
///
/// Messages both ways are a 4-byte little-endian length and that many bytes: the replay file
/// in, the verdict's JSON out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "server/ReplayVerifier.h"

namespace upshot::server {

class VerifyWorker {
public:
    /// The largest message either side accepts, in bytes.
    static constexpr uint32_t kMaxMessageBytes = 1 << 20;

    /// Limits this process before it reads anything: at most `memoryBytes` of address space (0:
    /// none; builds with AddressSanitizer keep none, its shadow memory would not fit), no core
    /// files, ended with its parent, and no descriptor of the parent's beyond the pipes.
    static void LimitProcess(size_t memoryBytes);

    /// Answers replays from `in` on `out` until `in` closes; returns the process's exit code.
    static int Serve(IReplayVerifier& verifier, int in, int out);

    /// Writes one message; false when the descriptor failed or closed.
    static bool WriteMessage(int fd, const std::string& bytes);
    /// Reads one message; nothing at the end of the stream or on a malformed length.
    static std::optional<std::string> ReadMessage(int fd);
};

}  // namespace upshot::server
