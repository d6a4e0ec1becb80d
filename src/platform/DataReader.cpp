/*
 * Loads JSON data files and turns their fields into typed values, gathering problems as lines in
 * DataErrors so that one pass can report many. ParseJsonFile reads the text, refuses repeated keys
 * and demands an object at the top. A DataReader points at one node of such a document; Child and
 * Array make readers for nested nodes that share the same error list, so the document and the list
 * must outlive them. The Read methods go through Field, then convert, and change their output only
 * on success. ThrowIfAny turns the gathered lines into one exception.
 */
#include "platform/DataReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>

namespace upshot {

using nlohmann::json;

namespace {
// Whatever a fault quotes, its line stays readable: the field and the problem are cut to these.
constexpr size_t kMaxFaultField = 100;
constexpr size_t kMaxFaultProblem = 300;
}  // namespace

// The limit counts bytes, and the dots come on top of it. With limit 100 and a three-byte
// character in bytes 99 to 101, word[100] is a continuation byte, so the cut moves back to 99 and
// that character is dropped whole.
std::string Shorten(const std::string& word, size_t limit) {
    if (word.size() <= limit) return word;
    size_t cut = limit;
    // Step back over UTF-8 continuation bytes so the cut keeps whole characters.
    while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80) --cut;
    return word.substr(0, cut) + "...";
}

void DataErrors::Add(const std::string& file, const std::string& field,
                     const std::string& problem) {
    std::string line = file;
    if (!field.empty()) line += ": " + Shorten(field, kMaxFaultField);
    line += ": " + Shorten(problem, kMaxFaultProblem);
    _lines.push_back(std::move(line));
}

void DataErrors::AddLine(const std::string& line) {
    _lines.push_back(Shorten(line, kMaxFaultField + kMaxFaultProblem));
}

std::string DataErrors::Joined() const {
    std::string out;
    for (auto& l : _lines) {
        if (!out.empty()) out += "\n";
        out += l;
    }
    return out;
}

void DataErrors::ThrowIfAny() const {
    if (!_lines.empty()) throw DataError(_lines);
}

namespace {
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (auto& l : lines) {
        if (!out.empty()) out += "\n";
        out += l;
    }
    return out;
}
}  // namespace

// The base is initialised before _lines, so the text is joined while the parameter is still
// intact, and only then is it moved.
DataError::DataError(std::vector<std::string> lines)
    : std::runtime_error(JoinLines(lines)), _lines(std::move(lines)) {}

bool ReadDataFile(const std::string& path, const std::string& displayName, std::string& text,
                  DataErrors& errors) {
    auto fail = [&](const std::string& problem) {
        errors.Add(displayName, "", problem);
        return false;
    };
    // lstat looks at the name itself and stat at its target. When the first succeeds on a link and
    // the second fails, the fault can speak of a link to nothing instead of a missing file.
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) {
        if (errno == ENOTDIR) return fail("cannot be read: a folder on its path is a file");
        if (errno == ENOENT) return fail("cannot be read: no such file");
        return fail(std::string("cannot be read: ") + std::strerror(errno));
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return fail(S_ISLNK(link.st_mode) ? "is a link to nothing"
                                          : std::string("cannot be read: ") + std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return fail("is a folder, not a file");
    if (!S_ISREG(info.st_mode)) return fail("is not a regular file (a FIFO, device or socket)");
    // Opened without blocking: the path may have been swapped for a FIFO since the stat.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(std::string("cannot be read: ") + std::strerror(errno));
    // The open descriptor is checked again, since the earlier stat may have described another file
    // than the one now open.
    struct stat opened {};
    const bool regular = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    std::string content;
    bool ok = regular;
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        content.append(buffer, size_t(n));
        // Stops at the first chunk past the limit, so at most one buffer beyond it is gathered; a
        // file of exactly kMaxDataFileBytes is accepted.
        if (content.size() > size_t(kMaxDataFileBytes)) break;
    }
    ::close(fd);
    if (!regular) return fail("is not a regular file (a FIFO, device or socket)");
    if (!ok) return fail("cannot be read");
    if (content.size() > size_t(kMaxDataFileBytes))
        return fail("is larger than " + std::to_string(kMaxDataFileBytes / (1024 * 1024)) + " MiB");
    text = std::move(content);
    return true;
}

