#include "platform/Storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/Log.h"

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
    throw StorageError(what + " " + path + ": " + std::strerror(error), error);
}

Storage::Fault& TheFault() {
    static Storage::Fault fault;
    return fault;
}

int FaultAt(Storage::Operation operation, const std::string& path) {
    return TheFault() ? TheFault()(operation, path) : 0;
}

/// Who may write the save folders, and why saving is not working right now.
struct SaveGuard {
    /// Folders this process holds the lock of: folder -> the lock file's descriptor.
    std::map<std::string, int> claimed;
    /// Folders another process held when this one tried: folder -> the descriptor to retry on.
    std::map<std::string, int> heldElsewhere;
    std::string refusedReason;
    std::string writeBackProblem;
    std::string writeProblem;
};

SaveGuard& Guard() {
    static SaveGuard guard;
    return guard;
}

bool IsWithin(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
    return path.size() == folder.size() || path[folder.size()] == '/' || folder.back() == '/';
}

bool InSaveFolder(const std::string& path) {
    return IsWithin(path, Storage::PersistentDataPath());
}

/// What the player is told about a failed save, from the error behind it.
std::string ProblemOf(int error) {
    switch (error) {
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return "storage full";
        case EWOULDBLOCK:
            return "the game is open in another window";
        case ELOOP:
        case EISDIR:
        case EINVAL:
            return "a save file is not a plain file";
        default:
            return "the save folder can't be written";
    }
}

void CleanTemporaries(const std::string& folder);

/// Refuses a write into a save folder that another process or tab holds; retries the lock
/// first, so that a copy started second takes over once the first has closed.
void CheckMayWrite(const std::string& path) {
    SaveGuard& guard = Guard();
    if (!guard.refusedReason.empty() && InSaveFolder(path))
        throw StorageError("Not saving " + path + ": " + guard.refusedReason, EPERM);
    for (auto it = guard.heldElsewhere.begin(); it != guard.heldElsewhere.end(); ++it) {
        if (!IsWithin(path, it->first)) continue;
        if (::flock(it->second, LOCK_EX | LOCK_NB) != 0)
            throw StorageError(
                "Not saving " + path + ": another copy of the game is saving in " + it->first,
                EWOULDBLOCK);
        const std::string folder = it->first;
        guard.claimed[folder] = it->second;
        guard.heldElsewhere.erase(it);
        CleanTemporaries(folder);
        Log::Info("The other copy of the game has let go of " + folder + "; this one saves now");
        return;
    }
}

/// Runs one write into the file system, keeping SaveProblem up to date for the save folder.
template <class Write>
void Guarded(const std::string& path, Write&& write) {
    const bool saveFolder = InSaveFolder(path);
    try {
        CheckMayWrite(path);
        write();
    } catch (const StorageError& e) {
        if (saveFolder) Guard().writeProblem = ProblemOf(e.Code());
        throw;
    } catch (const std::filesystem::filesystem_error& e) {
        if (saveFolder) Guard().writeProblem = ProblemOf(e.code().value());
        throw StorageError(e.what(), e.code().value());
    }
    if (saveFolder) Guard().writeProblem.clear();
}

/// Refuses a target that is not a regular file: writing would go through a link or into a
/// device or FIFO, or fail half-way on a folder.
void CheckPlainTarget(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return;
        Fail("Cannot write", path, errno);
    }
    if (S_ISREG(info.st_mode)) return;
    const char* what = S_ISLNK(info.st_mode)   ? "a link"
                       : S_ISDIR(info.st_mode) ? "a folder"
                                               : "a special file";
    const int code = S_ISLNK(info.st_mode) ? ELOOP : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    // The callers warn with this message; a second line here would say the same.
    throw StorageError("Refusing to write " + path + ": it is " + what + ", not a regular file",
                       code);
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
    if (int error = FaultAt(Storage::Operation::Write, path); error != 0) {
        // Half of it reaches the file, then the disk is full.
        const ssize_t half = ::write(fd, data, left / 2);
        (void)half;
        Fail("Cannot write", path, error);
    }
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
        throw StorageError("Cannot create folder " + dir + ": " + ec.message(), ec.value());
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
    // Non-blocking, so that a FIFO put where a file should be cannot hang the game; it is
    // refused below like every other thing that is not a regular file.
    if (int error = FaultAt(Operation::Read, path); error != 0) Fail("Cannot read", path, error);
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) Fail("Cannot read", path, errno);
    FileDescriptor file(fd);
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) Fail("Cannot read", path, errno);
    if (!S_ISREG(info.st_mode)) Fail("Cannot read", path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    ::fcntl(file.Get(), F_SETFL, ::fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);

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
    Guarded(path, [&] {
        const std::string dir = ParentOf(path);
        EnsureFolder(dir);
        CheckPlainTarget(path);

        // A fresh name each time, created exclusively: a link or file planted under a
        // temporary name is never written through, and two writers never share one.
        std::string temporary = TemporaryPathFor(path) + "XXXXXX";
        int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) Fail("Cannot write", TemporaryPathFor(path), errno);
        FileDescriptor file(fd);
        try {
            struct stat info {};
            if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
                Fail("Cannot write", temporary, EINVAL);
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
    });
}

