#include "server/WorkerPool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <stdexcept>

#include "server/VerifyWorker.h"

extern char** environ;

namespace upshot::server {

namespace {
using Clock = std::chrono::steady_clock;

int MillisLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

/// Processor time `pid` has used so far; nothing when it cannot be read (the process is gone).
std::optional<std::chrono::nanoseconds> ProcessorTime(pid_t pid) {
    clockid_t clock;
    timespec used{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0) return {};
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

/// The time one replay is given: `limit` of its worker's processor time, so a worker that waits
/// for a processor on a busy machine is not taken for one that loops, and `wallLimit` of real
/// time at most, so one that hangs without computing is stopped too.
class ReplayClock {
public:
    ReplayClock(pid_t pid, std::chrono::milliseconds limit, std::chrono::milliseconds wallLimit)
        : _pid(pid),
          _limit(limit),
          _start(Clock::now()),
          _wallEnd(_start + std::max(limit, wallLimit)),
          _next(std::min(_start + limit, _wallEnd)),
          _used(ProcessorTime(pid).value_or(std::chrono::nanoseconds(0))) {}

    /// When to look again whether the time is up.
    Clock::time_point Next() const { return _next; }

    /// Called once Next() has passed: true when the replay's time is up.
    bool Up() {
        const auto now = Clock::now();
        if (now >= _wallEnd) return true;
        const auto used = ProcessorTime(_pid);
        if (!used) return true;
        const auto spent = *used - _used;
        if (spent >= _limit) return true;
        // Not yet: at the earliest, the rest of the processor time from now.
        const auto rest = std::chrono::duration_cast<Clock::duration>(_limit - spent);
        _next = std::min(now + std::max<Clock::duration>(rest, std::chrono::milliseconds(10)),
                         _wallEnd);
        return false;
    }

private:
    pid_t _pid;
    std::chrono::nanoseconds _limit;
    Clock::time_point _start;
    Clock::time_point _wallEnd;
    Clock::time_point _next;
    std::chrono::nanoseconds _used;
};

bool WaitFor(int fd, short events, ReplayClock& clock) {
    for (;;) {
        pollfd watched{fd, events, 0};
        const int ready = poll(&watched, 1, MillisLeft(clock.Next()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready != 0) return ready > 0;
        if (clock.Up()) return false;
    }
}

bool SendAll(int fd, const char* data, size_t size, ReplayClock& deadline) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written > 0) {
            data += written;
            size -= static_cast<size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            if (!WaitFor(fd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

bool ReceiveAll(int fd, char* data, size_t size, ReplayClock& deadline) {
    while (size > 0) {
        const ssize_t got = read(fd, data, size);
        if (got > 0) {
            data += got;
            size -= static_cast<size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && errno == EAGAIN) {
            if (!WaitFor(fd, POLLIN, deadline)) return false;
        } else {
            return false;  // the worker closed its end: it died
        }
    }
    return true;
}
}  // namespace

WorkerPool::WorkerPool(WorkerPoolDef def) : _def(std::move(def)) {
    // A worker that died leaves a pipe nobody reads; writing to it must fail, not end the server.
    signal(SIGPIPE, SIG_IGN);
    _workers.resize(static_cast<size_t>(std::max(1, _def.workers)));
    for (size_t i = 0; i < _workers.size(); ++i) {
        if (!Spawn(_workers[i])) {
            for (auto& worker : _workers) Stop(worker);
            throw std::runtime_error("cannot start the verification worker " + _def.command.at(0));
        }
        _idle.push_back(i);
    }
}

WorkerPool::~WorkerPool() {
    for (auto& worker : _workers) Stop(worker);
}

WorkerPool::Stats WorkerPool::Snapshot() const {
    std::lock_guard lock(_mutex);
    return {static_cast<int>(_idle.size()), _waiting, _restarts};
}

bool WorkerPool::Spawn(Worker& worker) {
    int toWorker[2];
    int fromWorker[2];
    if (pipe2(toWorker, O_CLOEXEC) != 0) return false;
    if (pipe2(fromWorker, O_CLOEXEC) != 0) {
        close(toWorker[0]);
        close(toWorker[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toWorker[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromWorker[1], 1);
    std::vector<char*> argv;
    for (auto& argument : _def.command) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toWorker[0]);
    close(fromWorker[1]);
    if (failed != 0) {
        close(toWorker[1]);
        close(fromWorker[0]);
        return false;
    }
    fcntl(toWorker[1], F_SETFL, O_NONBLOCK);
    fcntl(fromWorker[0], F_SETFL, O_NONBLOCK);
    worker = {pid, toWorker[1], fromWorker[0]};
    return true;
}

void WorkerPool::Stop(Worker& worker) {
    if (worker.pid > 0) {
        kill(worker.pid, SIGKILL);
        while (waitpid(worker.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (worker.toWorker >= 0) close(worker.toWorker);
    if (worker.fromWorker >= 0) close(worker.fromWorker);
    worker = {};
}

std::optional<std::string> WorkerPool::Exchange(Worker& worker, std::string_view replay) {
    if (worker.pid <= 0) return std::nullopt;
    ReplayClock deadline(worker.pid, _def.timeLimit, _def.wallLimit);
    const auto size = static_cast<uint32_t>(replay.size());
    const char header[4] = {static_cast<char>(size & 0xFF), static_cast<char>((size >> 8) & 0xFF),
                            static_cast<char>((size >> 16) & 0xFF),
                            static_cast<char>((size >> 24) & 0xFF)};
    if (!SendAll(worker.toWorker, header, 4, deadline) ||
        !SendAll(worker.toWorker, replay.data(), replay.size(), deadline)) {
        return std::nullopt;
    }
    unsigned char answerHeader[4];
    if (!ReceiveAll(worker.fromWorker, reinterpret_cast<char*>(answerHeader), 4, deadline)) {
        return std::nullopt;
    }
    const uint32_t answerSize = answerHeader[0] | (answerHeader[1] << 8) | (answerHeader[2] << 16) |
                                (static_cast<uint32_t>(answerHeader[3]) << 24);
    if (answerSize > VerifyWorker::kMaxMessageBytes) return std::nullopt;
    std::string answer(answerSize, '\0');
    if (!ReceiveAll(worker.fromWorker, answer.data(), answerSize, deadline)) return std::nullopt;
    return answer;
}

std::optional<ReplayVerdict> WorkerPool::Verify(std::string_view replay) {
    size_t index = 0;
    {
        std::unique_lock lock(_mutex);
        if (_idle.empty() && _waiting >= _def.queueLimit) return std::nullopt;
        ++_waiting;
        _freed.wait(lock, [&] { return !_idle.empty(); });
        --_waiting;
        index = _idle.back();
        _idle.pop_back();
    }
    Worker& worker = _workers[index];
    const auto answer = Exchange(worker, replay);
    std::optional<ReplayVerdict> verdict;
    if (answer) verdict = ReplayVerdict::FromJson(*answer);
    // An unplayable verdict means the worker caught a failure of its own (out of memory, say):
    // it is replaced as well.
    const bool broken = !answer || verdict->fault == ReplayFault::Unplayable;
    if (broken) {
        // Died, hung, ran out of memory or answered nonsense: this process is not trusted with
        // another replay.
        Stop(worker);
        Spawn(worker);
        verdict = ReplayVerdict::Refused(ReplayFault::Unplayable,
                                         "the replay could not be played to its end");
    }
    {
        std::lock_guard lock(_mutex);
        if (broken) ++_restarts;
        _idle.push_back(index);
    }
    _freed.notify_one();
    return verdict;
}

}  // namespace upshot::server
