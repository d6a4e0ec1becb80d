/*
 * Runs the worker's side of the pipe protocol: limits the process, then reads a replay, verifies
 * it and writes the verdict, one at a time, until the input ends. LimitProcess belongs before
 * Serve, so that the limits hold for the first replay. ReadMessage and WriteMessage frame the
 * bytes, and rest on ReadAll and WriteAll to carry on after partial transfers and interrupted
 * calls.
 */
#include "server/VerifyWorker.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

namespace upshot::server {

namespace {
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Zero from read is the end of the stream. It fails even after some bytes have arrived, so a
// message cut short is never taken for a whole one.
bool ReadAll(int fd, char* data, size_t size) {
    while (size > 0) {
        const ssize_t got = read(fd, data, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        data += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines the macro, Clang answers through __has_feature. That test is nested because a
// compiler without __has_feature could not parse the call.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
}  // namespace

void VerifyWorker::LimitProcess(size_t memoryBytes) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before the line above: then this worker has nothing to serve.
    if (getppid() == 1) _exit(0);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // Past this limit allocations fail; a std::bad_alloc thrown in the verifier is caught in Serve
    // and becomes an Unplayable verdict.
    if (memoryBytes > 0 && !kSanitized) {
        const rlimit memory{memoryBytes, memoryBytes};
        setrlimit(RLIMIT_AS, &memory);
    }
    // The listening socket and the database's files stay the server's alone.
    close_range(3, ~0U, 0);
}

bool VerifyWorker::WriteMessage(int fd, const std::string& bytes) {
    const auto size = static_cast<uint32_t>(bytes.size());
    // Lowest byte first, whatever the machine's own order: 65536 bytes is sent as 0, 0, 1, 0.
    const char header[4] = {static_cast<char>(size & 0xFF), static_cast<char>((size >> 8) & 0xFF),
                            static_cast<char>((size >> 16) & 0xFF),
                            static_cast<char>((size >> 24) & 0xFF)};
    return WriteAll(fd, header, 4) && WriteAll(fd, bytes.data(), bytes.size());
}

std::optional<std::string> VerifyWorker::ReadMessage(int fd) {
    unsigned char header[4];
    if (!ReadAll(fd, reinterpret_cast<char*>(header), 4)) return std::nullopt;
    // The top byte is widened to unsigned before its shift, as 128 or more shifted by 24 does not
    // fit a signed int.
    const uint32_t size =
        header[0] | (header[1] << 8) | (header[2] << 16) | (static_cast<uint32_t>(header[3]) << 24);
    // Checked before the string is made, so a garbled length cannot ask for up to 4 GiB.
    if (size > kMaxMessageBytes) return std::nullopt;
    std::string bytes(size, '\0');
    if (!ReadAll(fd, bytes.data(), size)) return std::nullopt;
    return bytes;
}

int VerifyWorker::Serve(IReplayVerifier& verifier, int in, int out) {
    for (;;) {
        const auto replay = ReadMessage(in);
        // A closed pipe, a read error and an oversized length all end the loop here with exit code
        // 0.
        if (!replay) return 0;
        ReplayVerdict verdict;
        try {
            verdict = verifier.Verify(*replay);
        } catch (const std::exception&) {
            // The exception costs only this replay: the loop goes on, and the other side still
            // gets one answer per request.
            verdict =
                ReplayVerdict::Refused(ReplayFault::Unplayable, "the replay could not be played");
        }
        if (!WriteMessage(out, verdict.ToJson())) return 1;
    }
}

}  // namespace upshot::server
