/*
 * Serves one accepted connection from its first request to its close, with the library parsing and
 * answering over a DeadlineStream. process_and_close_socket sets the stream's deadline twice for a
 * request, first for the headers and then for the body. A missed deadline makes the read fail and
 * raises a thread-local flag, which RequestTimedOut shows to the handlers running on that same
 * thread.
 */
#include "server/GuardedHttpServer.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace upshot::server {

namespace {

using Clock = std::chrono::steady_clock;

// A connection stays on one thread while it is served, so the flag needs no lock and concerns only
// that connection.
thread_local bool t_timedOut = false;

// Joins the library's two parts for poll: 5 s and 250000 µs give 5250.
int Milliseconds(time_t seconds, time_t microseconds) {
    return int(seconds * 1000 + microseconds / 1000);
}

/// Waits up to `ms` for `events` on `fd`; true when they came.
bool WaitFor(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, std::max(0, ms));
        if (n < 0 && errno == EINTR) continue;
        // Also true when poll reports only an error or a hang-up; the recv or send that follows
        // then returns the failure.
        return n > 0;
    }
}

/// A connection's socket as the library's Stream, with reads buffered (the library reads a
/// request line a byte at a time) and bounded by the request's deadline as well as by the
/// single-read timeout.
class DeadlineStream final : public httplib::Stream {
public:
    DeadlineStream(int fd, int readMs, int writeMs) : _fd(fd), _readMs(readMs), _writeMs(writeMs) {}

    void SetDeadline(Clock::time_point deadline) { _deadline = deadline; }

    // Buffered bytes count first, because poll sees only what is still in the kernel.
    bool is_readable() const override { return _offset < _filled || WaitFor(_fd, POLLIN, Wait()); }
    bool is_writable() const override { return WaitFor(_fd, POLLOUT, _writeMs); }

    ssize_t read(char* ptr, size_t size) override {
        // The deadline is checked only when the buffer is used up; bytes already received are
        // handed out even after it.
        if (_offset >= _filled) {
            if (Clock::now() >= _deadline) {
                t_timedOut = true;
                return -1;
            }
            // With a 5000 ms read timeout and 1200 ms left, this is 1200 and running out means a
            // missed deadline. With 8000 ms left it is 5000, and running out is an ordinary read
            // timeout that leaves the flag alone.
            const int wait = Wait();
            if (!WaitFor(_fd, POLLIN, wait)) {
                // A wait cut short by the deadline ended at it (give or take the rounding).
                if (wait < _readMs) t_timedOut = true;
                return -1;
            }
            ssize_t n;
            do {
                n = ::recv(_fd, _buffer, sizeof _buffer, 0);
            } while (n < 0 && errno == EINTR);
            // 0 means the client closed its side and a negative value is an error; both leave the
            // buffer empty.
            if (n <= 0) return n;
            _offset = 0;
            _filled = size_t(n);
        }
        // May return less than asked: with 4096 bytes filled, offset 4000 and size 200, it gives
        // 96.
        const size_t take = std::min(size, _filled - _offset);
        std::memcpy(ptr, _buffer + _offset, take);
        _offset += take;
        return ssize_t(take);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t n;
        do {
            // MSG_NOSIGNAL makes a closed connection an error return instead of a SIGPIPE, which
            // by default ends the process. A partial send returns its own count.
            n = ::send(_fd, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        Address(::getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        Address(::getsockname, ip, port);
    }
    socket_t socket() const override { return _fd; }

private:
    /// The single-read timeout, cut short by the deadline.
    int Wait() const {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(_deadline - Clock::now()).count();
        // A deadline already past gives 0, so poll returns at once. The minimum is taken in long
        // long, since the time left before the default deadline would not fit an int.
        return int(std::min<long long>(_readMs, std::max<long long>(0, left)));
    }

    template <typename Lookup>
    void Address(Lookup lookup, std::string& ip, int& port) const {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (lookup(_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
        char host[NI_MAXHOST];
        char service[NI_MAXSERV];
        // The numeric flags avoid a name lookup that could block. On failure `ip` and `port` keep
        // the caller's values.
        if (::getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, service,
                          sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
            return;
        ip = host;
        port = std::atoi(service);
    }

    int _fd;
    int _readMs;
    int _writeMs;
    Clock::time_point _deadline = Clock::time_point::max();
    char _buffer[4096];
    // The unread bytes lie from `_offset` up to `_filled`; the two being equal means empty.
    size_t _offset = 0;
    size_t _filled = 0;
};

}  // namespace

GuardedHttpServer::GuardedHttpServer(std::chrono::milliseconds headerTimeout,
                                     std::chrono::milliseconds bodyTimeout)
    : _headerTimeout(headerTimeout), _bodyTimeout(bodyTimeout) {}

bool GuardedHttpServer::RequestTimedOut() {
    return t_timedOut;
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock) {
    DeadlineStream stream(sock, Milliseconds(read_timeout_sec_, read_timeout_usec_),
                          Milliseconds(write_timeout_sec_, write_timeout_usec_));
    bool ok = false;
    const int idleMs = int(keep_alive_timeout_sec_ * 1000);
    for (size_t left = keep_alive_max_count_; left > 0; --left) {
        // An idle kept-alive connection waits for its next request in short steps, so a server
        // that stops is not held up by it.
        bool ready = false;
        // A stopping server invalidates `svr_sock_`, which ends the wait within about 100 ms. A
        // keep-alive of 2 s makes at most 20 steps.
        for (int waited = 0; waited < idleMs && svr_sock_ != INVALID_SOCKET; waited += 100) {
            if ((ready = WaitFor(sock, POLLIN, std::min(100, idleMs - waited)))) break;
        }
        if (!ready || svr_sock_ == INVALID_SOCKET) break;
        t_timedOut = false;
        stream.SetDeadline(Clock::now() + _headerTimeout);
        bool closed = false;
        // The library calls the lambda once the headers are parsed and before the body is read,
        // which is where the body's time starts. `left == 1` tells it to close after the last
        // permitted request.
        ok = process_request(stream, left == 1, closed, [&](httplib::Request&) {
            stream.SetDeadline(Clock::now() + _bodyTimeout);
        });
        if (!ok || closed || t_timedOut) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    // The pool thread goes on to other connections, which must not inherit the flag.
    t_timedOut = false;
    return ok;
}

}  // namespace upshot::server
