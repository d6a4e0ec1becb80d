#pragma once
/// Reads the fields of one settings file into a record, checking each value, and fails with
/// one line "FILE: FIELD: problem" on the first bad one. Fields missing from the file keep the
/// record's defaults; a field the record does not have is an error (usually a typo).

#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "framework/config/SoundClip.h"
#include "framework/config/TemplateReference.h"

namespace upshot {

class ConfigurationReader {
public:
    /// `object` is the file's top-level JSON object; `file` names the file in messages.
    ConfigurationReader(std::string file, const nlohmann::json& object);

    /// Any finite number.
    void Float(const char* name, float& field);
    /// A finite number of seconds, 0 or more.
    void Seconds(const char* name, float& field);
    void Bool(const char* name, bool& field);
    /// A whole number of bytes, at least `least`.
    void Bytes(const char* name, uint64_t& field, uint64_t least);
    void Text(const char* name, std::string& field);
    /// An "http://" or "https://" address.
    void WebAddress(const char* name, std::string& field);
    /// A template name, or null for none.
    void Template(const char* name, TemplateReference& field);
    /// A list of template names.
    void Templates(const char* name, std::vector<TemplateReference>& field);
    /// A list of sound clip names.
    void SoundClips(const char* name, std::vector<SoundClip>& field);

    /// Fails on the first member that no read above asked for ("kind" aside); `kind` names
    /// the record in the message.
    void RejectUnknownFields(const char* kind) const;

    /// Throws std::runtime_error("FILE: FIELD: problem").
    [[noreturn]] void Fail(const std::string& field, const std::string& problem) const;

    const std::string& File() const { return _file; }

private:
    const nlohmann::json* Find(const char* name);

    std::string _file;
    const nlohmann::json& _object;
    std::set<std::string> _read;
};

}  // namespace upshot
