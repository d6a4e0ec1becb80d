#include "platform/KeyValueStore.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "platform/Log.h"
#include "platform/Storage.h"

namespace upshot {

namespace {

struct SharedStore {
    std::unique_ptr<KeyValueStore> store;
    std::string folder;
};

SharedStore& Shared() {
    static SharedStore shared;
    return shared;
}

bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

/// An integer of the file as the store's 32-bit value: one beyond the range is held at its
/// end (with `clamped` set) instead of making the whole file unreadable.
bool ReadInt(const nlohmann::json& value, int& out, bool& clamped) {
    constexpr int64_t kMin = std::numeric_limits<int>::min();
    constexpr int64_t kMax = std::numeric_limits<int>::max();
    if (value.is_number_unsigned()) {
        const uint64_t v = value.get<uint64_t>();
        clamped = v > static_cast<uint64_t>(kMax);
        out = clamped ? static_cast<int>(kMax) : static_cast<int>(v);
        return true;
    }
    if (!value.is_number_integer()) return false;
    const int64_t v = value.get<int64_t>();
    clamped = v < kMin || v > kMax;
    out = static_cast<int>(std::clamp(v, kMin, kMax));
    return true;
}

}  // namespace

KeyValueStore::KeyValueStore(std::string filePath) : _filePath(std::move(filePath)) {
    Load();
}

KeyValueStore& KeyValueStore::Instance() {
    SharedStore& shared = Shared();
    const std::string& folder = Storage::PersistentDataPath();
    if (!shared.store || shared.folder != folder) {
        shared.store = std::make_unique<KeyValueStore>(Storage::Join(folder, FileName));
        shared.folder = folder;
    }
    return *shared.store;
}

void KeyValueStore::ResetInstance() {
    Shared().store.reset();
    Shared().folder.clear();
}

bool KeyValueStore::HasKey(const std::string& key) const {
    return _values.count(key) != 0;
}

void KeyValueStore::SetInt(const std::string& key, int value) {
    _values[key] = value;
    _changes[key] = Value(value);
    Save();
}

int KeyValueStore::GetInt(const std::string& key, int defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    const int* value = std::get_if<int>(&it->second);
    return value ? *value : defaultValue;
}

void KeyValueStore::SetString(const std::string& key, const std::string& value) {
    _values[key] = value;
    _changes[key] = Value(value);
    Save();
}

std::string KeyValueStore::GetString(const std::string& key,
                                     const std::string& defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    const std::string* value = std::get_if<std::string>(&it->second);
    return value ? *value : defaultValue;
}

void KeyValueStore::DeleteKey(const std::string& key) {
    if (_values.erase(key) == 0) return;
    _changes[key] = std::nullopt;
    Save();
}

bool KeyValueStore::DeleteAll() {
    _values.clear();
    _changes.clear();
    _wiped = true;
    // A wipe is asked to discard everything, the unreadable content it could not keep too.
    _keepsUnreadableFile = false;
    bool wiped = Save();
    for (const std::string& copy : Storage::KeptCopyPaths(CorruptCopyPath())) {
        // Only files: something else under such a name was not made by the store.
        if (!Storage::Exists(copy)) continue;
        try {
            Storage::Delete(copy);
        } catch (const std::exception& e) {
            Log::Warning(std::string("Cannot delete the key-value store's old copy: ") + e.what());
            wiped = false;
        }
    }
    return wiped;
}

bool KeyValueStore::Save() {
    if (_keepsUnreadableFile) {
        Log::Warning("Not saving the key-value store: " + _filePath +
                     " holds unreadable content of which no copy could be kept");
        _unsaved = true;
        return false;
    }
    // Another copy of the game may have saved since this one read the file: its keys stay,
    // and only what this copy changed is laid over them.
    std::map<std::string, Value> values = _values;
    if (!_wiped && !_replaceFile) {
        bool corrupt = false;
        std::optional<std::map<std::string, Value>> onDisk = ReadFile(corrupt);
        if (_keepsUnreadableFile) {
            _unsaved = true;
            return false;
        }
        if (onDisk && !corrupt) {
            values = std::move(*onDisk);
            for (const auto& [key, change] : _changes) {
                if (change)
                    values[key] = *change;
                else
                    values.erase(key);
            }
        }
    }
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [key, value] : values) {
        // An init-capture: clang 14 cannot capture a structured binding itself.
        std::visit([&document, &name = key](const auto& v) { document[name] = v; }, value);
    }
    try {
        // Replacement characters keep a key with invalid UTF-8 from making the whole file
        // unwritable.
        Storage::WriteAllText(
            _filePath,
            document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    } catch (const std::exception& e) {
        Log::Warning(std::string("Cannot save the key-value store: ") + e.what());
        _unsaved = true;
        return false;
    }
    _values = std::move(values);
    _changes.clear();
    _wiped = false;
    _replaceFile = false;
    _unsaved = false;
    return true;
}

bool KeyValueStore::SaveIfUnsaved() {
    return !_unsaved || Save();
}

void KeyValueStore::Load() {
    _values.clear();
    bool corrupt = false;
    if (std::optional<std::map<std::string, Value>> values = ReadFile(corrupt))
        _values = std::move(*values);
    // Its content is kept aside: the next save replaces it rather than merging with it.
    _replaceFile = corrupt;
}

std::optional<std::map<std::string, KeyValueStore::Value>> KeyValueStore::ReadFile(bool& corrupt) {
    if (!Storage::Exists(_filePath)) return std::nullopt;

    std::string text;
    try {
        text = Storage::ReadAllText(_filePath);
    } catch (const std::exception& e) {
        // What cannot be read cannot be kept aside either; the file stays as it is.
        _keepsUnreadableFile = true;
        Log::Warning(std::string("Cannot read the key-value store (") + e.what() +
                     "); working from memory, and the file is not saved over");
        return std::nullopt;
    }
    if (IsBlank(text)) return std::map<std::string, Value>();

    std::string problem;
    std::map<std::string, Value> values;
    try {
        nlohmann::json document = nlohmann::json::parse(text);
        if (!document.is_object()) throw std::runtime_error("not a JSON object");
        for (const auto& [key, value] : document.items()) {
            int number = 0;
            bool clamped = false;
            if (value.is_string()) {
                values[key] = value.get<std::string>();
            } else if (ReadInt(value, number, clamped)) {
                values[key] = number;
                if (clamped)
                    Log::Warning(_filePath + ": " + key + " is beyond the 32-bit range; read as " +
                                 std::to_string(number));
            } else {
                throw std::runtime_error(key + ": must be a 32-bit integer or a text");
            }
        }
    } catch (const std::exception& e) {
        problem = e.what();
    }

    if (problem.empty()) return values;
    corrupt = true;

    // Keep what was there before the next write replaces it; when no copy can be made, the
    // file itself is the only copy, so no write may replace it.
    std::string kept;
    try {
        kept = "its content is kept in " + Storage::WriteKeptCopy(CorruptCopyPath(), text);
    } catch (const std::exception& e) {
        _keepsUnreadableFile = true;
        kept = std::string("its content could not be kept (") + e.what() +
               "), so the store will not be saved over it";
    }
    Log::Warning(_filePath + ": not a valid key-value store (" + problem + "); starting empty, " +
                 kept);
    return std::map<std::string, Value>();
}

}  // namespace upshot
