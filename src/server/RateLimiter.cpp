/*
 * Refills a bucket when its address is seen again, from the time passed, so no timer is needed;
 * one mutex covers the whole map.
 */
#include "server/RateLimiter.h"

#include <algorithm>

namespace upshot::server {

bool RateLimiter::Allow(const std::string& address, Clock::time_point now) {
    if (_perMinute <= 0) return true;
    std::lock_guard lock(_mutex);
    const auto refill = [&](Bucket& bucket) {
        const double minutes = std::chrono::duration<double>(now - bucket.at).count() / 60.0;
        // At 30 a minute, ten seconds add 5 tokens, never beyond the burst.
        bucket.tokens = std::min(_burst, bucket.tokens + std::max(0.0, minutes) * _perMinute);
        bucket.at = now;
    };
    if (_buckets.size() >= kMaxAddresses) {
        for (auto it = _buckets.begin(); it != _buckets.end();) {
            refill(it->second);
            // A full bucket equals a new one, so erasing it changes no answer.
            it = it->second.tokens >= _burst ? _buckets.erase(it) : std::next(it);
        }
    }
    auto [it, added] = _buckets.try_emplace(address, Bucket{_burst, now});
    if (!added) refill(it->second);
    if (it->second.tokens < 1.0) return false;
    it->second.tokens -= 1.0;
    return true;
}

}  // namespace upshot::server
