#pragma once
/// The engine's key-value store: small named integers and texts that outlive a scene and a run
/// (the tutorial flag). Kept in one JSON file in the persistent data folder, rewritten
/// atomically on every change. It never stops the game: an unreadable file reads as an empty
/// store (its content is kept beside it, or, when no copy can be made, the file is left alone
/// and changes stay in memory) and a failed write leaves the value in memory.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace upshot {

class KeyValueStore {
public:
    /// Name of the store's file inside the persistent data folder.
    static constexpr const char* FileName = "prefs.json";

    /// A store kept in the file at `filePath`, read at once.
    explicit KeyValueStore(std::string filePath);

    /// The process-wide store in the current persistent data folder. Reloaded from the new
    /// folder when Storage::SetPersistentDataPath has changed it since the last call.
    static KeyValueStore& Instance();
    /// Forgets the process-wide store; the next Instance() reads its file again, as a new run
    /// of the app would.
    static void ResetInstance();

    bool HasKey(const std::string& key) const;
    /// Stores `value` under `key`, replacing a value of any type, and writes the file.
    void SetInt(const std::string& key, int value);
    /// The integer under `key`; `defaultValue` when the key is missing or holds a text.
    int GetInt(const std::string& key, int defaultValue = 0) const;
    void SetString(const std::string& key, const std::string& value);
    /// The text under `key`; `defaultValue` when the key is missing or holds an integer.
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    /// Removes `key` (nothing when it is missing) and writes the file.
    void DeleteKey(const std::string& key);
    /// Removes every key and writes the (empty) file, even over unreadable content that could
    /// not be kept; also deletes the copies kept of unreadable files, so no old value survives
    /// a wipe. Returns false (after logging a warning) when a write or a delete failed.
    bool DeleteAll();

    /// Writes the file now: the keys another copy of the game saved since this one read the
    /// file stay, with this store's own changes laid over them. Returns false (after logging a
    /// warning) when the write failed, or when it would replace content that cannot be read
    /// (a file without read permission, or unreadable content of which no copy could be kept);
    /// the values then stay in memory.
    bool Save();
    /// Saves again when the last save failed (a full disk, a folder held by another copy), so
    /// that saving resumes once it can; true when nothing is left unsaved.
    bool SaveIfUnsaved();

    const std::string& FilePath() const { return _filePath; }
    /// Where the content of an unreadable store file is kept before it is replaced (or, when
    /// that cannot be written, at the first free name of Storage::KeptCopyPaths of it).
    std::string CorruptCopyPath() const { return _filePath + ".corrupt"; }

private:
    using Value = std::variant<int, std::string>;

    void Load();
    /// The file's values; nothing when there is no file or it cannot be read (then
    /// _keepsUnreadableFile is set). Unreadable content is kept aside as a copy first, sets
    /// `corrupt` and reads as an empty store.
    std::optional<std::map<std::string, Value>> ReadFile(bool& corrupt);

    std::string _filePath;
    std::map<std::string, Value> _values;
    /// Keys set (a value) or deleted (nothing) since the last save.
    std::map<std::string, std::optional<Value>> _changes;
    /// DeleteAll since the last save: the file's keys go too.
    bool _wiped = false;
    /// The file held unreadable content, now kept aside: the next save replaces it.
    bool _replaceFile = false;
    bool _unsaved = false;
    /// The file holds unreadable content that could not be copied aside; writes would lose it.
    bool _keepsUnreadableFile = false;
};

}  // namespace upshot
