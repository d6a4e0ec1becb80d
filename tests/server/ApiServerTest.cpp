// The server over HTTP: refusals are specific and change nothing, accepted runs are ranked and
// can be watched, the page's files come only from the web folder (precompressed when the client
// takes it), a fault of the server names nothing of its inside, and slow or endless bodies are
// cut off without holding anything else up.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "server/ApiServer.h"
#include "server/ScriptedVerifier.h"
#include "server/ServerTestSupport.h"
#include "server/SqliteDatabase.h"

namespace upshot::server {
namespace {

using nlohmann::json;
using test::ScriptedReplay;

// 2026-12-25 12:00:00 UTC: today is the 25th, yesterday the 24th.
const auto kNow = std::chrono::system_clock::time_point(std::chrono::seconds(1798200000));

// Percent-encodes each byte outside letters, digits, '-' and '_', so the names and ids under test
// travel as one query value: "player/../x" becomes "player%2F%2E%2E%2Fx". It works on bytes, not
// characters, so even the broken UTF-8 of "Ann\xC3" is sent as "Ann%C3".
std::string Encode(const std::string& text) {
    std::string out;
    // Room for '%', two hex digits and the closing null.
    char buffer[4];
    // Unsigned, because isalnum is undefined for negative values and a negative char would print
    // as more than two hex digits.
    for (const unsigned char c : text) {
        if (isalnum(c) || c == '-' || c == '_') {
            out.push_back(static_cast<char>(c));
        } else {
            std::snprintf(buffer, sizeof buffer, "%%%02X", c);
            out += buffer;
        }
    }
    return out;
}

// Makes the missing parent folders first, so the first write also makes the web folder. The stream
// is a temporary: the file is flushed and closed by the time this returns.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// What came back from one request. Status 0 means that no HTTP answer came at all; `body` is a
// discarded value when the bytes are not JSON, while `raw` keeps them as received.
struct Answer {
    int status = 0;
    json body;
    std::string raw;
    httplib::Headers headers;
};

// Gives each test its own folder, database and server on a loopback port. Requests go through real
// sockets, while the clock stands at kNow and verdicts come from `_verify`; tests read `_store`
// directly to see what a request really wrote.
class ApiServerTest : public ::testing::Test {
protected:
    // Prepares files and store but starts no server, so that a test can first replace `_verify` or
    // choose its own limits.
    void SetUp() override {
        const std::filesystem::path web = _dir.Path() + "/web";
        WriteFile(web / "index.html", "<!doctype html><title>Upshot</title>");
        WriteFile(web / "app.js", "console.log('plain');");
        // The three forms hold different text, so a test can tell from the body which file was
        // sent. The .br and .gz files are not really compressed data.
        WriteFile(web / "app.js.br", "BROTLI BYTES");
        WriteFile(web / "app.js.gz", "GZIP BYTES");
        WriteFile(web / "sub" / "page.html", "sub page");
        // From here on come files that must not be served. Their contents carry "secret" or
        // "outside", the words that the refused answers are searched for.
        WriteFile(web / "CMakeCache.txt", "CMAKE_HOME_DIRECTORY=/secret/path");
        WriteFile(web / ".hidden.html", "hidden");
        WriteFile(_dir.Path() + "/outside.html", "outside the web folder");
        // The link's own name lies inside the web folder; only resolving it shows that it leads
        // out.
        std::filesystem::create_symlink(_dir.Path() + "/outside.html", web / "link.html");
        _web = web;
        // exists() follows the link, so this proves that it has a target: a 404 for it later
        // cannot come from a dangling link.
        ASSERT_TRUE(std::filesystem::exists(web / "link.html"));
        _database = std::make_unique<SqliteDatabase>(_dir.Path() + "/runs.sqlite", 4);
        _store = std::make_unique<RunStore>(*_database);
    }

    // Runs also after a failed ASSERT has left the test early; a thread still joinable at
    // destruction would end the whole process.
    void TearDown() override { StopServer(); }

    // Zero takes the rate limit off. The refusals test alone sends 24 submissions from one address
    // and expects no 429 among them.
    static ApiServerDef Unlimited() {
        ApiServerDef def;
        def.submissionsPerMinute = 0;
        return def;
    }

