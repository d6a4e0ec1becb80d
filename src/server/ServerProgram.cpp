/*
 * Turns the command line into one of two roles: the HTTP server, or a worker that checks replays
 * over stdin and stdout. The server gives its worker pool a command that runs this same executable
 * with --verify-worker, the memory limit and the designer data folder, so both roles go through
 * the same parsing. It settles the database location and the data folder first, then blocks the
 * stop signals, and only then builds the database, store, pool, service and HTTP front. A separate
 * thread waits for a stop signal while the calling thread listens.
 */
#include "server/ServerProgram.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/AssetsLocation.h"
#include "server/ApiServer.h"
#include "server/RunStore.h"
#include "server/ServerOptions.h"
#include "server/VerifyWorker.h"
#include "server/WorkerPool.h"

namespace {
using namespace upshot::server;

// XDG_DATA_HOME wins over HOME, and a variable set to the empty string counts as unset. With
// neither, the folder is relative to the current directory, so a start from elsewhere uses another
// leaderboard.
std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return std::string(xdg) + "/upshot";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::string(home) + "/.local/share/upshot";
    }
    return "upshot-data";
}

// Reading the link gives the running binary's own path, even when argv[0] was relative or found
// through PATH. If the link cannot be read, the bare program name is used.
std::string SelfPath() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("upshot-server") : path.string();
}

int RunWorker(const ServerOptions& options, const ServerRules& rules) {
    // Set before the verifier is made, so loading the designer data counts against the limit too.
    // The shift turns MiB into bytes: 512 << 20 is 536870912.
    VerifyWorker::LimitProcess(static_cast<size_t>(options.workerMemoryMb) << 20);
    try {
        auto verifier = rules.makeVerifier(options.assets);
        // Descriptors 0 and 1 carry the exchange with the server, which is why errors here go to
        // stderr and not stdout.
        return VerifyWorker::Serve(*verifier, 0, 1);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "upshot-server worker: %s\n", error.what());
        return 2;
    }
}

int RunServer(const ServerOptions& options, const ServerRules& rules) {
    std::string location = options.db;
    // The folder is made only for the default file: SQLite can create a missing file but not its
    // missing parent folders.
    if (location.empty()) {
        const std::string data = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
        std::error_code error;
        std::filesystem::create_directories(data, error);
        if (error) {
            std::fprintf(stderr, "upshot-server: cannot create the data folder %s: %s\n",
                         data.c_str(), error.message().c_str());
            return 2;
        }
        location = data + "/leaderboard.sqlite";
    }
    std::string assets = options.assets;
    // Resolved once here, so missing designer data stops the start and the worker command names an
    // explicit folder.
    if (assets.empty()) {
        const auto found = upshot::AssetsLocation::Find("");
        if (found.folder.empty()) {
            std::fprintf(stderr, "upshot-server: %s\n", found.NotFoundMessage().c_str());
            return 2;
        }
        assets = found.folder;
    }

    // Every thread started from here on leaves the stop signals to the waiting thread below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A new thread inherits its creator's signal mask, so this has to come before the objects
    // below are built. sigwait also needs the signals blocked, or their default action would end
    // the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // hardware_concurrency may return 0 for an unknown count, which is read as one core. With the
    // default options, 8 cores give 7 workers and a queue of 28; one core gives 1 worker and a
    // queue of 4.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    WorkerPoolDef poolDef;
    poolDef.workers = options.workers > 0 ? options.workers : std::max(1, cores - 1);
    poolDef.queueLimit = options.queue > 0 ? options.queue : 4 * poolDef.workers;
    poolDef.timeLimit =
        std::chrono::milliseconds(static_cast<int64_t>(options.replaySeconds * 1000));
    poolDef.wallLimit = 6 * poolDef.timeLimit;
    poolDef.command = {SelfPath(),           "--verify-worker",
                       "--worker-memory-mb", std::to_string(options.workerMemoryMb),
                       "--assets",           assets};

    try {
        // Locals are destroyed in reverse order, so the service, whose callback refers to the
        // pool, goes before the pool, and the database goes last.
        auto database = OpenSqlDatabase(location, options.dbSessions);
        RunStore store(*database);
        WorkerPool pool(poolDef);
        LeaderboardService service(
            store, [&pool](std::string_view replay) { return pool.Verify(replay); },
            rules.dailySeed, [] { return std::chrono::system_clock::now(); });

        ApiServerDef def;
        def.webRoot = options.webRoot;
        def.bodyTimeout =
            std::chrono::milliseconds(static_cast<int64_t>(options.bodySeconds * 1000));
        def.headerTimeout =
            std::chrono::milliseconds(static_cast<int64_t>(options.headerSeconds * 1000));
        def.httpThreads = options.httpThreads;
        def.submissionsPerMinute = options.ratePerMinute;
        def.submissionBurst = options.rateBurst;
        ApiServer api(def, service);
        // Binding apart from listening gives the real port for the message below, also when port 0
        // was asked for.
        const int port = api.Bind(options.host, options.port);
        if (port < 0) {
            std::fprintf(stderr, "upshot-server: cannot listen on %s:%d\n", options.host.c_str(),
                         options.port);
            return 2;
        }
        if (!std::filesystem::is_regular_file(std::filesystem::path(options.webRoot) /
                                              "index.html")) {
            std::fprintf(stderr,
                         "upshot-server: no page in %s (run `make web`); serving the API only\n",
                         options.webRoot.c_str());
        }
        std::printf(
            "upshot-server: the game and its leaderboard at http://%s:%d/ (database %s, "
            "%d verification workers)\n",
            options.host.c_str(), port, database->Describe().c_str(), poolDef.workers);
        // stdout is fully buffered when it is a pipe or a file, and Listen blocks, so without the
        // flush the address could stay unseen.
        std::fflush(stdout);

        std::atomic<bool> listening{true};
        std::thread stopper([&] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            // A signal in the first instant may come before the listening loop runs: ask until
            // it has ended.
            while (listening) {
                api.Stop();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        const bool served = api.Listen();
        // Must come before the join, since the stopper loops until it sees false. If a signal has
        // already woken the stopper, the extra SIGTERM just stays pending, because it is blocked.
        listening = false;
        // Listen returned on its own (not by a signal): wake the stopper so it can be joined.
        kill(getpid(), SIGTERM);
        stopper.join();
        return served ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "upshot-server: %s\n", error.what());
        return 2;
    }
}
}  // namespace

namespace upshot::server {

int RunServerProgram(int argc, char** argv, const ServerRules& rules) {
    std::string error;
    const auto options =
        ServerOptions::Parse(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "upshot-server: %s\n%s", error.c_str(), ServerOptions::Usage());
        return 2;
    }
    // Checked before the role is chosen, so --help together with --verify-worker still prints the
    // usage.
    if (options->help) {
        std::printf("%s", ServerOptions::Usage());
        return 0;
    }
    return options->verifyWorker ? RunWorker(*options, rules) : RunServer(*options, rules);
}

}  // namespace upshot::server
