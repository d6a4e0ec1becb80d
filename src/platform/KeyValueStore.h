#pragma once
/// The engine's key-value store: small named integers and texts that outlive a scene and a run
/// (the tutorial flag). Kept in one JSON file in the persistent data folder, rewritten
/// atomically on every change. It never stops the game: an unreadable file reads as an empty
/// store (its content is kept beside it) and a failed write leaves the value in memory.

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
    /// Removes every key and writes the (empty) file; also deletes the copy kept of an
    /// unreadable file, so no old value survives a wipe.
    void DeleteAll();

    /// Writes the file now. Returns false (after logging a warning) when the write failed.
    bool Save() const;

    const std::string& FilePath() const { return _filePath; }
    /// Where the content of an unreadable store file is kept before it is replaced.
    std::string CorruptCopyPath() const { return _filePath + ".corrupt"; }

private:
    using Value = std::variant<int, std::string>;

    void Load();

    std::string _filePath;
    std::map<std::string, Value> _values;
};

}  // namespace upshot