    // Builds the service over the store, then the server over the service, and returns only once
    // requests are answered. `def` is a copy, so setting its web folder leaves the caller's alone.
    void StartServer(ApiServerDef def = Unlimited()) {
        def.webRoot = _web;
        // The lambda looks `_verify` up at each call instead of copying it. Tests replace it
        // before this point, while no server thread can be reading it.
        _service = std::make_unique<LeaderboardService>(
            *_store, [this](std::string_view replay) { return _verify(replay); },
            test::ScriptedDailySeed, [] { return kNow; });
        _api = std::make_unique<ApiServer>(def, *_service);
        // Port 0 lets the system choose a free port, so test runs side by side do not collide; the
        // chosen one is returned for the clients.
        _port = _api->Bind("127.0.0.1", 0);
        ASSERT_GT(_port, 0);
        // Listen keeps its thread for as long as the server runs, so it gets one of its own, which
        // StopServer joins.
        _serving = std::thread([this] { _api->Listen(); });
        // Asks until some answer comes, whatever its status, so a test's first request cannot
        // arrive before the server is serving.
        httplib::Client client("127.0.0.1", _port);
        while (!client.Get("/api/v1/health")) std::this_thread::yield();
    }

    // Stop must come before join, or join would wait for a Listen that nobody ends. The reset
    // makes a second call return at once.
    void StopServer() {
        if (!_api) return;
        _api->Stop();
        _serving.join();
        _api.reset();
    }

    // Sends one request on a fresh connection. Any method other than "POST" goes out as a GET, and
    // `body` is then unused.
    Answer Ask(const std::string& method, const std::string& path, const std::string& body = "",
               httplib::Headers headers = {}) {
        httplib::Client client("127.0.0.1", _port);
        // Leaves time for a request that must wait for a free connection thread, as the health
        // request in the trickled headers test does.
        client.set_read_timeout(30, 0);
        const auto result =
            method == "POST" ? client.Post(path.c_str(), headers, body, "application/octet-stream")
                             : client.Get(path.c_str(), headers);
        Answer answer;
        // Without a response there is nothing to read: status stays 0 and the caller's check on it
        // fails with a plain message.
        if (!result) return answer;
        answer.status = result->status;
        answer.raw = result->body;
        answer.headers = result->headers;
        // With exceptions off, a page or a replay's bytes give a discarded value instead of a
        // throw.
        answer.body = json::parse(result->body, nullptr, false);
        return answer;
    }

    Answer Submit(const std::string& player, const std::string& name, const std::string& body) {
        return Ask("POST", "/api/v1/runs?player=" + Encode(player) + "&name=" + Encode(name), body);
    }

    // The shown name takes only the first eight characters of the id: "player-aaaa" plays as "Name
    // player-a". The full id can therefore be searched for in the board without matching the name.
    Answer Submit(const std::string& player, const ScriptedReplay& replay) {
        return Submit(player, "Name " + player.substr(0, 8), replay.Bytes());
    }

    // Equal arguments give equal bytes, which is how tests resend or copy a run; a different nonce
    // makes a different replay.
    static ScriptedReplay Game(int64_t score, int64_t nonce) {
        ScriptedReplay replay;
        replay.score = score;
        replay.nonce = nonce;
        return replay;
    }

