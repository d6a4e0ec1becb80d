/*
 * Answers HTTP requests by calling the leaderboard service or finding a web file, and sends the
 * result as JSON or as a byte stream. The constructor puts the timeouts and limits on the HTTP
 * server and registers the routes; Bind must then succeed before Listen can serve. Handlers run on
 * several pool threads at once and share the service, the file finder and the rate limiter through
 * `this`, so the object has to outlive Listen. GET patterns are tried in the order they were
 * registered, which is why the two broad ones come last.
 */
#include "server/ApiServer.h"

#include <httplib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "server/GuardedHttpServer.h"
#include "server/UtcDate.h"

namespace upshot::server {

namespace {
using nlohmann::json;

/// Names are checked printable UTF-8 when stored, but a dump never throws on what a database
/// holds.
std::string Dump(const json& value) {
    // Compact output on one line, with non-ASCII characters kept as UTF-8; an invalid byte
    // sequence becomes U+FFFD.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Boards and refusals can change from one request to the next, so no-store keeps a browser or
// proxy from repeating an old one. Stored runs and web files set their own caching instead.
void SendJson(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(Dump(body), "application/json");
}

void SendRefusal(httplib::Response& res, const ApiRefusal& refusal) {
    // Submit answers 503 when no worker is free; the header asks the client to wait five seconds.
    if (refusal.status == 503) res.set_header("Retry-After", "5");
    SendJson(res, refusal.status, {{"error", refusal.code}, {"message", refusal.message}});
}

// Both board routes build their rows here, so the keys agree. A row shows the name but not the
// player id.
json RowJson(const BoardRow& row) {
    return {{"rank", row.rank},
            {"run", row.runId},
            {"name", row.name},
            {"score", row.score},
            {"turns", row.turns}};
}

/// A small non-negative integer query parameter; nothing when absent; -1 when not one.
int IntParam(const httplib::Request& req, const char* name, int fallback, int largest) {
    if (!req.has_param(name)) return fallback;
    const std::string text = req.get_param_value(name);
    // Four digits keep the value at 9999 or less, so the int cannot overflow. "007" reads as 7,
    // while "+5" and "10000" give -1.
    if (text.empty() || text.size() > 4) return -1;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    // Too large is refused, not clamped: with `largest` 100, "250" gives -1 and the caller answers
    // 400.
    return value > largest ? -1 : value;
}

// Gives a code to refusals that come from the library with a bare status. Statuses not listed fall
// to the default: 501 becomes "internal", 416 becomes "refused".
const char* CodeOfStatus(int status) {
    switch (status) {
        case 400:
            return "malformed";
        case 404:
            return "not-found";
        case 405:
            return "method-not-allowed";
        case 408:
            return "timeout";
        case 413:
            return "too-large";
        case 414:
            return "uri-too-long";
        default:
            return status >= 500 ? "internal" : "refused";
    }
}
}  // namespace

// `def` is moved from first, so the other members are built from `_def`. That relies on `_def`
// being declared before them in the class.
ApiServer::ApiServer(ApiServerDef def, LeaderboardService& service)
    : _def(std::move(def)),
      _service(service),
      _files(_def.webRoot),
      _limiter(_def.submissionsPerMinute, _def.submissionBurst),
      _http(std::make_unique<GuardedHttpServer>(_def.headerTimeout, _def.bodyTimeout)) {
    // A connection holds its thread while it is served, so even a setting of 0 or 1 gives two
    // threads.
    const int threads = std::max(2, _def.httpThreads);
    // The library calls this when it starts listening and deletes the pool itself, hence the bare
    // `new`.
    _http->new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    // Splits a span into the whole seconds and remaining microseconds the library's setters take:
    // 1500 ms becomes {1, 500000}.
    const auto seconds = [](std::chrono::milliseconds span) {
        return std::pair<time_t, time_t>(span.count() / 1000, (span.count() % 1000) * 1000);
    };
    _http->set_read_timeout(seconds(_def.socketTimeout).first, seconds(_def.socketTimeout).second);
    _http->set_write_timeout(seconds(_def.socketTimeout).first, seconds(_def.socketTimeout).second);
    // An idle kept-alive connection gives its thread back soon.
    _http->set_keep_alive_timeout(2);
    _http->set_keep_alive_max_count(100);
    // The library refuses a longer declared body with 413; the submission route also counts the
    // bytes as they arrive.
    _http->set_payload_max_length(SubmissionReader::kMaxReplayBytes);
    Routes();
}

// Defaulted here because the header only forward-declares httplib::Server, and unique_ptr needs
// the complete type to delete it.
ApiServer::~ApiServer() = default;

// bind_to_any_port returns the port the system chose, while bind_to_port returns only success or
// failure, so the two results are brought to one form.
int ApiServer::Bind(const std::string& host, int port) {
    if (port == 0) return _http->bind_to_any_port(host);
    return _http->bind_to_port(host, port) ? port : -1;
}

// Blocks the calling thread and serves on the socket that Bind opened.
bool ApiServer::Listen() {
    return _http->listen_after_bind();
}

void ApiServer::Stop() {
    _http->stop();
}

void ApiServer::Routes() {
    auto& http = *_http;

    // Runs when an exception escapes a route's handler. An exception_ptr cannot be read directly,
    // so it is rethrown to reach what(); a thrown value not derived from std::exception is logged
    // as "unknown".
    http.set_exception_handler([](const httplib::Request& req, httplib::Response& res,
                                  std::exception_ptr error) {
        std::string what = "unknown";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        std::fprintf(stderr, "upshot-server: error in %s %s: %s\n", req.method.c_str(),
                     req.path.c_str(), what.c_str());
        SendJson(
            res, 500,
            {{"error", "internal"}, {"message", "the server failed to answer; try again later"}});
    });
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // The library answers a request whose headers stopped arriving as malformed; it is late.
        if (GuardedHttpServer::RequestTimedOut()) {
            // The rest of the late request may still be on its way, so the connection cannot be
            // used for another.
            res.status = 408;
            res.set_header("Connection", "close");
        }
        // The library also comes here for refusals a route has already written. Without this test
        // a "no-such-run" would be overwritten by the general "not-found".
        if (!res.body.empty()) return;
        SendJson(res, res.status,
                 {{"error", CodeOfStatus(res.status)}, {"message", "the request was refused"}});
    });

