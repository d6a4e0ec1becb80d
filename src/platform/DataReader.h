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
    /// A fault line made elsewhere ("FILE: FIELD: problem"), cut like the others.
    void AddLine(const std::string& line);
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

/// The largest designer file read, in bytes (16 MiB): far above any real one, so a wrong file
/// (a disc image, a log) is refused at once instead of being read whole.
constexpr long long kMaxDataFileBytes = 16LL * 1024 * 1024;

/// The longest refused word quoted in a fault line, in bytes; longer ones end in "...".
constexpr size_t kMaxQuotedWord = 40;

/// `word` cut to `limit` bytes with "..." when it is longer, so a fault line stays one short line
/// whatever the input. Never cuts inside a UTF-8 sequence.
std::string Shorten(const std::string& word, size_t limit = kMaxQuotedWord);

/// Reads a whole designer file into `text`. Only a regular file of at most kMaxDataFileBytes is
/// read: a folder, a FIFO, a device, a socket, a link to nothing or a path through something
/// that is not a folder is reported as a fault of that file (never blocks, never reads without
/// end).
bool ReadDataFile(const std::string& path, const std::string& displayName, std::string& text,
                  DataErrors& errors);

/// Parses JSON text like nlohmann::json::parse (throwing its exceptions on malformed text), and
/// refuses an object that names a key twice, which the parser would accept with the last value
/// winning: throws DuplicateKeyError naming the key's place ("Figures[2].Points").
nlohmann::json ParseJsonRefusingDuplicates(const std::string& text);

/// A key given twice in one JSON object.
class DuplicateKeyError : public std::runtime_error {
public:
    explicit DuplicateKeyError(std::string path);
    /// Where the key is, as a field path ("Figures[2].Points").
    const std::string& Path() const { return _path; }

private:
    std::string _path;
};

/// Parses a JSON file; a missing, odd or malformed file (a number too large for a double
/// included, a key given twice in one object) is reported as one fault of that file.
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
    /// Reads an optional (or required) number and records a fault "must be between LO and HI"
    /// when it lies outside [lo, hi]; true when a value in range was read.
    bool ReadBetween(const std::string& key, float& out, float lo, float hi,
                     bool required = false) const;
    bool ReadBetween(const std::string& key, int& out, int lo, int hi, bool required = false) const;
    /// Records a fault when the list field `key` holds more than `most` elements, so that no
    /// list in the data makes the game allocate, draw or synthesise without bound; true when
    /// `count` is within it.
    bool CheckCount(const std::string& key, size_t count, size_t most) const;
    /// Records a fault for every member not in `known` (typos in designer data).
    void RejectUnknown(const std::vector<std::string>& known) const;

    /// Conversions of a bare JSON value, for arrays of values; false on a wrong type.
    /// An integer in the range of int (a float with a whole value too); false otherwise.
    static bool ToInt(const nlohmann::json& j, int& out);
    /// A number within the range of float; false for anything else (no infinity from a
    /// rounding of a too large double).
    static bool ToFloat(const nlohmann::json& j, float& out);
    static bool ToInt2(const nlohmann::json& j, Int2& out);
    static bool ToVec3(const nlohmann::json& j, Vec3& out);
    /// A colour: "#rrggbb", "#rrggbbaa", [r, g, b] or [r, g, b, a] with channels from 0 to 1.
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