    // Declared in the order they are built from one another. Destruction runs the other way: the
    // server goes before its service, the service before the store, the store before the database,
    // and the folder last.
    test::TempDir _dir;
    std::filesystem::path _web;
    std::unique_ptr<SqlDatabase> _database;
    std::unique_ptr<RunStore> _store;
    test::ScriptedVerifier _verifier;
    // Always has a verdict by default. An empty optional means that no worker was free, which the
    // server answers with 503.
    LeaderboardService::Verify _verify = [this](std::string_view replay) {
        return std::optional<ReplayVerdict>(_verifier.Verify(replay));
    };
    std::unique_ptr<LeaderboardService> _service;
    std::unique_ptr<ApiServer> _api;
    std::thread _serving;
    int _port = 0;
};

// Each case spoils one thing in an otherwise good submission, so its refusal has a single cause.
TEST_F(ApiServerTest, RefusalsAreSpecificAndChangeNothing) {
    StartServer();
    // Starts from the same good game each time and applies one change before making the bytes.
    const auto with = [](auto change) {
        ScriptedReplay replay = Game(50, 1);
        change(replay);
        return replay.Bytes();
    };
    struct Case {
        const char* what;
        std::string player;
        std::string name;
        std::string body;
        int status;
        const char* code;
    };
    const std::string good = Game(50, 1).Bytes();
    // Several cases sit right at an edge: the large body is 65,537 bytes, one over 64 KiB, and the
    // 23rd and 26th lie just outside the two open boards, the 24th and 25th. "\xE2\x80\xAE" is the
    // right-to-left override U+202E, and "\xC3" is a lead byte without its continuation.
    const Case cases[] = {
        {"no player", "", "Ann", good, 400, "bad-player"},
        {"short player", "abc", "Ann", good, 400, "bad-player"},
        {"player with a slash", "player/../x", "Ann", good, 400, "bad-player"},
        {"no name", "player-0001", "", good, 400, "bad-name"},
        {"blank name", "player-0001", "   ", good, 400, "bad-name"},
        {"control character", "player-0001", "Ann\x07", good, 400, "bad-name"},
        {"newline", "player-0001", "Ann\nBob", good, 400, "bad-name"},
        {"direction override", "player-0001", "Ann\xE2\x80\xAE", good, 400, "bad-name"},
        {"invalid UTF-8", "player-0001", "Ann\xC3", good, 400, "bad-name"},
        {"name too long", "player-0001", std::string(25, 'n'), good, 400, "bad-name"},
        {"empty body", "player-0001", "Ann", "", 400, "malformed"},
        {"not a replay", "player-0001", "Ann", "hello", 400, "malformed"},
        {"over the cap", "player-0001", "Ann", std::string(64 * 1024 + 1, 'x'), 413, "too-large"},
        {"damaged replay", "player-0001", "Ann", with([](auto& r) { r.action = "malformed"; }), 400,
         "malformed"},
        {"other version", "player-0001", "Ann", with([](auto& r) { r.action = "version"; }), 409,
         "update-the-game"},
        {"refused drawing", "player-0001", "Ann", with([](auto& r) { r.action = "refuse"; }), 422,
         "refused-replay"},
        {"edited score", "player-0001", "Ann", with([](auto& r) { r.action = "mismatch"; }), 422,
         "result-mismatch"},
        {"free play", "player-0001", "Ann", with([](auto& r) { r.mode = "free"; }), 422,
         "not-daily"},
        {"two days ago", "player-0001", "Ann", with([](auto& r) { r.date = "2026-12-23"; }), 422,
         "wrong-date"},
        {"tomorrow", "player-0001", "Ann", with([](auto& r) { r.date = "2026-12-26"; }), 422,
         "wrong-date"},
        {"another seed", "player-0001", "Ann", with([](auto& r) { r.seed = 4242; }), 422,
         "wrong-seed"},
        {"a seed the rules refuse", "player-0001", "Ann", with([](auto& r) { r.action = "seed"; }),
         422, "wrong-seed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = Submit(c.player, c.name, c.body);
        EXPECT_EQ(answer.status, c.status) << answer.raw;
        EXPECT_EQ(answer.body.value("error", ""), c.code) << answer.raw;
        EXPECT_FALSE(answer.body.value("message", "").empty());
    }
    // Both open boards are checked, since a wrongly accepted run could have landed on either.
    EXPECT_EQ(_store->Players("2026-12-25"), 0);
    EXPECT_EQ(_store->Players("2026-12-24"), 0);

    // The same request, put right, is taken; so is yesterday's board.
    EXPECT_EQ(Submit("player-0001", "  Ann  ", good).status, 201);
    // The same player gets 201 again because each date has its own board; today's run does not
    // count against yesterday's.
    EXPECT_EQ(Submit("player-0001", "Ann", with([](auto& r) { r.date = "2026-12-24"; })).status,
              201);
    // Sent as "  Ann  ": the outer spaces are gone from the stored name.
    EXPECT_EQ(_store->Top("2026-12-25", 1).at(0).name, "Ann");
}

// One board followed through six submissions: 40 by a, 60 by b, then a's 30, a's 40 again, b's run
// sent by c, and a's 80. It ends with two rows, 80 above 60.
TEST_F(ApiServerTest, AcceptedRunsAreRankedAndCanBeWatched) {
    StartServer();
    const Answer first = Submit("player-aaaa", Game(40, 1));
    ASSERT_EQ(first.status, 201) << first.raw;
    EXPECT_EQ(first.body["score"], 40);
    EXPECT_EQ(first.body["rank"], 1);
    EXPECT_TRUE(first.body["stored"].get<bool>());

    ASSERT_EQ(Submit("player-bbbb", Game(60, 2)).status, 201);
    // 30 does not beat the player's 40, so nothing is stored and the status is 200, not 201. The
    // answer repeats the score sent, but the rank is that of the best run: 40 stands second,
    // behind 60.
    const Answer worse = Submit("player-aaaa", Game(30, 3));
    EXPECT_EQ(worse.status, 200);
    EXPECT_FALSE(worse.body["stored"].get<bool>());
    EXPECT_EQ(worse.body["score"], 30);
    EXPECT_EQ(worse.body["best"]["score"], 40);
    EXPECT_EQ(worse.body["rank"], 2);

    // The same bytes from the same player count as a retry: the answer gives the first run's id
    // and no error.
    const Answer resent = Submit("player-aaaa", Game(40, 1));
    EXPECT_EQ(resent.status, 200);
    EXPECT_TRUE(resent.body["duplicate"].get<bool>());
    EXPECT_EQ(resent.body["run"], first.body["run"]);

    // The same bytes from another player are refused instead; player-cccc gets no row.
    const Answer copied = Submit("player-cccc", Game(60, 2));
    EXPECT_EQ(copied.status, 422);
    EXPECT_EQ(copied.body["error"], "copied-replay");

    // 80 passes 60 and takes first place. The count stays at 2, as a better run does not add a
    // second row for its player.
    const Answer better = Submit("player-aaaa", Game(80, 4));
    ASSERT_EQ(better.status, 201);
    EXPECT_EQ(better.body["rank"], 1);
    EXPECT_EQ(better.body["players"], 2);

    const Answer top = Ask("GET", "/api/v1/daily/2026-12-25/top?limit=10");
    ASSERT_EQ(top.status, 200);
    EXPECT_EQ(top.body["players"], 2);
    ASSERT_EQ(top.body["rows"].size(), 2u);
    EXPECT_EQ(top.body["rows"][0]["name"], "Name player-a");
    EXPECT_EQ(top.body["rows"][0]["score"], 80);
    EXPECT_EQ(top.body["rows"][1]["score"], 60);
    EXPECT_FALSE(top.raw.find("player-aaaa") != std::string::npos) << "player ids stay private";

    // One neighbour is asked for on each side, but the player is last: only the row above exists,
    // which makes two rows. Only the player's own row is marked "you".
    const Answer standing = Ask("GET", "/api/v1/daily/2026-12-25/players/player-bbbb?around=1");
    ASSERT_EQ(standing.status, 200);
    EXPECT_EQ(standing.body["rank"], 2);
    ASSERT_EQ(standing.body["rows"].size(), 2u);
    EXPECT_TRUE(standing.body["rows"][1].value("you", false));
    EXPECT_FALSE(standing.body["rows"][0].value("you", false));

    // The id given on submission opens the replay, byte for byte as it was sent.
    const std::string runId = std::to_string(better.body["run"].get<int64_t>());
    const Answer replay = Ask("GET", "/api/v1/runs/" + runId);
    EXPECT_EQ(replay.status, 200);
    EXPECT_EQ(replay.raw, Game(80, 4).Bytes());

    struct Case {
        std::string path;
        int status;
        const char* code;
    };
    // A well-formed id that nobody has gives 404, a malformed one 400. The limits 0 and 101 are
    // refused, where 10 was taken above.
    const Case cases[] = {
        {"/api/v1/runs/999999", 404, "no-such-run"},
        {"/api/v1/runs/abc", 400, "bad-run"},
        {"/api/v1/runs/-1", 400, "bad-run"},
        {"/api/v1/daily/2026-13-01/top", 400, "bad-date"},
        {"/api/v1/daily/yesterday/top", 400, "bad-date"},
        {"/api/v1/daily/2026-12-25/top?limit=0", 400, "bad-limit"},
        {"/api/v1/daily/2026-12-25/top?limit=101", 400, "bad-limit"},
        {"/api/v1/daily/2026-12-25/top?limit=ten", 400, "bad-limit"},
        {"/api/v1/daily/2026-12-25/players/player-none", 404, "no-run"},
        {"/api/v1/daily/2026-12-25/players/x", 400, "bad-player"},
        {"/api/v1/daily/2026-12-25/players/player-bbbb?around=11", 400, "bad-around"},
        {"/api/v1/nothing", 404, "not-found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Answer answer = Ask("GET", c.path);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body.value("error", ""), c.code) << answer.raw;
    }
}

// The burst of 2 lets two runs through at once; at one a minute, no third is due yet. Each comes
// from a different player, so the count goes by address and not by player id.
TEST_F(ApiServerTest, TooManySubmissionsFromOneAddressAreRefused) {
    ApiServerDef def;
    def.submissionsPerMinute = 1;
    def.submissionBurst = 2;
    StartServer(def);
    EXPECT_EQ(Submit("player-aaaa", Game(10, 1)).status, 201);
    EXPECT_EQ(Submit("player-bbbb", Game(20, 2)).status, 201);
    const Answer third = Submit("player-cccc", Game(30, 3));
    EXPECT_EQ(third.status, 429);
    EXPECT_EQ(third.body["error"], "too-many-requests");
    EXPECT_EQ(_store->Players("2026-12-25"), 2);
    // Reading the board is not a submission.
    EXPECT_EQ(Ask("GET", "/api/v1/daily/2026-12-25/top").status, 200);
}

TEST_F(ApiServerTest, ServesOnlyThePagesFilesPrecompressedWhenTaken) {
    StartServer();
    struct Case {
        std::string path;
        std::string acceptEncoding;
        int status;
        std::string body;
        std::string encoding;
        std::string type;
    };
    // "br;q=0" rules Brotli out, so gzip is sent although a .br file exists. index.html has no .br
    // beside it and goes out plain even to a client that takes one. The climbs out of the folder
    // are tried plain and percent-encoded.
    const Case cases[] = {
        {"/", "", 200, "<!doctype html><title>Upshot</title>", "", "text/html; charset=utf-8"},
        {"/index.html", "", 200, "<!doctype html><title>Upshot</title>", "",
         "text/html; charset=utf-8"},
        {"/app.js", "", 200, "console.log('plain');", "", "text/javascript; charset=utf-8"},
        {"/app.js", "gzip, deflate, br", 200, "BROTLI BYTES", "br",
         "text/javascript; charset=utf-8"},
        {"/app.js", "gzip", 200, "GZIP BYTES", "gzip", "text/javascript; charset=utf-8"},
        {"/app.js", "br;q=0, gzip;q=0.5", 200, "GZIP BYTES", "gzip",
         "text/javascript; charset=utf-8"},
        {"/app.js", "identity", 200, "console.log('plain');", "", "text/javascript; charset=utf-8"},
        {"/index.html", "br", 200, "<!doctype html><title>Upshot</title>", "",
         "text/html; charset=utf-8"},
        {"/sub/page.html", "", 200, "sub page", "", "text/html; charset=utf-8"},
        {"/app.js.br", "", 404, "", "", ""},
        {"/CMakeCache.txt", "", 404, "", "", ""},
        {"/.hidden.html", "", 404, "", "", ""},
        {"/link.html", "", 404, "", "", ""},
        {"/../outside.html", "", 404, "", "", ""},
        {"/sub/../../outside.html", "", 404, "", "", ""},
        {"/%2e%2e/outside.html", "", 404, "", "", ""},
        {"/sub/..%2f..%2foutside.html", "", 404, "", "", ""},
        {"/sub//page.html", "", 404, "", "", ""},
        {"/missing.html", "", 404, "", "", ""},
        {"/sub", "", 404, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " [" + c.acceptEncoding + "]");
        httplib::Client client("127.0.0.1", _port);
        // The client must not decode the body itself: the test looks at the bytes sent.
        client.set_decompress(false);
        httplib::Headers headers;
        if (!c.acceptEncoding.empty()) headers.emplace("Accept-Encoding", c.acceptEncoding);
        const auto result = client.Get(c.path.c_str(), headers);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        // A refusal's wording is free, but it must not carry any text of the forbidden files.
        if (c.status != 200) {
            EXPECT_EQ(result->body.find("outside"), std::string::npos);
            EXPECT_EQ(result->body.find("secret"), std::string::npos);
            continue;
        }
        EXPECT_EQ(result->body, c.body);
        EXPECT_EQ(result->get_header_value("Content-Encoding"), c.encoding);
        EXPECT_EQ(result->get_header_value("Content-Type"), c.type);
        // Expected on plain answers too: a cache that keeps one form must not hand it to a client
        // that asked for another.
        EXPECT_EQ(result->get_header_value("Vary"), "Accept-Encoding");
        // Cross-origin isolated, so the page may share memory with its audio worklet.
        EXPECT_EQ(result->get_header_value("Cross-Origin-Opener-Policy"), "same-origin");
        EXPECT_EQ(result->get_header_value("Cross-Origin-Embedder-Policy"), "require-corp");
    }
}

TEST_F(ApiServerTest, AFaultOfTheServerNamesNothingOfItsInside) {
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which does not fit Verify.
    _verify = [](std::string_view) -> std::optional<ReplayVerdict> {
        throw std::runtime_error("cannot open /secret/path/leaderboard.sqlite");
    };
    StartServer();
    const Answer answer = Submit("player-aaaa", Game(10, 1));
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.body["error"], "internal");
    EXPECT_EQ(answer.raw.find("secret"), std::string::npos) << answer.raw;
}

TEST_F(ApiServerTest, NoFreeWorkerIsABusyAnswerToRetry) {
    // An empty optional, not a verdict: the replay was never judged, so the answer must not call
    // it bad.
    _verify = [](std::string_view) { return std::optional<ReplayVerdict>(); };
    StartServer();
    const Answer answer = Submit("player-aaaa", Game(10, 1));
    EXPECT_EQ(answer.status, 503);
    EXPECT_EQ(answer.body["error"], "busy");
    EXPECT_FALSE(httplib::Headers(answer.headers).find("Retry-After") == answer.headers.end());
    EXPECT_EQ(_store->Players("2026-12-25"), 0);
}

/// A raw connection, for bodies no HTTP client library would send.
class RawConnection {
public:
    explicit RawConnection(int port) {
        _fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A safety net only: the server is expected to answer long before.
        const timeval wait{60, 0};
        // Makes a recv that waits too long fail, which ends ReadToEnd instead of hanging the test.
        setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        _connected = connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { close(_fd); }
    bool Connected() const { return _connected; }
    // True only if all the bytes were taken. MSG_NOSIGNAL turns a write to a closed connection
    // into a failed send; otherwise SIGPIPE would end the test process.
    bool Send(const std::string& bytes) {
        return send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    /// Everything until the server closes the connection (or the safety net).
    std::string ReadToEnd() {
        std::string all;
        char buffer[4096];
        // recv gives 0 when the server closes and a negative value on a reset or timeout. Either
        // ends the loop, and what was read before is still returned.
        for (ssize_t got; (got = recv(_fd, buffer, sizeof buffer, 0)) > 0;) all.append(buffer, got);
        return all;
    }

private:
    int _fd = -1;
    bool _connected = false;
};

// Three bodies that never finish, each stopped by a different rule: one stalls, one outgrows the
// cap, one arrives too slowly. Ordinary submissions in between must still be taken.
TEST_F(ApiServerTest, SlowAndEndlessBodiesAreCutOffWithoutHoldingOthersUp) {
    ApiServerDef def = Unlimited();
    def.bodyTimeout = std::chrono::milliseconds(300);
    def.socketTimeout = std::chrono::milliseconds(500);
    def.httpThreads = 4;
    StartServer(def);
    // Left without its closing blank line, so that each connection can add its own length or
    // encoding header.
    const std::string head =
        "POST /api/v1/runs?player=player-slow&name=Slow HTTP/1.1\r\nHost: t\r\n";

    // A body that stops arriving halfway.
    RawConnection stalled(_port);
    ASSERT_TRUE(stalled.Connected());
    // Promises 100 bytes and sends 10, then stays open and silent.
    ASSERT_TRUE(stalled.Send(head + "Content-Length: 100\r\n\r\n" + std::string(10, 'x')));
    // Meanwhile others are served and their runs taken.
    EXPECT_EQ(Submit("player-aaaa", Game(10, 1)).status, 201);
    const std::string stalledAnswer = stalled.ReadToEnd();
    // An empty answer passes too: when a server closes with input still unread, the reset can
    // discard its answer before the client reads it.
    EXPECT_TRUE(stalledAnswer.empty() || stalledAnswer.find(" 408 ") != std::string::npos)
        << stalledAnswer;

    // A body that never ends: chunks past the cap.
    RawConnection endless(_port);
    ASSERT_TRUE(endless.Connected());
    // Chunked bodies declare no total length, so the cap can only be enforced by counting what
    // arrives.
    endless.Send(head + "Transfer-Encoding: chunked\r\n\r\n");
    // Chunk sizes are in hex: 2000 is 8,192 bytes. Eight chunks make exactly 64 KiB and the ninth
    // goes over; the loop offers up to 64 and never sends the closing empty chunk.
    const std::string chunk = "2000\r\n" + std::string(0x2000, 'y') + "\r\n";
    for (int i = 0; i < 64 && endless.Send(chunk); ++i) {
    }
    const std::string endlessAnswer = endless.ReadToEnd();
    EXPECT_TRUE(endlessAnswer.empty() || endlessAnswer.find(" 413 ") != std::string::npos)
        << endlessAnswer.substr(0, 200);

    // A body that trickles in, one byte at a time, slower than its deadline allows.
    RawConnection trickle(_port);
    ASSERT_TRUE(trickle.Connected());
    trickle.Send(head + "Content-Length: 1000\r\n\r\n");
    // Twenty pauses of 50 ms make about a second, well past the 300 ms for a body, yet each pause
    // is far below the 500 ms socket timeout. Only a deadline on the whole body catches this.
    for (int i = 0; i < 20 && trickle.Send("z"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string trickleAnswer = trickle.ReadToEnd();
    EXPECT_TRUE(trickleAnswer.empty() || trickleAnswer.find(" 408 ") != std::string::npos)
        << trickleAnswer;

    // Only player-aaaa has a row; none of the three unfinished bodies left a run.
    EXPECT_EQ(_store->Players("2026-12-25"), 1);
    EXPECT_EQ(Submit("player-bbbb", Game(20, 2)).status, 201);
}

TEST_F(ApiServerTest, HeadersTrickledInLoseTheirConnectionAndFreeTheirThread) {
    ApiServerDef def = Unlimited();
    def.headerTimeout = std::chrono::milliseconds(400);
    // Each single read may wait far longer than the trickle's pauses: only the deadline on the
    // whole of the headers ends these requests.
    def.socketTimeout = std::chrono::milliseconds(3000);
    // Kept small so that two slow clients occupy every connection thread.
    def.httpThreads = 2;
    StartServer(def);

    // As many slow clients as the server has connection threads, each sending its headers a
    // line at a time, for as long as the server keeps listening.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < def.httpThreads; ++i) {
        slow.push_back(std::make_unique<RawConnection>(_port));
        ASSERT_TRUE(slow.back()->Connected());
        // No blank line follows, so the headers stay unfinished.
        ASSERT_TRUE(slow.back()->Send("GET /index.html HTTP/1.1\r\nHost: t\r\n"));
    }
    // Meanwhile an ordinary request waits for a thread.
    auto health = std::async(std::launch::async, [this] { return Ask("GET", "/api/v1/health"); });
    constexpr int kLines = 150;  // 15 s of headers, far past the deadline
    // kLines marks a client as still connected; a lower number is the line at which its send first
    // failed.
    std::vector<int> linesTaken(slow.size(), kLines);
    for (int line = 0; line < kLines; ++line) {
        bool anyOpen = false;
        for (size_t i = 0; i < slow.size(); ++i) {
            if (linesTaken[i] < kLines) continue;
            // The first send after the server closes can still succeed, so a cut may show a line
            // late. The test therefore asks only that it comes before the last line.
            if (!slow[i]->Send("X-Slow-" + std::to_string(line) + ": 1\r\n"))
                linesTaken[i] = line;
            else
                anyOpen = true;
        }
        if (!anyOpen) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (size_t i = 0; i < slow.size(); ++i) {
        EXPECT_LT(linesTaken[i], kLines) << "slow client " << i << " was never cut off";
        const std::string answer = slow[i]->ReadToEnd();
        EXPECT_TRUE(answer.empty() || answer.find(" 408 ") != std::string::npos) << answer;
    }
    // Waits for the health request; its 200 shows that a thread held by a slow client was freed.
    const Answer answered = health.get();
    EXPECT_EQ(answered.status, 200);

    // A request that sends its headers in time is served as before, on a kept-alive connection.
    httplib::Client client("127.0.0.1", _port);
    client.set_keep_alive(true);
    // Three requests in a row on one client: the header deadline must not cut off a later request
    // on the same connection.
    for (int i = 0; i < 3; ++i) {
        const auto result = client.Get("/index.html");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
    }
}

}  // namespace
}  // namespace upshot::server
