#pragma once
/// cpp-httplib's server with a deadline on each request's arrival: its request line and headers
/// must arrive within `headerTimeout` of its first byte being awaited, and its body within
/// `bodyTimeout` after the headers. The library itself bounds only each single read, so a client
/// that sends a byte every few seconds (a "slowloris") would hold a connection thread for as long
/// as it likes; here it loses the connection at its deadline (answered 408 when it can still
/// hear it). The HTTP itself is the library's: this class only owns the connection's socket
/// reads and writes and its keep-alive loop.

#include <httplib.h>

#include <chrono>

namespace upshot::server {

class GuardedHttpServer final : public httplib::Server {
public:
    /// `headerTimeout`: most time from the wait for a request's first byte to the end of its
    /// headers; `bodyTimeout`: most time from there to the end of its body. Each single read or
    /// write still waits at most the read and write timeouts set on the server.
    GuardedHttpServer(std::chrono::milliseconds headerTimeout,
                      std::chrono::milliseconds bodyTimeout);

    /// True on the thread of a connection whose request missed its deadline, until the next
    /// request on it: the answer then says 408, not 400.
    static bool RequestTimedOut();

private:
    bool process_and_close_socket(socket_t sock) override;

    std::chrono::milliseconds _headerTimeout;
    std::chrono::milliseconds _bodyTimeout;
};

}  // namespace upshot::server
