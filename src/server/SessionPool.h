#pragma once
/// The bounded pool of sessions both engines hand out: at most `capacity` sessions exist; a
/// caller waits for a free one.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "server/SqlDatabase.h"

namespace upshot::server {

class SessionPool {
public:
    using Factory = std::function<std::unique_ptr<SqlSession>()>;
    SessionPool(int capacity, Factory factory)
        : _capacity(capacity), _factory(std::move(factory)) {}

    /// A free session, a new one while fewer than the capacity exist, else waits for one.
    std::unique_ptr<SqlSession> Take() {
        std::unique_lock lock(_mutex);
        _changed.wait(lock, [&] { return !_free.empty() || _open < _capacity; });
        if (!_free.empty()) {
            auto session = std::move(_free.back());
            _free.pop_back();
            return session;
        }
        ++_open;
        lock.unlock();
        try {
            return _factory();
        } catch (...) {
            lock.lock();
            --_open;
            _changed.notify_one();
            throw;
        }
    }

    /// Gives a session back; a null session (discarded) frees its place.
    void Give(std::unique_ptr<SqlSession> session) {
        std::lock_guard lock(_mutex);
        if (session) {
            _free.push_back(std::move(session));
        } else {
            --_open;
        }
        _changed.notify_one();
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<std::unique_ptr<SqlSession>> _free;
    int _open = 0;
    int _capacity;
    Factory _factory;
};

}  // namespace upshot::server