    // Asks neither the store nor a verifier, so it shows only that the HTTP threads answer.
    http.Get("/api/v1/health", [](const httplib::Request&, httplib::Response& res) {
        SendJson(res, 200, {{"ok", true}});
    });

    // Taking a ContentReader leaves the body unread until the handler asks for it, so the limits
    // apply while it arrives. The cheap checks come first and playing the replay comes last.
    http.Post("/api/v1/runs", [this](const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& reader) {
        // The body is read to its end first (bounded in size and time), so the connection stays
        // in step whatever the answer.
        const auto deadline = std::chrono::steady_clock::now() + _def.bodyTimeout;
        std::string body;
        bool late = false;
        bool tooLarge = false;
        // Returning false stops the reading and makes `read` false too, so the two flags keep
        // which limit was hit.
        const bool read = reader([&](const char* data, size_t size) {
            if (std::chrono::steady_clock::now() > deadline) {
                late = true;
                return false;
            }
            // Tested before the append, so `body` stays within the limit. With the 65536 bytes the
            // message below names, 65000 held plus a piece of 1000 makes 66000 and stops.
            if (body.size() + size > SubmissionReader::kMaxReplayBytes) {
                tooLarge = true;
                return false;
            }
            body.append(data, size);
            return true;
        });
        // The library can set 413 from the declared length without calling the lambda. This goes
        // before the timeout test because `read` is false here too and would be reported as a 408.
        if (tooLarge || res.status == 413) {
            // Unread body bytes may remain, and on a reused connection they would be parsed as the
            // next request.
            res.set_header("Connection", "close");
            return SendRefusal(res, {413, "too-large", "a replay is at most 65536 bytes"});
        }
        // `!read` without `late` covers the stream's own deadline, a read timeout and a client
        // that hung up midway.
        if (late || !read) {
            res.set_header("Connection", "close");
            return SendRefusal(res, {408, "timeout", "the replay did not arrive in time"});
        }
        // Asked only once the body is complete, so a broken upload does not reach the limiter,
        // while a submission refused further down has already passed through it.
        if (!_limiter.Allow(req.remote_addr, std::chrono::steady_clock::now())) {
            res.set_header("Retry-After", "60");
            return SendRefusal(res, {429, "too-many-requests",
                                     "too many submissions from this address; wait a minute"});
        }
        // Player and name come from the URL's query because the body is the bare replay; an absent
        // parameter reads as an empty string.
        const auto submission = SubmissionReader::Read(req.get_param_value("player"),
                                                       req.get_param_value("name"), body);
        if (const auto* refusal = std::get_if<ApiRefusal>(&submission)) {
            return SendRefusal(res, *refusal);
        }
        // Holds this HTTP thread until the replay has its verdict.
        const auto answer = _service.Submit(std::get<Submission>(submission));
        if (const auto* refusal = std::get_if<ApiRefusal>(&answer)) {
            return SendRefusal(res, *refusal);
        }
        const auto& run = std::get<AcceptedRun>(answer);
        // `stored` and `duplicate` are separate tests, so both are false for an accepted outcome
        // that is neither.
        SendJson(res, run.status,
                 {{"run", run.runId},
                  {"date", run.date},
                  {"score", run.score},
                  {"turns", run.turns},
                  {"stored", run.outcome == RecordOutcome::Stored},
                  {"duplicate", run.outcome == RecordOutcome::Duplicate},
                  {"best", {{"run", run.bestRunId}, {"score", run.bestScore}}},
                  {"rank", run.rank},
                  {"players", run.players}});
    });