DuplicateKeyError::DuplicateKeyError(std::string path)
    : std::runtime_error("the key " + Shorten(path, kMaxFaultField) +
                         " is given twice in its object (the first value would be lost)"),
      _path(std::move(path)) {}

// Throws DuplicateKeyError at the first key repeated within one object; the same key in different
// objects is allowed. Malformed text throws the library's own exceptions.
json ParseJsonRefusingDuplicates(const std::string& text) {
    // The parser's events, followed on a stack of the containers open at each depth, so that a
    // key seen twice can be named by its place.
    struct Open {
        bool isArray = false;
        size_t index = 0;  ///< of the element being read, in an array
        std::string key;   ///< being read, in an object
        std::set<std::string> keys;
    };
    std::vector<Open> open;
    // Names a key by the containers around it; the innermost is left out of the loop because last
    // is its key. For {"a": [{}, {"x": 1, "x": 2}]} the stack holds the root at a, the array at
    // index 1 and the inner object, which gives a[1].x.
    const auto place = [&open](const std::string& last) {
        std::string path;
        for (size_t i = 0; i + 1 < open.size(); ++i) {
            if (open[i].isArray)
                path += "[" + std::to_string(open[i].index) + "]";
            else
                path += (path.empty() ? "" : ".") + open[i].key;
        }
        return path + (path.empty() ? "" : ".") + last;
    };
    const auto elementDone = [&open] {
        if (!open.empty() && open.back().isArray) ++open.back().index;
    };
    const json::parser_callback_t follow = [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start:
                open.push_back({event == json::parse_event_t::array_start, 0, "", {}});
                break;
            case json::parse_event_t::key: {
                const std::string key = parsed.get<std::string>();
                if (!open.back().keys.insert(key).second) throw DuplicateKeyError(place(key));
                open.back().key = key;
                break;
            }
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                // Popped first, so that the count goes up in the parent array, of which the closed
                // container is an element.
                open.pop_back();
                elementDone();
                break;
            case json::parse_event_t::value:
                elementDone();
                break;
        }
        return true;
    };
    return json::parse(text, follow);
}

bool ParseJsonFile(const std::string& path, const std::string& displayName, json& out,
                   DataErrors& errors) {
    std::string text;
    if (!ReadDataFile(path, displayName, text, errors)) return false;
    try {
        out = ParseJsonRefusingDuplicates(text);
    } catch (const DuplicateKeyError& e) {
        errors.Add(displayName, e.Path(),
                   "given twice in its object (the first value would be lost)");
        return false;
    } catch (const json::exception& e) {
        // nlohmann's message names the line and column; a number too large for a double is an
        // out_of_range error of the parser.
        std::string what = e.what();
        // Drops the library's bracketed id: the text from "parse error" on is kept if present,
        // else what follows the first "] ", and the whole message if neither is found.
        auto pos = what.find("parse error");
        if (pos == std::string::npos) {
            const size_t id = what.find("] ");
            pos = id == std::string::npos ? 0 : id + 2;
        }
        errors.Add(displayName, "", "malformed JSON: " + what.substr(pos));
        return false;
    }
    if (!out.is_object()) {
        errors.Add(displayName, "", "must be a JSON object");
        return false;
    }
    return true;
}

namespace {

/// No field takes a number beyond the range of float; one there would become infinity. Objects
/// are not looked into: their own fields are read, and checked, one by one.
bool HoldsNumberBeyondFloat(const json& j) {
    // The negated comparison also catches NaN. Integers need no test, since 64-bit values lie far
    // inside the range of float.
    if (j.is_number_float())
        return !(std::fabs(j.get<double>()) <= std::numeric_limits<float>::max());
    if (j.is_array()) {
        for (const json& e : j)
            if (HoldsNumberBeyondFloat(e)) return true;
    }
    return false;
}

/// Why a value is no cell: the wrong form, or whole numbers beyond the range of int.
std::string IntegerPairProblem(const json& j) {
    // Called once ToInt2 has refused the value, so a pair of whole numbers can only have failed on
    // range: [1, 3000000000] gets the first text, [1, 2.5] the second.
    if (j.is_array() && j.size() == 2 && j[0].is_number_integer() && j[1].is_number_integer())
        return "[x, y] out of the integer range";
    return "must be [x, y] with integers";
}

}  // namespace

DataReader::DataReader(const json& node, std::string file, std::string path, DataErrors& errors)
    : _nodePtr(&node), _file(std::move(file)), _path(std::move(path)), _errorsPtr(&errors) {}