void Storage::AppendLine(const std::string& path, const std::string& line) {
    Guarded(path, [&] {
        EnsureFolder(ParentOf(path));
        // No link is followed and a FIFO does not block the open; both are refused below. Read
        // too: the last byte tells whether an earlier line was cut short.
        int fd = ::open(path.c_str(),
                        O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0) {
            const int error = errno;
            if (error == ELOOP || error == ENXIO || error == EISDIR) CheckPlainTarget(path);
            Fail("Cannot append to", path, error);
        }
        FileDescriptor file(fd);
        struct stat info {};
        if (::fstat(file.Get(), &info) != 0) Fail("Cannot append to", path, errno);
        if (!S_ISREG(info.st_mode)) CheckPlainTarget(path);

        std::string data;
        char last = '\n';
        if (info.st_size > 0 && ::pread(file.Get(), &last, 1, info.st_size - 1) == 1 &&
            last != '\n')
            data = "\n";  // the end of a line an earlier crash cut short
        data += line;
        data += '\n';
        try {
            WriteAll(file.Get(), data, path);
            if (::fsync(file.Get()) != 0) Fail("Cannot flush", path, errno);
        } catch (...) {
            // Whole lines or nothing: take back the part that did get written.
            if (::ftruncate(file.Get(), info.st_size) != 0) {
                // Nothing more can be done; the next append ends the cut line.
            }
            throw;
        }
        if (int error = file.Close(); error != 0) Fail("Cannot append to", path, error);
        ++ChangeCounter();
    });
}

uint64_t Storage::FileSize(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    return static_cast<uint64_t>(info.st_size);
}

bool Storage::RotateFile(const std::string& path, const std::string& olderPath) {
    bool rotated = false;
    Guarded(path, [&] {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT) return;
            Fail("Cannot rotate", path, errno);
        }
        CheckPlainTarget(path);
        CheckPlainTarget(olderPath);
        if (::rename(path.c_str(), olderPath.c_str()) != 0) Fail("Cannot rotate", path, errno);
        ++ChangeCounter();
        SyncFolder(ParentOf(path));
        rotated = true;
    });
    return rotated;
}

bool Storage::Delete(const std::string& path) {
    bool deleted = false;
    Guarded(path, [&] {
        if (::unlink(path.c_str()) == 0) {
            ++ChangeCounter();
            deleted = true;
            return;
        }
        if (errno != ENOENT) Fail("Cannot delete", path, errno);
    });
    return deleted;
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

bool Storage::IsTemporaryName(const std::string& name) {
    // "NAME.tmp" is what builds that used one fixed name left; "NAME.tmpXXXXXX" is ours.
    const size_t at = name.rfind(".tmp");
    if (at == std::string::npos || at == 0) return false;
    const std::string tail = name.substr(at + 4);
    if (tail.empty()) return true;
    return tail.size() == 6 &&
           std::all_of(tail.begin(), tail.end(), [](char c) { return std::isalnum(uint8_t(c)); });
}

namespace {

void CleanTemporaries(const std::string& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        // Unlinking a link removes the link only; folders are left to whoever made them.
        if (Storage::IsTemporaryName(name) && !it->is_directory(typeError))
            ::unlink(it->path().c_str());
    }
}

}  // namespace

bool Storage::ClaimPersistentDataPath() {
    const std::string folder = PersistentDataPath();
    SaveGuard& guard = Guard();
    if (guard.claimed.count(folder) != 0) return true;
    if (guard.heldElsewhere.count(folder) != 0) {
        try {
            CheckMayWrite(Join(folder, ".lock"));
            return true;
        } catch (const StorageError&) {
            return false;
        }
    }
    // A process saves into one folder at a time: the folders it saved into before are let go.
    ReleaseClaims();
    EnsureFolder(folder);
    const std::string lockPath = Join(folder, ".lock");
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Without a lock file (a read-only folder, a link planted there) nothing can be
        // claimed; the saves themselves then fail or succeed on their own.
        Log::Warning("Cannot lock the save folder " + folder + ": " + std::strerror(errno));
        return true;
    }
    if (fd <= 2) {
        // With a standard stream closed the lock would take its number, and whatever reads
        // that stream (a script on standard input) would read the lock file instead.
        const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        ::close(fd);
        fd = high;
        if (fd < 0) {
            Log::Warning("Cannot lock the save folder " + folder + ": " + std::strerror(errno));
            return true;
        }
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        guard.claimed[folder] = fd;
        CleanTemporaries(folder);
        return true;
    }
    if (errno == EWOULDBLOCK) {
        guard.heldElsewhere[folder] = fd;
        guard.writeProblem = ProblemOf(EWOULDBLOCK);
        Log::Warning("Another copy of the game is saving in " + folder +
                     "; this copy saves nothing until that one closes");
        return false;
    }
    // A file system without locks: there is no second writer to keep out that it could see.
    ::close(fd);
    guard.claimed[folder] = -1;
    return true;
}

void Storage::ReleaseClaims() {
    SaveGuard& guard = Guard();
    for (auto& [folder, fd] : guard.claimed)
        if (fd >= 0) ::close(fd);
    for (auto& [folder, fd] : guard.heldElsewhere) ::close(fd);
    guard.claimed.clear();
    guard.heldElsewhere.clear();
    guard.writeProblem.clear();
}

void Storage::RefuseSaves(const std::string& reason) {
    Guard().refusedReason = reason;
}

void Storage::ReportWriteBackProblem(const std::string& problem) {
    Guard().writeBackProblem = problem;
}

const std::string& Storage::SaveProblem() {
    // A reference, so that the HUD can ask every frame without allocating.
    static const std::string otherCopy = ProblemOf(EWOULDBLOCK);
    const SaveGuard& guard = Guard();
    if (!guard.refusedReason.empty()) return guard.refusedReason;
    for (const auto& [folder, fd] : guard.heldElsewhere)
        if (IsWithin(PersistentDataPath(), folder)) return otherCopy;
    if (!guard.writeBackProblem.empty()) return guard.writeBackProblem;
    return guard.writeProblem;
}

void Storage::SetFault(Storage::Fault fault) {
    TheFault() = std::move(fault);
}

void Storage::SetWriteHook(WriteHook hook) {
    Hook() = std::move(hook);
}

}  // namespace upshot
