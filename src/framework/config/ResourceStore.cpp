/*
 * Turns JSON files into settings records and keeps one shared record per file path until it is
 * destroyed or everything is unloaded. A file is looked up in the overlay first and then in the
 * root, its text is parsed, its kind picks the record type from a fixed table, and the record then
 * reads its own fields. All of this works on one process-wide state. Changing the root also drops
 * the overlay, so the root has to be set first.
 */
#include "framework/config/ResourceStore.h"

#include <algorithm>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "framework/config/AssetsConfiguration.h"
#include "framework/config/AudioConfiguration.h"
#include "framework/config/ConfigurationReader.h"
#include "framework/config/EditorConfiguration.h"
#include "framework/config/GUIConfiguration.h"
#include "framework/config/GameplayConfiguration.h"
#include "framework/config/LevelsConfiguration.h"
#include "platform/DataReader.h"
#include "platform/Storage.h"

namespace upshot {

namespace {

// Pairs the name used in files with a maker of an empty record, so a record can be created from
// text alone.
struct Kind {
    const char* name;
    std::function<std::shared_ptr<Configuration>()> create;
};

template <class T>
Kind KindOf() {
    return {T::KindName, [] { return std::make_shared<T>(); }};
}

// Listed here rather than registered by each type, so a static library cannot drop one.
const std::vector<Kind>& Kinds() {
    // A new settings type must be added here, or its files are refused as an unknown kind and
    // loading it by type name finds nothing.
    static const std::vector<Kind> kinds = {
        KindOf<AssetsConfiguration>(),   KindOf<AudioConfiguration>(),
        KindOf<EditorConfiguration>(),   KindOf<GUIConfiguration>(),
        KindOf<GameplayConfiguration>(), KindOf<LevelsConfiguration>(),
    };
    return kinds;
}

std::string KindList() {
    std::string list;
    for (const Kind& kind : Kinds()) list += (list.empty() ? "" : ", ") + std::string(kind.name);
    return list;
}

struct State {
    std::string root = "assets";
    std::string overlay;
    // Root and overlay versions of a file have different paths and so are separate entries.
    std::map<std::string, std::shared_ptr<Configuration>> records;  // by file path
    // Counts folder searches by LoadAll; loads of a single path are not included.
    int queries = 0;
};

State& Shared() {
    static State state;
    return state;
}

/// nlohmann's messages start with "[json.exception.parse_error.101] "; the rest says where.
std::string WithoutExceptionId(const char* what) {
    std::string message(what);
    if (!message.empty() && message.front() == '[') {
        // Cuts through the bracket and the space after it, so "[json.exception.parse_error.101]
        // parse error" becomes "parse error". Text without such a prefix is returned whole.
        size_t end = message.find("] ");
        if (end != std::string::npos) message.erase(0, end + 2);
    }
    return message;
}

std::shared_ptr<Configuration> ParseText(const std::string& text, const std::string& file) {
    nlohmann::json object;
    try {
        object = ParseJsonRefusingDuplicates(text);
    } catch (const DuplicateKeyError& e) {
        throw std::runtime_error(file + ": " + e.Path() +
                                 ": given twice in its object (the first value would be lost)");
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(file + ": invalid JSON: " + WithoutExceptionId(e.what()));
    }
    // Thrown directly, as the field reader below works on an object's members and an array or a
    // bare number has none.
    if (!object.is_object()) throw std::runtime_error(file + ": must be a JSON object");

    ConfigurationReader reader(file, object);
    auto kindField = object.find("kind");
    if (kindField == object.end()) reader.Fail("kind", "missing (one of " + KindList() + ")");
    if (!kindField->is_string()) reader.Fail("kind", "must be a text (one of " + KindList() + ")");
    const std::string kindName = kindField->get<std::string>();
    auto kind = std::find_if(Kinds().begin(), Kinds().end(),
                             [&](const Kind& k) { return kindName == k.name; });
    if (kind == Kinds().end()) {
        reader.Fail("kind",
                    "unknown kind \"" + Shorten(kindName) + "\" (one of " + KindList() + ")");
    }

    std::shared_ptr<Configuration> record = kind->create();
    // The order matters: the reads note which names the record knows, and the check after them
    // would otherwise refuse every member but the kind.
    record->ReadFields(reader);
    reader.RejectUnknownFields(kind->name);
    return record;
}

std::shared_ptr<Configuration> ParseFile(const std::string& file) {
    return ParseText(Storage::ReadAllText(file), file);
}

std::vector<std::string> JsonFilesIn(const std::string& folder) {
    std::vector<std::string> names = Storage::ListFiles(folder);
    std::erase_if(names, [](const std::string& name) {
        // The length test keeps the comparison in range and drops a file named just ".json", while
        // "a.json" with 6 characters stays. The match is case-sensitive.
        return name.size() <= 5 || name.compare(name.size() - 5, 5, ".json") != 0;
    });
    return names;
}

/// The file of `relative` (a path below the root): the overlay's when it has one.
std::string FileOf(const std::string& relative) {
    // An overlay file replaces the root's file as a whole. Members it leaves out get the record's
    // defaults, not the root file's values.
    const State& state = Shared();
    if (!state.overlay.empty()) {
        const std::string over = Storage::Join(state.overlay, relative);
        if (Storage::Exists(over)) return over;
    }
    return Storage::Join(state.root, relative);
}

}  // namespace

void ResourceStore::SetRoot(std::string dir) {
    // Comes before the change so that records from the old folders are marked destroyed and
    // holders that check the mark load again.
    UnloadAll();
    Shared().root = std::move(dir);
    Shared().overlay.clear();
}

void ResourceStore::SetOverlay(std::string dir) {
    UnloadAll();
    Shared().overlay = std::move(dir);
}

std::shared_ptr<Configuration> ResourceStore::Parse(const std::string& text,
                                                    const std::string& file) {
    // The result is not stored, so each call gives a new record, and the file name serves only for
    // messages.
    return ParseText(text, file);
}

const std::string& ResourceStore::Root() {
    return Shared().root;
}

std::vector<std::shared_ptr<Configuration>> ResourceStore::LoadAll(const std::string& path,
                                                                   std::string_view kind) {
    State& state = Shared();
    ++state.queries;
    // The folder's files of every kind are parsed, so a malformed file of another kind makes this
    // call throw as well.
    std::vector<std::string> names = JsonFilesIn(Storage::Join(state.root, path));
    if (!state.overlay.empty()) {
        for (std::string& name : JsonFilesIn(Storage::Join(state.overlay, path)))
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(std::move(name));
        // Overlay-only names were appended at the end. With A and C in the root and B in the
        // overlay, sorting turns A, C, B into A, B, C, which matters because Configuration::Load
        // takes the first match.
        std::sort(names.begin(), names.end());
    }
    std::vector<std::string> files;
    for (const std::string& name : names) files.push_back(FileOf(Storage::Join(path, name)));

    // Parse everything new before keeping any of it, so a bad file leaves nothing half-loaded.
    std::map<std::string, std::shared_ptr<Configuration>> parsed;
    for (const std::string& file : files)
        if (state.records.count(file) == 0) parsed[file] = ParseFile(file);
    // Moves all new records in, since only paths not yet stored were parsed.
    state.records.merge(parsed);

    std::vector<std::shared_ptr<Configuration>> found;
    for (const std::string& file : files) {
        const std::shared_ptr<Configuration>& record = state.records.at(file);
        if (kind == record->Kind()) found.push_back(record);
    }
    return found;
}

std::shared_ptr<Configuration> ResourceStore::Load(const std::string& path) {
    State& state = Shared();
    const std::string file = FileOf(path + ".json");
    // Shares the record that LoadAll may already have stored for this file. Its kind is not
    // checked here; ConfigurationRequest casts it and gets null on a mismatch.
    if (auto it = state.records.find(file); it != state.records.end()) return it->second;
    // A missing file is not remembered, so a later call finds it once it exists.
    if (!Storage::Exists(file)) return nullptr;
    std::shared_ptr<Configuration> record = ParseFile(file);
    state.records[file] = record;
    return record;
}

void ResourceStore::Destroy(Configuration& record) {
    // Marked before the erase below, which may free the record if the store holds the last
    // reference. The mark is set even for a record the store does not hold.
    record._destroyed = true;
    auto& records = Shared().records;
    for (auto it = records.begin(); it != records.end(); ++it) {
        if (it->second.get() == &record) {
            records.erase(it);
            return;
        }
    }
}

void ResourceStore::UnloadAll() {
    // Marks first, then clears: records still held elsewhere stay in memory, and the mark is what
    // makes an instance accessor replace them.
    for (auto& [file, record] : Shared().records) record->_destroyed = true;
    Shared().records.clear();
}

bool ResourceStore::IsKnownKind(std::string_view kind) {
    return std::any_of(Kinds().begin(), Kinds().end(),
                       [&](const Kind& k) { return kind == k.name; });
}

int ResourceStore::QueryCount() {
    return Shared().queries;
}

void ResourceStore::ResetQueryCount() {
    Shared().queries = 0;
}

}  // namespace upshot
