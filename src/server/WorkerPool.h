#pragma once
/// A bounded pool of verification worker processes. A request takes an idle worker, sends it the
/// replay, and waits at most the time limit for the verdict; a worker that dies, hangs or answers
/// nonsense is killed and started again, and the replay is refused as unplayable. At most
/// `queueLimit` requests wait for a worker; more are turned away at once, so a flood costs
/// neither memory nor threads.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/ReplayVerdict.h"

namespace upshot::server {

struct WorkerPoolDef {
    /// The worker's program and arguments (the server's own binary with --verify-worker).
    std::vector<std::string> command;
    int workers = 2;
    int queueLimit = 8;
    /// Most processor time one replay may take, from sending it to its verdict (a worker that
    /// only waits for a processor on a busy machine is given longer).
    std::chrono::milliseconds timeLimit{10000};
    /// Most real time one replay may take all the same (at least timeLimit): a worker that
    /// hangs without computing is stopped at it.
    std::chrono::milliseconds wallLimit{60000};
};

class WorkerPool {
public:
    /// Starts every worker; throws std::runtime_error when the first cannot be started.
    explicit WorkerPool(WorkerPoolDef def);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /// The verdict on `replay`, or nothing when every worker is busy and the queue is full.
    std::optional<ReplayVerdict> Verify(std::string_view replay);

    struct Stats {
        int idle = 0;      ///< workers waiting for a replay
        int waiting = 0;   ///< requests waiting for a worker
        int restarts = 0;  ///< workers started again after a crash, a hang or a bad answer
    };
    Stats Snapshot() const;

private:
    struct Worker {
        pid_t pid = -1;
        int toWorker = -1;
        int fromWorker = -1;
    };
    bool Spawn(Worker& worker);
    void Stop(Worker& worker);
    std::optional<std::string> Exchange(Worker& worker, std::string_view replay);

    WorkerPoolDef _def;
    mutable std::mutex _mutex;
    std::condition_variable _freed;
    std::vector<Worker> _workers;
    std::vector<size_t> _idle;
    int _waiting = 0;
    int _restarts = 0;
};

}  // namespace upshot::server
