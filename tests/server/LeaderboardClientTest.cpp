// The desktop game's submissions: a daily game's replay is kept until the server answers, one
// game queued twice is sent once, a refusal is said and dropped, and the player keeps one id.

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "app/LeaderboardClient.h"
#include "server/ApiServer.h"
#include "server/ScriptedVerifier.h"
#include "server/SqliteDatabase.h"
#include "server/UtcDate.h"
#include "support/TempDir.h"

namespace upshot::server {
namespace {

using test::ScriptedReplay;

// Each test gets its own folder, SQLite file, store and service. The HTTP server is separate:
// Start and Stop may be called again within a test over the same data, which lets a client meet an
// absent server first and a working one later.
class LeaderboardClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        _database = std::make_unique<SqliteDatabase>(_dir.Path() + "/runs.sqlite", 2);
        _store = std::make_unique<RunStore>(*_database);
        _service = std::make_unique<LeaderboardService>(
            *_store,
            [this](std::string_view replay) {
                return std::optional<ReplayVerdict>(_verifier.Verify(replay));
            },
            test::ScriptedDailySeed, [] { return std::chrono::system_clock::now(); });
    }
    // A failed ASSERT leaves the test body early, so the server is stopped here too. Destroying a
    // std::thread that is still joinable would end the whole test process.
    void TearDown() override { Stop(); }

    // Port 0 lets the system pick a free port; the port really bound is returned for building the
    // client's URL.
    int Start(int port = 0) {
        ApiServerDef def;
        def.webRoot = _dir.Path() + "/web";
        def.submissionsPerMinute = 0;
        _api = std::make_unique<ApiServer>(def, *_service);
        const int bound = _api->Bind("127.0.0.1", port);
        _serving = std::thread([this] { _api->Listen(); });
        // Listen runs on its own thread, so Start returns only once a request has been answered.
        // Without this wait a test's first Flush could run before the server is ready.
        httplib::Client probe("127.0.0.1", bound);
        while (!probe.Get("/api/v1/health")) std::this_thread::yield();
        return bound;
    }
    void Stop() {
        // Makes a second call harmless: a test may stop the server itself before TearDown does.
        if (!_api) return;
        _api->Stop();
        // The thread's lambda reaches the server through _api, so the thread must finish before
        // _api is reset.
        _serving.join();
        _api.reset();
    }

    // The nonce is the score, so two calls with one score and action on the same UTC day give
    // identical bytes, while different scores give different games.
    static std::string Game(int64_t score, const std::string& action = "ok") {
        ScriptedReplay replay;
        replay.date = UtcDateOf(std::chrono::system_clock::now());
        replay.score = score;
        replay.nonce = score;
        replay.action = action;
        return replay.Bytes();
    }

    // Members are destroyed in reverse order, so the service goes before the store it refers to,
    // the store before its database, and the folder last.
    test::TempDir _dir;
    test::ScriptedVerifier _verifier;
    std::unique_ptr<SqlDatabase> _database;
    std::unique_ptr<RunStore> _store;
    std::unique_ptr<LeaderboardService> _service;
    std::unique_ptr<ApiServer> _api;
    std::thread _serving;
};

TEST_F(LeaderboardClientTest, AGameWaitsUntilTheServerAnswersAndIsSentOnce) {
    // A port nothing listens on yet: bind one, then let it go.
    const int port = Start();
    Stop();
    const std::string folder = _dir.Path() + "/save/leaderboard";
    LeaderboardClient client("http://127.0.0.1:" + std::to_string(port), folder, "Desk");
    client.Queue(Game(70));
    client.Queue(Game(70));  // the same game again is the same pending run
    EXPECT_EQ(client.Pending(), 1);
    const auto offline = client.Flush();
    ASSERT_EQ(offline.size(), 1u);
    EXPECT_NE(offline[0].find("sent later"), std::string::npos) << offline[0];
    EXPECT_EQ(client.Pending(), 1);

    // The same port is needed again because the client keeps the address it was built with.
    ASSERT_EQ(Start(port), port);
    const auto sent = client.Flush();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("rank 1 of 1"), std::string::npos) << sent[0];
    EXPECT_EQ(client.Pending(), 0);
    const auto top = _store->Top(UtcDateOf(std::chrono::system_clock::now()), 10);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].name, "Desk");
    EXPECT_EQ(top[0].score, 70);
    EXPECT_TRUE(client.Flush().empty());
}

TEST_F(LeaderboardClientTest, ARefusedGameIsSaidAndDropped) {
    const int port = Start();
    // The URL ends in a slash here and has none in the test above; both forms must reach the
    // server.
    LeaderboardClient client("http://127.0.0.1:" + std::to_string(port) + "/",
                             _dir.Path() + "/leaderboard", "Desk");
    client.Queue(Game(10, "version"));
    const auto lines = client.Flush();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("409"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("update the game"), std::string::npos) << lines[0];
    EXPECT_EQ(client.Pending(), 0);
}

TEST_F(LeaderboardClientTest, ThePlayerKeepsOneAnonymousId) {
    const std::string folder = _dir.Path() + "/leaderboard";
    // Each client is a temporary, so the id has to outlast the object. The folder decides it:
    // another URL and name keep the id, another folder gives a new one.
    const std::string id = LeaderboardClient("http://x", folder, "A").PlayerId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(LeaderboardClient("http://y", folder, "B").PlayerId(), id);
    EXPECT_NE(LeaderboardClient("http://x", _dir.Path() + "/other", "A").PlayerId(), id);
}

TEST(LeaderboardClientUrlTest, TakesOnlyAServerAddress) {
    const std::pair<const char*, bool> cases[] = {
        {"http://127.0.0.1:8080", true},
        {"https://upshot.example", true},
        {"http://host/", true},
        {"ftp://host", false},
        {"http://", false},
        {"http://host/api", false},
        {"http://u:p@host", false},
        {"127.0.0.1:8080", false},
    };
    for (const auto& [url, ok] : cases) {
        std::string problem;
        EXPECT_EQ(LeaderboardClient::IsServerUrl(url, problem), ok) << url;
        // The problem text must be filled exactly when the URL is refused, and stay empty
        // otherwise.
        EXPECT_EQ(problem.empty(), ok) << url;
    }
}

}  // namespace
}  // namespace upshot::server
