/*
 * Gives each server test an empty database on the engine it names. For PostgreSQL, one cluster per
 * process is started on first use, or taken from the environment, and each request creates a
 * separately named database in it. The cluster's record is a static object whose destructor stops
 * a cluster started here when the process exits. SQLite needs only a file in the caller's folder.
 */
#include "server/ServerTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "server/PostgresDatabase.h"
#include "server/SqliteDatabase.h"

namespace upshot::test {

namespace {
struct Cluster {
    std::string folder;
    std::string url;
    ~Cluster() {
        // The folder stays empty when the URL came from the environment, so a cluster the tests
        // did not start is left running.
        if (folder.empty()) return;
        const std::string command =
            std::string(UPSHOT_PG_CLUSTER_SCRIPT) + " stop '" + folder + "' >/dev/null 2>&1";
        [[maybe_unused]] const int status = std::system(command.c_str());
        std::error_code error;
        // The folder is the "c" inside the temporary one, so its parent is removed. The error_code
        // form keeps a failed removal from throwing in a destructor.
        std::filesystem::remove_all(std::filesystem::path(folder).parent_path(), error);
    }
};

Cluster& TheCluster() {
    static Cluster cluster;
    return cluster;
}
}  // namespace

const std::string& TestPostgresUrl() {
    // A failure is stored, not thrown inside call_once, which would run the start again on the
    // next call. Later callers get the same message at once.
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        Cluster& cluster = TheCluster();
        if (const char* given = std::getenv("UPSHOT_TEST_PG_URL"); given && *given) {
            cluster.url = given;
            return;
        }
        std::string pattern = "/tmp/upshot-pg-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            failure = "cannot make a folder for the test cluster";
            return;
        }
        // The cluster may run as another (unprivileged) user, who must reach its folder inside.
        chmod(pattern.c_str(), 0711);
        const std::string command =
            std::string(UPSHOT_PG_CLUSTER_SCRIPT) + " start '" + pattern + "/c' 2>&1";
        // Set before the script runs, so a cluster that starts only halfway is still stopped and
        // removed at exit.
        cluster.folder = pattern + "/c";
        FILE* pipe = popen(command.c_str(), "r");
        std::string output;
        char buffer[512];
        while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
        const int status = pipe ? pclose(pipe) : -1;
        while (!output.empty() && output.back() == '\n') output.pop_back();
        // The script may print other lines first; its last line must be the URL, and on failure
        // that line becomes the message.
        const auto lastLine =
            output.substr(output.rfind('\n') == std::string::npos ? 0 : output.rfind('\n') + 1);
        if (status != 0 || lastLine.rfind("postgresql://", 0) != 0) {
            failure = "the PostgreSQL test cluster did not start: " + lastLine;
            return;
        }
        cluster.url = lastLine;
    });
    if (!failure.empty()) throw std::runtime_error(failure);
    return TheCluster().url;
}

std::string FreshPostgresDatabase() {
    static std::atomic<int> counter{0};
    const std::string& url = TestPostgresUrl();
    // The process id keeps test processes sharing one cluster apart, and the counter separates
    // databases within a process: process 412 makes t412_1, then t412_2.
    const std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    {
        server::PostgresDatabase maintenance(url, 1);
        auto session = maintenance.Acquire();
        session->RunScript("CREATE DATABASE " + name);
    }
    // The URL names its database in the path: postgresql:///upshot?host=...
    const auto slash = url.find('/', url.find("://") + 3);
    const auto query = url.find('?', slash);
    return url.substr(0, slash + 1) + name + (query == std::string::npos ? "" : url.substr(query));
}

std::unique_ptr<server::SqlDatabase> OpenTestDatabase(const std::string& engine, const TempDir& dir,
                                                      int sessions) {
    if (engine == "postgresql") {
        return std::make_unique<server::PostgresDatabase>(FreshPostgresDatabase(), sessions);
    }
    // Any name other than "postgresql" ends here. The file name is fixed, so separate databases
    // need separate folders.
    return std::make_unique<server::SqliteDatabase>(dir.Path() + "/runs.sqlite", sessions);
}

}  // namespace upshot::test