    http.Get(R"(/api/v1/runs/([^/]+))",
             [this](const httplib::Request& req, httplib::Response& res) {
                 const std::string id = req.matches[1];
                 // Eighteen digits always fit a signed 64-bit integer, whose largest value has
                 // nineteen, so std::stoll below cannot throw.
                 if (id.empty() || id.size() > 18 ||
                     id.find_first_not_of("0123456789") != std::string::npos) {
                     return SendRefusal(res, {400, "bad-run", "a run id is a positive number"});
                 }
                 const auto run = _service.Store().Run(std::stoll(id));
                 if (!run) return SendRefusal(res, {404, "no-such-run", "no run has this id"});
                 res.status = 200;
                 // Stored runs never change: a client may keep them.
                 res.set_header("Cache-Control", "public, max-age=86400, immutable");
                 // The body is the replay's bytes unchanged, so score and date travel as headers.
                 res.set_header("X-Upshot-Score", std::to_string(run->score));
                 res.set_header("X-Upshot-Date", run->date);
                 res.set_content(run->replay, "application/octet-stream");
             });

    http.Get(R"(/api/v1/daily/([^/]+)/top)", [this](const httplib::Request& req,
                                                    httplib::Response& res) {
        const std::string date = req.matches[1];
        if (!IsUtcDate(date)) return SendRefusal(res, {400, "bad-date", "a date is YYYY-MM-DD"});
        const int limit = IntParam(req, "limit", 10, 100);
        // Refuses both a literal 0, which IntParam accepts, and its -1.
        if (limit < 1) return SendRefusal(res, {400, "bad-limit", "limit is 1 to 100"});
        // Made an array from the start, so a day without rows is sent as [] and not null.
        json rows = json::array();
        for (const auto& row : _service.Store().Top(date, limit)) rows.push_back(RowJson(row));
        SendJson(res, 200,
                 {{"date", date}, {"players", _service.Store().Players(date)}, {"rows", rows}});
    });

