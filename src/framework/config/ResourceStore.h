#pragma once
/// The app's store of shipped settings records: JSON files under a root folder (normally the
/// app's assets folder), one record per file, its kind named in the file's "kind" member.
/// Records are parsed once and shared until destroyed; tests point the root at a temporary
/// folder.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace upshot {

class Configuration;

class ResourceStore {
public:
    /// Sets the root folder ("assets" until set) and destroys every loaded record, so the next
    /// loads read the new folder.
    static void SetRoot(std::string dir);
    static const std::string& Root();
    /// Overlays the root with `dir` ("" for none): a file below `dir` replaces the root's file
    /// of the same relative path, and one the root lacks is added. Destroys every loaded
    /// record. SetRoot clears the overlay.
    static void SetOverlay(std::string dir);

    /// The record written in `text`, the content of the file named `file` in messages.
    /// Throws std::runtime_error("FILE: FIELD: problem") on the first fault.
    static std::shared_ptr<Configuration> Parse(const std::string& text, const std::string& file);

    /// Every record of kind `kind` in the folder `path` under the root (its ".json" files,
    /// not its subfolders), in order of file name. A missing folder holds none. Loads every
    /// file of the folder not loaded yet, of any kind, and fails as a whole with
    /// std::runtime_error("FILE: FIELD: problem") on the first malformed one, keeping nothing
    /// of that call.
    static std::vector<std::shared_ptr<Configuration>> LoadAll(const std::string& path,
                                                               std::string_view kind);

    /// The record stored at `path` (under the root, ".json" added), or nothing when there is
    /// no such file. Throws like LoadAll for a malformed one.
    static std::shared_ptr<Configuration> Load(const std::string& path);

    /// Lets go of `record`: it is marked destroyed and the next load reads its file again.
    static void Destroy(Configuration& record);
    /// Destroys every loaded record.
    static void UnloadAll();

    /// True when `kind` names one of the settings record types.
    static bool IsKnownKind(std::string_view kind);

    /// Number of LoadAll calls since the last reset (tests check that records load once).
    static int QueryCount();
    static void ResetQueryCount();
};

}  // namespace upshot
