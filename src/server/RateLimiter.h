#pragma once
/// How many submissions one address may send: a bucket per address that holds `burst` tokens
/// and refills `perMinute` tokens a minute. Thread-safe; the clock is the caller's.

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace upshot::server {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    /// `perMinute` 0 lets everything through.
    RateLimiter(double perMinute, double burst) : _perMinute(perMinute), _burst(burst) {}

    /// Takes a token of `address`'s bucket; false when it is empty.
    bool Allow(const std::string& address, Clock::time_point now);

private:
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };
    /// Most addresses remembered; past it, full buckets (addresses quiet for a while) are dropped.
    static constexpr size_t kMaxAddresses = 100000;
    double _perMinute;
    double _burst;
    std::mutex _mutex;
    std::unordered_map<std::string, Bucket> _buckets;
};

}  // namespace upshot::server