    http.Get(R"(/api/v1/daily/([^/]+)/players/([^/]+))", [this](const httplib::Request& req,
                                                                httplib::Response& res) {
        const std::string date = req.matches[1];
        const std::string player = req.matches[2];
        if (!IsUtcDate(date)) return SendRefusal(res, {400, "bad-date", "a date is YYYY-MM-DD"});
        if (!SubmissionReader::IsPlayerId(player)) {
            return SendRefusal(
                res, {400, "bad-player", "player must be 8 to 64 letters, digits, '-' or '_'"});
        }
        const int around = IntParam(req, "around", 2, 10);
        // Unlike `limit`, 0 is accepted here; only IntParam's -1 is refused.
        if (around < 0) return SendRefusal(res, {400, "bad-around", "around is 0 to 10"});
        auto& store = _service.Store();
        const auto standing = store.Around(date, player, around);
        if (!standing) {
            return SendRefusal(res, {404, "no-run", "this player has no run on this day"});
        }
        json list = json::array();
        for (const auto& row : standing->rows) {
            json item = RowJson(row);
            // Matched by run id because names are not unique. Other rows lack the key altogether.
            if (row.runId == standing->runId) item["you"] = true;
            list.push_back(std::move(item));
        }
        SendJson(res, 200,
                 {{"date", date},
                  {"players", store.Players(date)},
                  {"rank", standing->rank},
                  {"run", standing->runId},
                  {"rows", list}});
    });

    // Must come after the API routes, which it would also match, and before the file route, so
    // that an unknown call is not looked up in the web folder.
    http.Get(R"(/api/.*)", [](const httplib::Request&, httplib::Response& res) {
        SendRefusal(res, {404, "not-found", "no such API call"});
    });

    http.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        const auto file = _files.Find(req.path, req.get_header_value("Accept-Encoding"));
        if (!file) return SendRefusal(res, {404, "not-found", "no such file"});
        res.status = 200;
        // A browser may keep its copy but must check with the server before using it, so a changed
        // page shows on the next load.
        res.set_header("Cache-Control", "no-cache");
        // One path can give different bytes by Accept-Encoding, and a cache has to keep them
        // apart.
        res.set_header("Vary", "Accept-Encoding");
        if (!file->contentEncoding.empty()) {
            res.set_header("Content-Encoding", file->contentEncoding);
        }
        res.set_header("X-Content-Type-Options", "nosniff");
        // Cross-origin isolation: the page's sound then reaches its audio worklet through
        // shared memory instead of a message a block (everything the page loads is its own).
        res.set_header("Cross-Origin-Opener-Policy", "same-origin");
        // Browsers grant shared memory only when both of these headers are present.
        res.set_header("Cross-Origin-Embedder-Policy", "require-corp");
        // Sent as a stream of known length: the library neither holds the whole file nor
        // compresses it again (a precompressed copy is already what the client asked for).
        std::error_code error;
        // The error_code form does not throw when the file has vanished since Find; the test below
        // turns that into a 404 instead of a 500.
        const auto size = std::filesystem::file_size(file->path, error);
        // The library calls the provider after this handler has returned, so the lambda's shared
        // pointer keeps the file open until the response is done.
        auto in = std::make_shared<std::ifstream>(file->path, std::ios::binary);
        if (error || !*in) return SendRefusal(res, {404, "not-found", "no such file"});
        res.set_content_provider(
            size, file->contentType, [in](size_t offset, size_t length, httplib::DataSink& sink) {
                char buffer[64 * 1024];
                // Seeks on each call because a range request can start anywhere. The library calls
                // again until the length is met: 150000 bytes go out as 65536, 65536 and 18928.
                in->seekg(static_cast<std::streamoff>(offset));
                in->read(buffer, static_cast<std::streamsize>(std::min(length, sizeof buffer)));
                const auto got = in->gcount();
                // Nothing is read if the file shrank after it was measured; false ends the
                // response, since the promised length cannot be met.
                if (got <= 0) return false;
                return sink.write(buffer, static_cast<size_t>(got));
            });
    });
}

}  // namespace upshot::server
