#include "platform/Storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace upshot {

namespace {

std::optional<std::string>& ConfiguredPath() {
    static std::optional<std::string> path;
    return path;
}

Storage::WriteHook& Hook() {
    static Storage::WriteHook hook;
    return hook;
}

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
    throw std::runtime_error(what + " " + path + ": " + std::strerror(error));
}

std::string ParentOf(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

/// Closes a descriptor on every exit path; errors of close on the write path are checked
/// explicitly before release.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : _fd(fd) {}
    ~FileDescriptor() {
        if (_fd >= 0) ::close(_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return _fd; }
    /// Closes now; returns the errno of a failed close, or 0.
    int Close() {
        int fd = std::exchange(_fd, -1);
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int _fd;
};

void WriteAll(int fd, const std::string& text, const std::string& path) {
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot write", path, errno);
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
}

void SyncFolder(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Fail("Cannot open folder", dir, errno);
    FileDescriptor folder(fd);
    // Some file systems do not support syncing a folder; the rename itself has happened, so
    // only real I/O errors count.
    if (::fsync(folder.Get()) != 0 && errno != EINVAL && errno != ENOTSUP) {
        Fail("Cannot flush folder", dir, errno);
    }
}

void EnsureFolder(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        throw std::runtime_error("Cannot create folder " + dir + ": " + ec.message());
    }
}

uint64_t& ChangeCounter() {
    static uint64_t count = 0;
    return count;
}

}  // namespace

uint64_t Storage::ChangeCount() {
    return ChangeCounter();
}

void Storage::SetPersistentDataPath(std::string dir) {
    ConfiguredPath() = std::move(dir);
}

const std::string& Storage::PersistentDataPath() {
    auto& path = ConfiguredPath();
    if (!path) path = DefaultPersistentDataPath();
    return *path;
}

bool Storage::HasPersistentDataPath() {
    return ConfiguredPath().has_value();
}

std::string Storage::DefaultPersistentDataPath() {
    return DefaultPersistentDataPath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

std::string Storage::DefaultPersistentDataPath(const char* xdgDataHome, const char* home) {
    // The XDG base directory rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/') return Join(xdgDataHome, "upshot");
    if (home != nullptr && home[0] != '\0') return Join(Join(home, ".local/share"), "upshot");
    return "upshot-data";
}

std::string Storage::ExecutableFolder() {
#ifdef __linux__
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && self.is_absolute()) return self.parent_path().string();
#endif
    return "";
}

std::string Storage::ReadAllText(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail("Cannot read", path, errno);
    FileDescriptor file(fd);
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) Fail("Cannot read", path, errno);
    if (!S_ISREG(info.st_mode)) Fail("Cannot read", path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);

    std::string text;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot read", path, errno);
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

void Storage::WriteAllText(const std::string& path, const std::string& text) {
    const std::string dir = ParentOf(path);
    EnsureFolder(dir);
    const std::string temporary = TemporaryPathFor(path);

    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("Cannot write", temporary, errno);
    FileDescriptor file(fd);
    try {
        WriteAll(file.Get(), text, temporary);
        if (::fsync(file.Get()) != 0) Fail("Cannot flush", temporary, errno);
        if (int error = file.Close(); error != 0) Fail("Cannot write", temporary, error);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }

    if (Hook()) Hook()(WriteStage::TemporaryWritten, path);

    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        Fail("Cannot replace", path, error);
    }

    ++ChangeCounter();
    if (Hook()) Hook()(WriteStage::Renamed, path);

    SyncFolder(dir);
}

bool Storage::Delete(const std::string& path) {
    if (::unlink(path.c_str()) == 0) {
        ++ChangeCounter();
        return true;
    }
    if (errno == ENOENT) return false;
    Fail("Cannot delete", path, errno);
}

bool Storage::Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<std::string> Storage::KeptCopyPaths(const std::string& copyPath) {
    std::vector<std::string> paths{copyPath};
    for (int i = 1; i <= 9; ++i) paths.push_back(copyPath + "." + std::to_string(i));
    return paths;
}

std::string Storage::WriteKeptCopy(const std::string& copyPath, const std::string& text) {
    std::string problems;
    for (const std::string& path : KeptCopyPaths(copyPath)) {
        if (path != copyPath) {
            // Only a free name: whatever stands at a numbered name may be an earlier copy.
            struct stat info {};
            if (::lstat(path.c_str(), &info) == 0 || errno != ENOENT) continue;
        }
        try {
            WriteAllText(path, text);
            return path;
        } catch (const std::exception& e) {
            if (!problems.empty()) problems += "; ";
            problems += e.what();
        }
    }
    throw std::runtime_error("Cannot keep a copy at " + copyPath +
                             " or at a free numbered name beside it" +
                             (problems.empty() ? std::string() : " (" + problems + ")"));
}

std::vector<std::string> Storage::ListFiles(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return names;
    std::filesystem::directory_iterator it(dir, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError)) names.push_back(it->path().filename().string());
    }
    if (ec) throw std::runtime_error("Cannot list " + dir + ": " + ec.message());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Storage::Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

std::string Storage::TemporaryPathFor(const std::string& path) {
    return path + ".tmp";
}

void Storage::SetWriteHook(WriteHook hook) {
    Hook() = std::move(hook);
}

}  // namespace upshot
