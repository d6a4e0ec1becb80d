#pragma once
/// The engine's key-value store: small named integers and texts that outlive a scene and a run
/// (the tutorial flag). Kept in one JSON file in the persistent data folder, rewritten
/// atomically on every change. It never stops the game: an unreadable file reads as an empty
/// store (its content is kept beside it, or, when no copy can be made, the file is left alone
/// and changes stay in memory) and a failed write leaves the value in memory.

#include <map>
#include <memory>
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

    /// Writes the file now. Returns false (after logging a warning) when the write failed, or
    /// when it would replace unreadable content of which no copy could be kept.
    bool Save() const;

    const std::string& FilePath() const { return _filePath; }
    /// Where the content of an unreadable store file is kept before it is replaced (or, when
    /// that cannot be written, at the first free name of Storage::KeptCopyPaths of it).
    std::string CorruptCopyPath() const { return _filePath + ".corrupt"; }

private:
    using Value = std::variant<int, std::string>;

    void Load();

    std::string _filePath;
    std::map<std::string, Value> _values;
    /// The file holds unreadable content that could not be copied aside; writes would lose it.
    bool _keepsUnreadableFile = false;
};

}  // namespace upshot
