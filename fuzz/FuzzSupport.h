#pragma once
/// What every fuzz harness needs: a quiet log, a private scratch folder on a fast file system
/// (removed at exit), and whole-file writes that bypass the game's atomic, flushed writes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace upshot::fuzz {

/// Stops the game's log from reaching stderr, so libFuzzer's own lines stay readable. Warnings
/// for refused input are expected by the thousand.
void MuteLog();

/// A folder of this process, made once under /dev/shm (or $TMPDIR, or /tmp) and removed with
/// everything in it when the process exits.
const std::string& ScratchDir();

/// Replaces the file at `path` with `content` (parent folders made); aborts on failure, which
/// is a fault of the harness, not of the code under test.
void WriteFile(const std::string& path, std::string_view content);

/// Deletes every entry in the folder `dir` (the folder itself stays).
void EmptyFolder(const std::string& dir);

/// The input as text.
inline std::string_view Text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// Stops the run with a message: an invariant of the code under test does not hold.
[[noreturn]] void Fail(const std::string& message);

}  // namespace upshot::fuzz
