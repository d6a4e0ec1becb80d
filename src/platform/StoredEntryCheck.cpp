/*
 * Decides whether one stored entry may be restored, and under what path, mode and time. Check
 * parses the JSON description and runs through its rules in a fixed order, returning at the first
 * one that fails with a verdict built by Refuse. Both the key and the root go through Normalise
 * first, so the containment test compares paths of one form. What passes is a verdict filled with
 * rebuilt values, and ToJson turns either outcome into text. No state is kept between calls.
 */
#include "platform/StoredEntryCheck.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

namespace upshot {

namespace {

// Octal POSIX mode bits: the mask keeps the kind and drops the permissions, so 0100644 gives
// 0100000, a plain file.
constexpr uint32_t kTypeMask = 0170000;
constexpr uint32_t kFolderType = 0040000;
constexpr uint32_t kFileType = 0100000;
constexpr size_t kMaxKeyBytes = 4096;
constexpr size_t kMaxDepth = 32;

StoredEntryCheck::Verdict Refuse(std::string reason) {
    StoredEntryCheck::Verdict v;
    v.Reason = std::move(reason);
    return v;
}

// Check calls this after ruling out plain files and folders, which is why neither has a case here.
std::string KindOf(uint32_t mode) {
    switch (mode & kTypeMask) {
        case 0120000:
            return "a link";
        case 0010000:
            return "a FIFO";
        case 0140000:
            return "a socket";
        case 0020000:
        case 0060000:
            return "a device";
        default:
            return "of no known kind";
    }
}

}  // namespace

std::string StoredEntryCheck::Verdict::ToJson() const {
    nlohmann::json j;
    j["ok"] = Ok;
    if (Ok) {
        j["path"] = Path;
        j["folder"] = Folder;
        j["mode"] = Mode;
        j["timestamp"] = TimestampMs;
    } else {
        j["reason"] = Reason;
    }
    // The replace handler substitutes bytes that are not valid UTF-8, where the default handler
    // would throw.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string StoredEntryCheck::Normalise(const std::string& path) {
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return "";
    std::vector<std::string> parts;
    size_t at = 0;
    // The bound is inclusive so that a trailing slash yields one last empty part, which is
    // dropped. "/save/./a//../b" leaves the parts "save" and "b" and returns "/save/b".
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(at, end - at);
        if (part == "..") {
            if (parts.empty()) return "";
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    return out.empty() ? "/" : out;
}

StoredEntryCheck::Verdict StoredEntryCheck::Check(const std::string& root,
                                                  const std::string& description) {
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // line refuses.
    const nlohmann::json d = nlohmann::json::parse(description, nullptr, false);
    if (d.is_discarded() || !d.is_object()) return Refuse("the entry cannot be described");

    const auto key = d.find("key");
    if (key == d.end() || !key->is_string()) return Refuse("its key is not a text");
    const std::string& name = key->get_ref<const std::string&>();
    if (name.size() > kMaxKeyBytes) return Refuse("its key is too long");
    const std::string path = Normalise(name);
    const std::string folder = Normalise(root);
    if (path.empty() || folder.empty()) return Refuse("its key is not an absolute path");
    const bool isRoot = path == folder;
    // The slash belongs to the comparison: with the root "/save", "/save/a" is inside but
    // "/saves/a" is not.
    if (!isRoot && path.compare(0, folder.size() + 1, folder == "/" ? "/" : folder + "/") != 0)
        return Refuse("its key is outside " + folder);
    size_t depth = 0;
    // A normalised path has one slash before each part, so "/save/a/b" has depth 3.
    for (char c : path) depth += c == '/';
    if (depth > kMaxDepth) return Refuse("its key is nested too deep");

    const auto record = d.find("record");
    if (record == d.end() || !record->is_boolean() || !record->get<bool>())
        return Refuse("it holds no record");

    const auto mode = d.find("mode");
    // Negative and fractional numbers are not unsigned in the parsed JSON and are refused too. The
    // 16-bit limit keeps the cast below lossless.
    if (mode == d.end() || !mode->is_number_unsigned() || mode->get<uint64_t>() > 0177777)
        return Refuse("its mode is not a number");
    const uint32_t bits = uint32_t(mode->get<uint64_t>());
    const uint32_t type = bits & kTypeMask;
    if (type != kFolderType && type != kFileType) return Refuse("it is " + KindOf(bits));

    Verdict v;
    v.Path = path;
    v.Folder = type == kFolderType;
    // Only the owner's read and write matter to the game; nothing is made executable or hidden
    // from it by what was stored.
    v.Mode = type | (v.Folder ? 0755u : 0644u);
    if (isRoot && !v.Folder) return Refuse("the save folder itself is stored as a file");

    // A missing or unusable time does not cost the entry; it keeps the default of 0.
    if (const auto time = d.find("timestamp"); time != d.end() && time->is_number()) {
        const double ms = time->get<double>();
        if (std::isfinite(ms) && ms >= 0 && ms < 1e15) v.TimestampMs = ms;
    }

    if (!v.Folder) {
        const auto contents = d.find("contents");
        // A JSON value of another type simply compares unequal to the text, so it is refused
        // without a conversion that could throw.
        if (contents == d.end() || *contents != "bytes") return Refuse("a file without contents");
        const auto size = d.find("size");
        if (size == d.end() || !size->is_number_unsigned() || size->get<uint64_t>() > MaxFileBytes)
            return Refuse("its size is not sane");
    }
    v.Ok = true;
    return v;
}

}  // namespace upshot
