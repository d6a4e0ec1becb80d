#pragma once
/// Reads and writes the player progress file: the Base64 of the record's JSON text, in the file
/// "qvpp" of the persistent data folder. Saves are atomic, so an interrupted save leaves the
/// previous record readable.

#include <concepts>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "framework/progress/PlayerProgress.h"

namespace upshot {

/// A record the helper can store: default-constructible (the new record), written and read
/// as JSON text.
template <class T>
concept ProgressRecord = std::default_initializable<T> &&
    requires(const T& record, const std::string& text) {
    { record.ToJson() } -> std::convertible_to<std::string>;
    { T::FromJson(text) } -> std::same_as<T>;
};

class PlayerProgressHelper {
public:
    /// The persistent data folder + "/qvpp", following the folder if it is changed.
    static std::string SaveFilePath();
    /// Where the content of a progress file that is not Base64 is kept before the new record
    /// replaces it (or, when that cannot be written, at the first free name of
    /// Storage::KeptCopyPaths of it).
    static std::string CorruptCopyPath() { return SaveFilePath() + ".corrupt"; }

    /// The stored record, or a new one that is also saved when there is no file, the file is
    /// empty or its content is not Base64. A UTF-8 byte-order mark before the Base64 text or
    /// before the decoded JSON is skipped. Throws std::runtime_error naming the file when the
    /// content decodes to text that is not a record, or when it is not Base64 and no copy of
    /// it could be kept; the file is then left as it is. File system errors reach the caller
    /// as std::runtime_error.
    template <ProgressRecord T = PlayerProgress>
    static T ReadPlayerProgress() {
        if (std::optional<std::string> json = ReadJsonText()) {
            try {
                return T::FromJson(*json);
            } catch (const std::exception& e) {
                throw std::runtime_error(SaveFilePath() + ": not a progress record: " + e.what());
            }
        }
        T fresh;
        SavePlayerProgress(fresh);
        return fresh;
    }

    /// Replaces the file with `progress`, atomically.
    template <ProgressRecord T>
    static void SavePlayerProgress(const T& progress) {
        WriteJsonText(progress.ToJson());
    }
    /// As above; a null record is ignored.
    template <ProgressRecord T>
    static void SavePlayerProgress(const T* progress) {
        if (progress != nullptr) SavePlayerProgress(*progress);
    }

    /// Deletes the progress file and any kept unreadable copies; returns whether a progress
    /// file existed. Throws std::runtime_error naming the file when a delete fails.
    static bool DeleteSaveFile();

private:
    /// The decoded JSON text, or nothing when there is no saved record to read.
    static std::optional<std::string> ReadJsonText();
    static void WriteJsonText(const std::string& json);
};

}  // namespace upshot