// A key whose value is null counts as present here, while Field treats it as missing.
bool DataReader::Has(const std::string& key) const {
    return _nodePtr->is_object() && _nodePtr->contains(key);
}

// Under the path waves, the key [2] gives waves[2] and the key name gives waves.name; an empty key
// names the node itself.
std::string DataReader::FieldPath(const std::string& key) const {
    if (key.empty()) return _path;
    if (_path.empty()) return key;
    if (!key.empty() && key[0] == '[') return _path + key;
    return _path + "." + key;
}

void DataReader::Fail(const std::string& key, const std::string& problem) const {
    _errorsPtr->Add(_file, FieldPath(key), problem);
}

// The common entry of the Read methods, Child and Array. Null means there is nothing to convert:
// an absent or null field is reported only if required, so an optional one leaves the caller's
// default in place without a fault, while a number beyond float is reported in either case.
const json* DataReader::Field(const std::string& key, bool required) const {
    if (!_nodePtr->is_object()) return nullptr;
    auto it = _nodePtr->find(key);
    if (it == _nodePtr->end() || it->is_null()) {
        if (required) Fail(key, "missing");
        return nullptr;
    }
    if (HoldsNumberBeyondFloat(*it)) {
        Fail(key, "number out of range (at most 3.4e38 in size)");
        return nullptr;
    }
    return &*it;
}

// Accepts whole numbers within int, also when written as a float: 3.0 gives 3, while 3.5 and
// 4294967295 are refused. The output is untouched on false. The unsigned test must come first,
// because the library's is_number_integer is true for unsigned values too.
bool DataReader::ToInt(const json& j, int& out) {
    // Each kind is compared in its own type: an unsigned literal never turns negative and a
    // large one never wraps.
    if (j.is_number_unsigned()) {
        if (j.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max())) return false;
        out = int(j.get<uint64_t>());
        return true;
    }
    if (j.is_number_integer()) {
        const int64_t v = j.get<int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return false;
        out = int(v);
        return true;
    }
    if (j.is_number_float()) {
        const double d = j.get<double>();
        if (std::floor(d) == d && d >= std::numeric_limits<int>::min() &&
            d <= std::numeric_limits<int>::max()) {
            out = int(d);
            return true;
        }
    }
    return false;
}

bool DataReader::ToFloat(const json& j, float& out) {
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    // Tested here as well as in Field, which does not look inside objects, such as curve keys
    // written as objects.
    if (!(std::fabs(d) <= std::numeric_limits<float>::max())) return false;
    out = float(d);
    return true;
}

bool DataReader::Read(const std::string& key, int& out, bool required) const {
    const json* j = Field(key, required);
    if (!j) return false;
    if (ToInt(*j, out)) return true;
    // Separates the two faults: 3e9 is whole but too large, while 2.5 and the string "5" are not
    // integers at all.
    const bool whole = j->is_number_integer() ||
                       (j->is_number_float() && std::floor(j->get<double>()) == j->get<double>());
    Fail(key, whole ? "out of the integer range" : "must be an integer");
    return false;
}

bool DataReader::Read(const std::string& key, float& out, bool required) const {
    const json* j = Field(key, required);
    if (!j) return false;
    if (!ToFloat(*j, out)) {
        Fail(key, "must be a number");
        return false;
    }
    return true;
}

bool DataReader::Read(const std::string& key, bool& out, bool required) const {
    const json* j = Field(key, required);
    if (!j) return false;
    if (!j->is_boolean()) {
        Fail(key, "must be true or false");
        return false;
    }
    out = j->get<bool>();
    return true;
}

bool DataReader::Read(const std::string& key, std::string& out, bool required) const {
    const json* j = Field(key, required);
    if (!j) return false;
    if (!j->is_string()) {
        Fail(key, "must be a string");
        return false;
    }
    out = j->get<std::string>();
    return true;
}

// Stricter than ToInt: an element written as 1.0 is refused. The pair is built in a local, so a
// bad second element leaves the output as it was.
bool DataReader::ToInt2(const json& j, Int2& out) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number_integer() || !j[1].is_number_integer())
        return false;
    Int2 v;
    if (!ToInt(j[0], v.x) || !ToInt(j[1], v.y)) return false;
    out = v;
    return true;
}

