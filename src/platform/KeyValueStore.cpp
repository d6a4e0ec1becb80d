#include "platform/KeyValueStore.h"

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

bool FitsInt(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        return value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max());
    }
    if (!value.is_number_integer()) return false;
    int64_t v = value.get<int64_t>();
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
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
    if (_values.erase(key) != 0) Save();
}

bool KeyValueStore::DeleteAll() {
    _values.clear();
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

bool KeyValueStore::Save() const {
    if (_keepsUnreadableFile) {
        Log::Warning("Not saving the key-value store: " + _filePath +
                     " holds unreadable content of which no copy could be kept");
        return false;
    }
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [key, value] : _values) {
        // An init-capture: clang 14 cannot capture a structured binding itself.
        std::visit([&document, &name = key](const auto& v) { document[name] = v; }, value);
    }
    try {
        // Replacement characters keep a key with invalid UTF-8 from making the whole file
        // unwritable.
        Storage::WriteAllText(
            _filePath,
            document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
        return true;
    } catch (const std::exception& e) {
        Log::Warning(std::string("Cannot save the key-value store: ") + e.what());
        return false;
    }
}

void KeyValueStore::Load() {
    _values.clear();
    if (!Storage::Exists(_filePath)) return;

    std::string text;
    try {
        text = Storage::ReadAllText(_filePath);
    } catch (const std::exception& e) {
        Log::Warning(std::string("Cannot read the key-value store, starting empty: ") + e.what());
        return;
    }
    if (IsBlank(text)) return;

    std::string problem;
    std::map<std::string, Value> values;
    try {
        nlohmann::json document = nlohmann::json::parse(text);
        if (!document.is_object()) throw std::runtime_error("not a JSON object");
        for (const auto& [key, value] : document.items()) {
            if (value.is_string()) {
                values[key] = value.get<std::string>();
            } else if (FitsInt(value)) {
                values[key] = value.get<int>();
            } else {
                throw std::runtime_error(key + ": must be a 32-bit integer or a text");
            }
        }
    } catch (const std::exception& e) {
        problem = e.what();
    }

    if (problem.empty()) {
        _values = std::move(values);
        return;
    }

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
}

}  // namespace upshot
