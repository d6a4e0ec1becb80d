// The verification workers: each replay's verdict comes back through the pipe, and a replay
// that crashes, hangs, throws or eats memory costs only its worker, which is started again.

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>

#include "server/ScriptedVerifier.h"
#include "server/WorkerPool.h"
#include "support/TempDir.h"

namespace upshot::server {
namespace {

using test::ScriptedReplay;

WorkerPoolDef Def(int workers, int queue, int timeLimitMs) {
    WorkerPoolDef def;
    def.command = {UPSHOT_TEST_WORKER};
    def.workers = workers;
    def.queueLimit = queue;
    def.timeLimit = std::chrono::milliseconds(timeLimitMs);
    return def;
}

std::string Replay(const std::string& action, int64_t score = 40) {
    ScriptedReplay replay;
    replay.action = action;
    replay.score = score;
    return replay.Bytes();
}

constexpr bool Sanitized() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

struct Case {
    const char* action;
    ReplayFault fault;
    bool restarts;
};

TEST(WorkerPoolTest, EachVerdictComesBackAndABadReplayCostsOnlyItsWorker) {
    const Case cases[] = {
        {"ok", ReplayFault::None, false},
        {"malformed", ReplayFault::Malformed, false},
        {"version", ReplayFault::OtherVersion, false},
        {"refuse", ReplayFault::RefusedDrawing, false},
        {"throw", ReplayFault::Unplayable, true},
        {"crash", ReplayFault::Unplayable, true},
        {"hang", ReplayFault::Unplayable, true},
        {"spin", ReplayFault::Unplayable, true},
        {"hog", ReplayFault::Unplayable, true},
    };
    WorkerPoolDef def = Def(1, 4, 3000);
    def.wallLimit = std::chrono::milliseconds(6000);
    WorkerPool pool(def);
    int restarts = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        if (std::string(c.action) == "hog" && Sanitized()) continue;  // no memory limit there
        const auto verdict = pool.Verify(Replay(c.action, 77));
        ASSERT_TRUE(verdict.has_value());
        EXPECT_EQ(verdict->fault, c.fault) << verdict->detail;
        if (c.fault == ReplayFault::None) {
            EXPECT_EQ(verdict->score, 77);
        }
        restarts += c.restarts ? 1 : 0;
        EXPECT_EQ(pool.Snapshot().restarts, restarts);
        // The one worker (or the one started in its place) plays the next replay as before.
        const auto next = pool.Verify(Replay("ok", 5));
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->fault, ReplayFault::None);
        EXPECT_EQ(next->score, 5);
    }
}

TEST(WorkerPoolTest, AFullQueueTurnsRequestsAwayAtOnce) {
    WorkerPool pool(Def(1, 1, 600000));
    // The only worker is busy with a replay until the test lets it go; a second request waits
    // for it; a third finds the queue full and is turned away without waiting.
    test::TempDir dir;
    ScriptedReplay busy;
    busy.action = "wait";
    busy.until = dir.Path() + "/go";
    auto hanging = std::async(std::launch::async, [&] { return pool.Verify(busy.Bytes()); });
    while (pool.Snapshot().idle != 0) std::this_thread::yield();
    auto waiting = std::async(std::launch::async, [&] { return pool.Verify(Replay("ok")); });
    while (pool.Snapshot().waiting != 1) std::this_thread::yield();
    EXPECT_FALSE(pool.Verify(Replay("ok")).has_value());
    std::ofstream(dir.Path() + "/go") << "go";
    const auto first = hanging.get();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->fault, ReplayFault::None);
    const auto waited = waiting.get();
    ASSERT_TRUE(waited.has_value());
    EXPECT_EQ(waited->fault, ReplayFault::None);
}

TEST(WorkerPoolTest, AWorkerWaitingForAProcessorIsNotTakenForAHungOne) {
    // A worker that spends far longer than the limit waiting, and little processor time, as on
    // a machine with more work than processors: its replay is played to its end.
    WorkerPoolDef def = Def(1, 1, 200);
    def.wallLimit = std::chrono::milliseconds(600000);
    WorkerPool pool(def);
    test::TempDir dir;
    ScriptedReplay slow;
    slow.action = "wait";
    slow.until = dir.Path() + "/go";
    slow.score = 61;
    auto verdict = std::async(std::launch::async, [&] { return pool.Verify(slow.Bytes()); });
    // Ten times the limit, then the worker may go on.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    std::ofstream(dir.Path() + "/go") << "go";
    const auto answer = verdict.get();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->fault, ReplayFault::None) << answer->detail;
    EXPECT_EQ(answer->score, 61);
    EXPECT_EQ(pool.Snapshot().restarts, 0);
}

TEST(WorkerPoolTest, AMissingWorkerProgramFailsAtStart) {
    WorkerPoolDef def = Def(1, 1, 1000);
    def.command = {"/nonexistent/upshot-server"};
    EXPECT_THROW(WorkerPool pool(def), std::runtime_error);
}

}  // namespace
}  // namespace upshot::server
