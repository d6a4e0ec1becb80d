#pragma once
/// Typed reading of designer data (JSON) that collects every fault as one line
/// `FILE: FIELD: problem`, so a bad file is reported whole and nothing is half-loaded.

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Curve.h"
#include "platform/Math.h"

namespace upshot {

/// The faults found in one or more data files.
class DataErrors {
public:
    void Add(const std::string& file, const std::string& field, const std::string& problem);
    bool Ok() const { return _lines.empty(); }
    const std::vector<std::string>& Lines() const { return _lines; }
    std::string Joined() const;
    /// Throws DataError with every line when there is any.
    void ThrowIfAny() const;

private:
    std::vector<std::string> _lines;
};

/// Thrown when designer data cannot be loaded; what() is every fault, one per line.
class DataError : public std::runtime_error {
public:
    explicit DataError(std::vector<std::string> lines);
    const std::vector<std::string>& Lines() const { return _lines; }

private:
    std::vector<std::string> _lines;
};

/// Parses a JSON file; a missing or malformed file is reported as a fault of that file.
bool ParseJsonFile(const std::string& path, const std::string& displayName, nlohmann::json& out,
                   DataErrors& errors);

/// Reads the fields of one JSON object, naming each by its path ("Figures[2].Points").
class DataReader {
public:
    DataReader(const nlohmann::json& node, std::string file, std::string path, DataErrors& errors);

    const nlohmann::json& Node() const { return *_nodePtr; }
    bool IsObject() const { return _nodePtr->is_object(); }
    bool Has(const std::string& key) const;
    /// The path of a field of this object.
    std::string FieldPath(const std::string& key) const;
    const std::string& Path() const { return _path; }
    const std::string& File() const { return _file; }
    DataErrors& Errors() const { return *_errorsPtr; }

    /// Records a fault of a field of this object ("" = the object itself).
    void Fail(const std::string& key, const std::string& problem) const;

    // Each reader leaves `out` unchanged and records a fault when the field is missing (if
    // required) or has the wrong type. They return true when a value was read.
    bool Read(const std::string& key, int& out, bool required = true) const;
    bool Read(const std::string& key, float& out, bool required = true) const;
    bool Read(const std::string& key, bool& out, bool required = true) const;
    bool Read(const std::string& key, std::string& out, bool required = true) const;
    bool Read(const std::string& key, Int2& out, bool required = true) const;
    bool Read(const std::string& key, Vec2& out, bool required = true) const;
    bool Read(const std::string& key, Vec3& out, bool required = true) const;
    bool Read(const std::string& key, Color& out, bool required = true) const;
    bool Read(const std::string& key, Curve& out, bool required = true) const;
    bool Read(const std::string& key, std::vector<Int2>& out, bool required = true) const;

    /// A child object reader (missing or not an object is a fault when required).
    bool Child(const std::string& key, DataReader& out, bool required = true) const;
    /// Readers of the elements of an array field.
    bool Array(const std::string& key, std::vector<DataReader>& out, bool required = true) const;
    /// Records a fault for every member not in `known` (typos in designer data).
    void RejectUnknown(const std::vector<std::string>& known) const;

    /// Conversions of a bare JSON value, for arrays of values; false on a wrong type.
    static bool ToInt2(const nlohmann::json& j, Int2& out);
    static bool ToVec3(const nlohmann::json& j, Vec3& out);
    static bool ToColor(const nlohmann::json& j, Color& out);
    /// A curve: {"keys": [...]} or a bare array of keys; a key is {"time", "value",
    /// "inTangent", "outTangent"} or [time, value] or [time, value, in, out].
    static bool ToCurve(const nlohmann::json& j, Curve& out, std::string& problem);

private:
    const nlohmann::json* Field(const std::string& key, bool required) const;

    const nlohmann::json* _nodePtr;
    std::string _file;
    std::string _path;
    DataErrors* _errorsPtr;
};

}  // namespace upshot
