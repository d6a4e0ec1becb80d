/*
 * Turns the command line into a ServerOptions by looking each argument up in a map from option
 * name to a setter that checks the value and stores it. Parse goes through the arguments once,
 * from left to right, and stops at the first bad one with a message in `error`. A repeated option
 * overwrites the earlier value. The environment is consulted last, for the database location
 * alone.
 */
#include "server/ServerOptions.h"

#include <cstdlib>
#include <functional>
#include <map>

namespace upshot::server {

namespace {
// Accepts plain digits only, so signs, spaces and "80x" are refused, and leaves `out` untouched on
// failure. The nine-character limit keeps std::stoi from overflowing: 999999999 still fits a
// 32-bit int. Leading zeros count towards it.
bool ToInt(const std::string& text, int low, int high, int& out) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const int value = std::stoi(text);
    if (value < low || value > high) return false;
    out = value;
    return true;
}

bool ToNumber(const std::string& text, double low, double high, double& out) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text has to be used up, so "10s" is refused. The range test is written as a
    // negated "inside" because comparisons with NaN are false: "nan" fails it, where a test for
    // "outside" would let it through.
    if (text.empty() || *end != '\0' || !(value >= low && value <= high)) return false;
    out = value;
    return true;
}
}  // namespace

const char* ServerOptions::Usage() {
    // The defaults are plain text here, so changing one in the options means changing this line of
    // the help as well.
    return "usage: upshot-server [options]\n"
           "  --host ADDRESS          address to listen on (default 127.0.0.1)\n"
           "  --port N                port (default 8080; 0 picks a free one)\n"
           "  --web DIR               the page's files (default build-web)\n"
           "  --data DIR              folder of the SQLite database (default: the game's data "
           "folder)\n"
           "  --db PATH|URL           a SQLite file or postgresql://user@host/db (or UPSHOT_DB)\n"
           "  --assets DIR            the designer data replays are played with\n"
           "  --workers N             verification worker processes (default: cores - 1)\n"
           "  --queue N               submissions waiting for a worker (default 4 per worker)\n"
           "  --replay-seconds S      most processor time one replay may take (default 10)\n"
           "  --worker-memory-mb N    address space of one worker (default 512)\n"
           "  --header-seconds S      most time a request's headers may take (default 10)\n"
           "  --body-seconds S        most time a request body may take (default 10)\n"
           "  --http-threads N        connection threads (default 64)\n"
           "  --rate-limit N          submissions per minute per address (default 30; 0: none)\n"
           "  --rate-burst N          submissions an address may send at once (default 10)\n"
           "  --db-sessions N         database connections (default 8)\n";
}

std::optional<ServerOptions> ServerOptions::Parse(const std::vector<std::string>& args,
                                                  std::string& error) {
    ServerOptions options;
    using Setter = std::function<bool(const std::string&)>;
    // The setters capture `options` by reference and live no longer than this call. A new option
    // with a value needs an entry here and its line in Usage.
    const std::map<std::string, Setter> valued{
        {"--host",
         [&](const std::string& v) {
             // Stored before the check, but an empty value makes Parse return nothing, so it never
             // reaches the caller.
             options.host = v;
             return !v.empty();
         }},
        {"--port", [&](const std::string& v) { return ToInt(v, 0, 65535, options.port); }},
        {"--web",
         [&](const std::string& v) {
             options.webRoot = v;
             return !v.empty();
         }},
        {"--data",
         [&](const std::string& v) {
             options.dataDir = v;
             return !v.empty();
         }},
        {"--db",
         [&](const std::string& v) {
             options.db = v;
             return !v.empty();
         }},
        {"--assets",
         [&](const std::string& v) {
             options.assets = v;
             return !v.empty();
         }},
        {"--workers", [&](const std::string& v) { return ToInt(v, 1, 256, options.workers); }},
        {"--queue", [&](const std::string& v) { return ToInt(v, 1, 100000, options.queue); }},
        {"--replay-seconds",
         [&](const std::string& v) { return ToNumber(v, 0.1, 600, options.replaySeconds); }},
        {"--worker-memory-mb",
         [&](const std::string& v) { return ToInt(v, 64, 65536, options.workerMemoryMb); }},
        {"--header-seconds",
         [&](const std::string& v) { return ToNumber(v, 0.1, 600, options.headerSeconds); }},
        {"--body-seconds",
         [&](const std::string& v) { return ToNumber(v, 0.1, 600, options.bodySeconds); }},
        {"--http-threads",
         [&](const std::string& v) { return ToInt(v, 2, 4096, options.httpThreads); }},
        {"--rate-limit",
         [&](const std::string& v) { return ToNumber(v, 0, 1e9, options.ratePerMinute); }},
        {"--rate-burst",
         [&](const std::string& v) { return ToNumber(v, 1, 1e9, options.rateBurst); }},
        {"--db-sessions",
         [&](const std::string& v) { return ToInt(v, 1, 256, options.dbSessions); }},
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            // Does not end the loop: the remaining arguments are still checked, so "--help
            // --bogus" is an error.
            options.help = true;
        } else if (arg == "--verify-worker") {
            // Takes no value, like --help, and is not listed in Usage.
            options.verifyWorker = true;
        } else if (const auto found = valued.find(arg); found != valued.end()) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return std::nullopt;
            }
            // The increment consumes the value, so it is never read as an option itself: "--host
            // --port" sets the host to "--port". The message below relies on it too, as args[i] is
            // by then the value and `arg` still the option's name.
            if (!found->second(args[++i])) {
                error = arg + ": invalid value '" + args[i] + "'";
                return std::nullopt;
            }
        } else {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        }
    }
    // A location given with --db wins over UPSHOT_DB. A variable that is set but empty counts as
    // not set.
    if (options.db.empty()) {
        if (const char* env = std::getenv("UPSHOT_DB"); env && *env) options.db = env;
    }
    return options;
}

}  // namespace upshot::server
