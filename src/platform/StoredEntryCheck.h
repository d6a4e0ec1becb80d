#pragma once
/// The rules for one entry of the browser's stored save folder (the page keeps the save folder
/// in IndexedDB, one entry per file or folder) before it is restored into the game's files: a
/// key that names a path inside the save folder once normalised, a plain file with contents or
/// a folder, sane fields. The page asks these rules of every entry and restores only the ones
/// they accept, so one bad entry costs only itself and nothing outside the folder is written.

#include <cstdint>
#include <string>

namespace upshot {

class StoredEntryCheck {
public:
    /// The most a restored file may hold: far above any save, far below a tab's memory.
    static constexpr uint64_t MaxFileBytes = 16u << 20;

    /// What the rules say of one entry.
    struct Verdict {
        bool Ok = false;
        std::string Path;     ///< the normalised path to restore at (inside `root`)
        bool Folder = false;  ///< a folder (else a plain file)
        uint32_t Mode = 0;    ///< the mode to give it: its kind and permission bits only
        double TimestampMs = 0;
        std::string Reason;  ///< why it is refused, when it is
        /// {"ok":true,"path":...,"folder":...,"mode":...,"timestamp":...} or
        /// {"ok":false,"reason":...}.
        std::string ToJson() const;
    };

    /// Judges an entry described as JSON: {"key": the stored key (a text, or null when it is
    /// none), "record": whether the value is an object, "mode": its mode (a number, or anything
    /// else as stored), "timestamp": milliseconds or null, "contents": "bytes", "none" or
    /// "other", "size": the contents' length}. `root` is the save folder ("/save"). Never
    /// throws: a description that cannot be read is refused like a bad entry.
    static Verdict Check(const std::string& root, const std::string& description);

    /// `path` with empty and "." parts dropped and ".." taking back the part before it; ""
    /// when it is not absolute, holds a NUL or climbs above "/".
    static std::string Normalise(const std::string& path);
};

}  // namespace upshot
