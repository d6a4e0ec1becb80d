#pragma once
/// The storage service: the app's persistent data folder and whole-file text access. Game code
/// reaches the file system only through here, so another platform needs only a new Storage.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace upshot {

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

    /// Replaces the file at `path` with `text` atomically: the text goes to a temporary file in
    /// the same folder, which is flushed to disk and renamed over `path`, then the folder is
    /// flushed. An interruption at any point leaves either the old or the new content, never a
    /// mix. Missing parent folders are created. Throws std::runtime_error naming the path.
    static void WriteAllText(const std::string& path, const std::string& text);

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

    /// The temporary file WriteAllText uses for `path` (a sibling of it).
    static std::string TemporaryPathFor(const std::string& path);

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
