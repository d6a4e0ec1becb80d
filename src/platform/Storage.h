#pragma once
/// The storage service: the app's persistent data folder and whole-file text access. Game code
/// reaches the file system only through here, so another platform needs only a new Storage.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace upshot {

/// A failed file operation: the message names the path; Code() is the errno value behind it
/// (ENOSPC for a full disk, ELOOP for a link refused, EWOULDBLOCK for a folder another process
/// saves into).
class StorageError : public std::runtime_error {
public:
    StorageError(const std::string& message, int code) : std::runtime_error(message), _code(code) {}
    int Code() const { return _code; }

private:
    int _code;
};

class Storage {
public:
    /// Sets the folder that holds the player's saved data (key-value store, progress file).
    /// The folder is created on the first write into it.
    static void SetPersistentDataPath(std::string dir);
    /// The persistent data folder; DefaultPersistentDataPath() when none has been set.
    static const std::string& PersistentDataPath();
    /// True once SetPersistentDataPath has been called.
    static bool HasPersistentDataPath();

    /// `$XDG_DATA_HOME/upshot` when XDG_DATA_HOME is an absolute path, else
    /// `$HOME/.local/share/upshot`, else `./upshot-data` when HOME is unset too.
    static std::string DefaultPersistentDataPath();
    /// The same rule on given values (nullptr meaning unset), so it can be checked without
    /// touching the process environment.
    static std::string DefaultPersistentDataPath(const char* xdgDataHome, const char* home);

    /// The folder that holds the running program (Linux: from /proc/self/exe, so symbolic
    /// links to the program resolve to the real file); "" when the system does not say. The
    /// game finds its installed data relative to it, which keeps an install relocatable.
    static std::string ExecutableFolder();

    /// The whole content of the regular file at `path`. Throws std::runtime_error naming the
    /// path when it cannot be read (missing, a folder, no permission).
    static std::string ReadAllText(const std::string& path);

    /// Replaces the file at `path` with `text` atomically: the text goes to a new temporary file
    /// with a unique name in the same folder (created exclusively, never through a link), which
    /// is flushed to disk and renamed over `path`, then the folder is flushed. An interruption at
    /// any point leaves either the old or the new content, never a mix, and two writers never
    /// share a temporary file. A `path` that is a link, a folder or a special file (a FIFO, a
    /// device) is refused and never written through. Missing parent folders are created. Throws
    /// StorageError naming the path; writes into a save folder this process may not write
    /// (SaveProblem) are refused the same way.
    static void WriteAllText(const std::string& path, const std::string& text);

    /// Appends `line` and a line break to the file at `path` (created when missing): the whole
    /// line or nothing, even when the disk fills up halfway. A last line that an earlier crash
    /// cut short is ended first, so the new line stands on its own. Links, folders and special
    /// files are refused as by WriteAllText. Throws StorageError naming the path.
    static void AppendLine(const std::string& path, const std::string& line);

    /// The size in bytes of the regular file at `path` (not followed through a link); 0 when
    /// there is none.
    static uint64_t FileSize(const std::string& path);

    /// Renames the regular file at `path` over `olderPath` (an older copy kept there goes);
    /// returns false when there is no file at `path`. Links and special files at either name are
    /// refused. Throws StorageError naming the path.
    static bool RotateFile(const std::string& path, const std::string& olderPath);

    /// Deletes the file at `path`; returns false when there was none. Throws std::runtime_error
    /// naming the path on any other failure.
    static bool Delete(const std::string& path);

    /// How many files WriteAllText has replaced and Delete has removed so far. A platform whose
    /// files live in memory until written back (the browser) writes them back when it changes.
    static uint64_t ChangeCount();

    /// True when a regular file exists at `path`.
    static bool Exists(const std::string& path);

    /// Keeps `text`, the content of an unreadable file that is about to be replaced: writes it
    /// to `copyPath` (replacing an earlier copy kept there) or, when that cannot be written, to
    /// the first of KeptCopyPaths(copyPath) where nothing exists yet. Returns the path written.
    /// Throws std::runtime_error naming the names tried when none could be written, so that
    /// the caller leaves the original alone.
    static std::string WriteKeptCopy(const std::string& copyPath, const std::string& text);
    /// `copyPath`, then `copyPath`.1 to `copyPath`.9: the names WriteKeptCopy tries, in order.
    static std::vector<std::string> KeptCopyPaths(const std::string& copyPath);

    /// Names of the regular files directly in the folder `dir`, sorted by byte value; none
    /// when the folder does not exist. Throws std::runtime_error naming the folder when it
    /// cannot be listed.
    static std::vector<std::string> ListFiles(const std::string& dir);

    /// `dir` + "/" + `name`, without doubling a trailing slash.
    static std::string Join(const std::string& dir, const std::string& name);

    /// The start of the names of the temporary files WriteAllText makes for `path` (siblings of
    /// it: this text and six more characters).
    static std::string TemporaryPathFor(const std::string& path);
    /// True when `name` (a file name without folder) is one of WriteAllText's temporary files.
    static bool IsTemporaryName(const std::string& name);

    /// Claims the persistent data folder for this process's saves with an advisory lock (flock)
    /// on its file `.lock`, so that two copies of the game never write one folder at once. Also
    /// removes the temporary files that interrupted writes left there. Returns false when
    /// another process holds the folder: this process's writes into it are then refused (with
    /// SaveProblem saying why) until that process lets go, which each refused write checks
    /// again, so saving resumes by itself. Claiming a folder this process holds is a no-op.
    static bool ClaimPersistentDataPath();
    /// Lets go of every folder this process claimed (tests; the end of the process does it too).
    static void ReleaseClaims();

    /// Refuses every write into the persistent data folder with `reason` (shown to the player
    /// as SaveProblem), or allows them again when `reason` is empty. The page uses it when
    /// another tab of the game holds the saved data.
    static void RefuseSaves(const std::string& reason);
    /// Records that the saved files could not be written back to the platform's storage (the
    /// page's IndexedDB): `problem` (e.g. "storage full"), or "" once they could again.
    static void ReportWriteBackProblem(const std::string& problem);
    /// Why the player's progress is not being saved right now ("storage full", "the game is
    /// open in another window", ...), or "" while saving works. Set by the last failed write
    /// into the persistent data folder and cleared by the next one that succeeds.
    static const std::string& SaveProblem();

    /// What a simulated fault strikes: reading a file, or writing data into one.
    enum class Operation { Read, Write };
    /// A fault to simulate at an operation on the file at `path`: an errno value (EACCES for a
    /// file this user may not read, ENOSPC for a full disk), or 0 for none. A read fails at
    /// once; a write fails after half of its data went to the file, as on a disk that fills up
    /// in the middle. Tests only (mode 000 files stay readable to root); an empty function
    /// removes it.
    using Fault = std::function<int(Operation operation, const std::string& path)>;
    static void SetFault(Fault fault);

    /// Stages of an atomic write at which a test can interrupt it.
    enum class WriteStage {
        TemporaryWritten,  ///< the temporary file is complete and flushed; `path` untouched
        Renamed,           ///< the temporary file has replaced `path`; folder not yet flushed
    };
    /// Called at each stage with the target path; a hook that throws aborts the write there,
    /// the way a crash or power loss would (the temporary file is left behind). Tests only;
    /// an empty function removes the hook.
    using WriteHook = std::function<void(WriteStage, const std::string& path)>;
    static void SetWriteHook(WriteHook hook);
};

}  // namespace upshot
