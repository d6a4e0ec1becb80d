/*
 * Copies checked JSON values into a record's fields. Each typed read goes through one lookup that
 * also notes the name asked for, and the final unknown-field check compares the file's members
 * with those notes, so it must run after all reads. A read assigns its field only once the value
 * has passed, so a failing read leaves that field as it was, though fields read earlier keep their
 * new values.
 */
#include "framework/config/ConfigurationReader.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "platform/DataReader.h"

namespace upshot {

// Only a reference to the JSON object is kept, so the object must outlive the reader.
ConfigurationReader::ConfigurationReader(std::string file, const nlohmann::json& object)
    : _file(std::move(file)), _object(object) {}

const nlohmann::json* ConfigurationReader::Find(const char* name) {
    // Noted even when the member is absent, since the note means the record has such a field, not
    // that the file sets it.
    _read.insert(name);
    auto it = _object.find(name);
    return it == _object.end() ? nullptr : &*it;
}

void ConfigurationReader::Float(const char* name, float& field) {
    const nlohmann::json* value = Find(name);
    if (value == nullptr) return;
    if (!value->is_number()) Fail(name, "must be a number");
    const double number = value->get<double>();
    // Checked as a double before narrowing: 1e39 is a finite double but exceeds the largest float,
    // about 3.4e38, so it is refused here.
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) {
        Fail(name, "must be a finite number");
    }
    field = static_cast<float>(number);
}

void ConfigurationReader::Seconds(const char* name, float& field) {
    // Works on a copy so that a negative number never reaches the field. When the file omits the
    // member, the copy holds the default, which must pass the same check.
    float seconds = field;
    Float(name, seconds);
    if (seconds < 0) Fail(name, "must be 0 or more seconds");
    field = seconds;
}

void ConfigurationReader::Bool(const char* name, bool& field) {
    const nlohmann::json* value = Find(name);
    if (value == nullptr) return;
    if (!value->is_boolean()) Fail(name, "must be true or false");
    field = value->get<bool>();
}

void ConfigurationReader::Bytes(const char* name, uint64_t& field, uint64_t least) {
    const nlohmann::json* value = Find(name);
    if (value == nullptr) return;
    // The type test comes first so that the conversion only sees unsigned integers; -1, 2048.5 and
    // even 2048.0 are refused. With a least of 1024, 1023 fails and 1024 passes.
    if (!value->is_number_unsigned() || value->get<uint64_t>() < least)
        Fail(name, "must be a whole number of bytes, " + std::to_string(least) + " or more");
    field = value->get<uint64_t>();
}

void ConfigurationReader::Text(const char* name, std::string& field) {
    const nlohmann::json* value = Find(name);
    if (value == nullptr) return;
    if (!value->is_string()) Fail(name, "must be a text");
    field = value->get<std::string>();
}

void ConfigurationReader::WebAddress(const char* name, std::string& field) {
    // The current value is checked too when the file omits the member, so a record's default must
    // itself be a web address.
    std::string address = field;
    Text(name, address);
    const bool web = (address.rfind("https://", 0) == 0 && address.size() > 8) ||
                     (address.rfind("http://", 0) == 0 && address.size() > 7);
    if (!web) Fail(name, "must be a web address starting with https:// or http://");
    field = std::move(address);
}

void ConfigurationReader::Template(const char* name, TemplateReference& field) {
    const nlohmann::json* value = Find(name);
    if (value == nullptr) return;
    if (value->is_null()) {
        // An explicit null clears a default, while a missing member keeps it.
        field = {};
        return;
    }
    if (!value->is_string()) Fail(name, "must be a template name or null");
    field = {value->get<std::string>()};
}

void ConfigurationReader::Templates(const char* name, std::vector<TemplateReference>& field) {
    const nlohmann::json* value = Find(name);
    if (value == nullptr) return;
    if (!value->is_array()) Fail(name, "must be a list of template names");
    // Collected aside, so a bad entry leaves the old list in place. The new list replaces the old
    // one rather than extending it, and an empty array empties it.
    std::vector<TemplateReference> templates;
    for (size_t i = 0; i < value->size(); ++i) {
        const nlohmann::json& item = (*value)[i];
        if (!item.is_string() || item.get<std::string>().empty()) {
            Fail(std::string(name) + "[" + std::to_string(i) + "]", "must be a template name");
        }
        templates.push_back({item.get<std::string>()});
    }
    field = std::move(templates);
}

void ConfigurationReader::SoundClips(const char* name, std::vector<SoundClip>& field) {
    const nlohmann::json* value = Find(name);
    if (value == nullptr) return;
    if (!value->is_array()) Fail(name, "must be a list of sound clip names");
    std::vector<SoundClip> clips;
    for (size_t i = 0; i < value->size(); ++i) {
        const nlohmann::json& item = (*value)[i];
        if (!item.is_string() || item.get<std::string>().empty()) {
            // The message gives the position counted from 0, so a bad second entry of
            // "TrashPrefabs" style lists is reported as NAME[1].
            Fail(std::string(name) + "[" + std::to_string(i) + "]", "must be a sound clip name");
        }
        clips.push_back({item.get<std::string>()});
    }
    field = std::move(clips);
}

void ConfigurationReader::RejectUnknownFields(const char* kind) const {
    for (const auto& [key, value] : _object.items()) {
        // The kind is exempt because it is looked up directly in the object, not through a read of
        // this class.
        if (key != "kind" && _read.count(key) == 0) {
            Fail(Shorten(key), std::string("unknown field of ") + kind);
        }
    }
}

void ConfigurationReader::Fail(const std::string& field, const std::string& problem) const {
    throw std::runtime_error(_file + ": " + field + ": " + problem);
}

}  // namespace upshot