bool DataReader::ToVec3(const json& j, Vec3& out) {
    Vec3 v;
    if (!j.is_array() || j.size() != 3 || !ToFloat(j[0], v.x) || !ToFloat(j[1], v.y) ||
        !ToFloat(j[2], v.z))
        return false;
    out = v;
    return true;
}

// Takes a hex string or a list of three or four channels, with alpha 1 when it is left out.
// "#ff8000" gives 1, 128/255 (about 0.502), 0 and 1.
bool DataReader::ToColor(const json& j, Color& out) {
    if (j.is_string()) {
        // "#rrggbb" or "#rrggbbaa"
        std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
        // Each digit is checked beforehand, because stoi would throw on a pair such as zz and read
        // 1z as 1.
        for (size_t i = 1; i < s.size(); ++i)
            if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
        auto byte = [&](size_t at) {
            return float(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f;
        };
        out = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
        return true;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
    Color c{0, 0, 0, 1};
    if (!ToFloat(j[0], c.r) || !ToFloat(j[1], c.g) || !ToFloat(j[2], c.b) ||
        (j.size() == 4 && !ToFloat(j[3], c.a)))
        return false;
    for (float channel : {c.r, c.g, c.b, c.a})
        if (!(channel >= 0.0f && channel <= 1.0f)) return false;
    out = c;
    return true;
}

// Takes a list of keys, or an object holding that list under "keys". Each false return sets the
// problem text, which Read passes on to Fail, and leaves the output curve alone.
bool DataReader::ToCurve(const json& j, Curve& out, std::string& problem) {
    const json* keys = &j;
    if (j.is_object()) {
        if (!j.contains("keys")) {
            problem = "must have \"keys\"";
            return false;
        }
        keys = &j["keys"];
    }
    if (!keys->is_array() || keys->empty()) {
        problem = "must be a non-empty list of keys";
        return false;
    }
    std::vector<CurveKey> list;
    for (size_t i = 0; i < keys->size(); ++i) {
        const json& k = (*keys)[i];
        CurveKey key;
        auto num = [](const json& v, float& f) { return ToFloat(v, f); };
        bool ok = true;
        if (k.is_array()) {
            // Two elements are time and value, and both tangents stay 0; four add the tangents, in
            // before out. A list of three is refused.
            ok = (k.size() == 2 || k.size() == 4) && num(k[0], key.Time) && num(k[1], key.Value);
            if (ok && k.size() == 4) ok = num(k[2], key.InTangent) && num(k[3], key.OutTangent);
        } else if (k.is_object()) {
            ok = k.contains("time") && k.contains("value") && num(k["time"], key.Time) &&
                 num(k["value"], key.Value);
            if (ok && k.contains("inTangent")) ok = num(k["inTangent"], key.InTangent);
            if (ok && k.contains("outTangent")) ok = num(k["outTangent"], key.OutTangent);
        } else {
            ok = false;
        }
        if (!ok) {
            problem =
                "key " + std::to_string(i) +
                " must be [time, value], [time, value, in, out] or {\"time\", \"value\", ...}";
            return false;
        }
        // Curve would sort the keys itself, so this test is what refuses times that are out of
        // order or repeated: 0, 1, 1 fails at the third key.
        if (!list.empty() && key.Time <= list.back().Time) {
            problem = "key times must increase";
            return false;
        }
        list.push_back(key);
    }
    out = Curve(std::move(list));
    return true;
}

bool DataReader::Read(const std::string& key, Int2& out, bool required) const {
    const json* j = Field(key, required);
    if (!j) return false;
    if (!ToInt2(*j, out)) {
        Fail(key, IntegerPairProblem(*j));
        return false;
    }
    return true;
}

bool DataReader::Read(const std::string& key, Vec2& out, bool required) const {
    const json* j = Field(key, required);
    if (!j) return false;
    Vec2 v;
    if (!j->is_array() || j->size() != 2 || !ToFloat((*j)[0], v.x) || !ToFloat((*j)[1], v.y)) {
        Fail(key, "must be [x, y] with numbers");
        return false;
    }
    out = v;
    return true;
}

bool DataReader::Read(const std::string& key, Vec3& out, bool required) const {
    const json* j = Field(key, required);
    if (!j) return false;
    if (!ToVec3(*j, out)) {
        Fail(key, "must be [x, y, z] with numbers");
        return false;
    }
    return true;
}

bool DataReader::ReadBetween(const std::string& key, float& out, float lo, float hi,
                             bool required) const {
    // Read fills a copy, so the output keeps its old value when the field is absent or out of
    // bounds. Both bounds are themselves allowed, and a default already in the output is not
    // checked against them.
    float value = out;
    if (!Read(key, value, required)) return false;
    if (!(value >= lo && value <= hi)) {
        char text[96];
        std::snprintf(text, sizeof text, "must be between %g and %g", double(lo), double(hi));
        Fail(key, text);
        return false;
    }
    out = value;
    return true;
}

bool DataReader::ReadBetween(const std::string& key, int& out, int lo, int hi,
                             bool required) const {
    int value = out;
    if (!Read(key, value, required)) return false;
    if (value < lo || value > hi) {
        Fail(key, "must be between " + std::to_string(lo) + " and " + std::to_string(hi));
        return false;
    }
    out = value;
    return true;
}

// Reads nothing itself: the caller passes the count it has found, and the key only names the field
// in the fault. A count equal to the maximum passes.
bool DataReader::CheckCount(const std::string& key, size_t count, size_t most) const {
    if (count <= most) return true;
    Fail(key, "holds " + std::to_string(count) + " elements; at most " + std::to_string(most));
    return false;
}

bool DataReader::Read(const std::string& key, Color& out, bool required) const {
    const json* j = Field(key, required);
    if (!j) return false;
    if (!ToColor(*j, out)) {
        Fail(key, "must be [r, g, b] or [r, g, b, a] with channels from 0 to 1, or \"#rrggbb\"");
        return false;
    }
    return true;
}

bool DataReader::Read(const std::string& key, Curve& out, bool required) const {
    const json* j = Field(key, required);
    if (!j) return false;
    std::string problem;
    if (!ToCurve(*j, out, problem)) {
        Fail(key, problem);
        return false;
    }
    return true;
}

// Goes on past a bad element so that each gets its own fault, and replaces the output only if all
// are good. [[1, 2], [3], "x"] adds faults for elements 1 and 2 and leaves the output unchanged.
bool DataReader::Read(const std::string& key, std::vector<Int2>& out, bool required) const {
    const json* j = Field(key, required);
    if (!j) return false;
    if (!j->is_array()) {
        Fail(key, "must be a list of [x, y]");
        return false;
    }
    std::vector<Int2> list;
    bool ok = true;
    for (size_t i = 0; i < j->size(); ++i) {
        Int2 v;
        if (!ToInt2((*j)[i], v)) {
            Fail(key + "[" + std::to_string(i) + "]", IntegerPairProblem((*j)[i]));
            ok = false;
            continue;
        }
        list.push_back(v);
    }
    if (ok) out = std::move(list);
    return ok;
}

// The new reader refers to the same document and error list, with a longer path: a fault in size
// inside grid is reported as grid.size.
bool DataReader::Child(const std::string& key, DataReader& out, bool required) const {
    const json* j = Field(key, required);
    if (!j) return false;
    if (!j->is_object()) {
        Fail(key, "must be an object");
        return false;
    }
    out = DataReader(*j, _file, FieldPath(key), *_errorsPtr);
    return true;
}

// Makes one reader per element, with paths such as waves[0]. The types of the elements are not
// checked here, and the output is cleared only once the value is known to be a list.
bool DataReader::Array(const std::string& key, std::vector<DataReader>& out, bool required) const {
    const json* j = Field(key, required);
    if (!j) return false;
    if (!j->is_array()) {
        Fail(key, "must be a list");
        return false;
    }
    out.clear();
    for (size_t i = 0; i < j->size(); ++i)
        out.emplace_back((*j)[i], _file, FieldPath(key) + "[" + std::to_string(i) + "]",
                         *_errorsPtr);
    return true;
}

// Reports each key of this node that is not in the list. A key starting with // passes, so an
// object can carry notes; rfind with position 0 tests only the start of the key.
void DataReader::RejectUnknown(const std::vector<std::string>& known) const {
    if (!_nodePtr->is_object()) return;
    for (auto it = _nodePtr->begin(); it != _nodePtr->end(); ++it) {
        bool found = false;
        for (auto& k : known)
            if (k == it.key()) found = true;
        if (!found && it.key().rfind("//", 0) != 0) Fail(Shorten(it.key()), "unknown field");
    }
}

}  // namespace upshot
