/*
 * Backs the harnesses with a per-process scratch folder, plain file writes and one way to stop.
 * The first ScratchDir call makes the folder and registers its removal; later calls return the
 * same path. Failed writes end in Fail, so no harness goes on with a file it could not write.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/Log.h"

namespace upshot::fuzz {

namespace fs = std::filesystem;

void MuteLog() {
    Log::SetStderrEnabled(false);
}

namespace {

std::string MakeScratchDir() {
    std::string base = "/dev/shm";
    if (access(base.c_str(), W_OK) != 0) {
        const char* tmp = std::getenv("TMPDIR");
        base = tmp && *tmp ? tmp : "/tmp";
    }
    std::string pattern = base + "/upshot-fuzz-XXXXXX";
    // mkdtemp replaces the six X in place, so `pattern` itself holds the finished name afterwards.
    if (!mkdtemp(pattern.data())) Fail("cannot make a scratch folder under " + base);
    return pattern;
}

// Never freed: the exit handler runs after the static objects are destroyed.
const std::string* scratchDir = nullptr;

void RemoveScratchDir() {
    std::error_code ec;
    fs::remove_all(*scratchDir, ec);
}

}  // namespace

const std::string& ScratchDir() {
    if (!scratchDir) {
        scratchDir = new std::string(MakeScratchDir());
        std::atexit(RemoveScratchDir);
    }
    return *scratchDir;
}

void WriteFile(const std::string& path, std::string_view content) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), std::streamsize(content.size()));
    // Closing flushes the buffer, so the check below also sees a write that fails only then, or a
    // file that never opened.
    out.close();
    if (!out) Fail("cannot write " + path);
}

void EmptyFolder(const std::string& dir) {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec))
        fs::remove_all(entry.path(), ec);
}

void Fail(const std::string& message) {
    std::fprintf(stderr, "fuzz: %s\n", message.c_str());
    // abort skips the atexit handlers, so the scratch folder outlives a failed run.
    std::abort();
}

}  // namespace upshot::fuzz
