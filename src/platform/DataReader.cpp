#include "platform/DataReader.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace upshot {

using nlohmann::json;

void DataErrors::Add(const std::string& file, const std::string& field,
                     const std::string& problem) {
    std::string line = file;
    if (!field.empty()) line += ": " + field;
    line += ": " + problem;
    _lines.push_back(std::move(line));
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

DataError::DataError(std::vector<std::string> lines)
    : std::runtime_error(JoinLines(lines)), _lines(std::move(lines)) {}

bool ParseJsonFile(const std::string& path, const std::string& displayName, json& out,
                   DataErrors& errors) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors.Add(displayName, "", "cannot be read");
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        out = json::parse(ss.str());
    } catch (const json::parse_error& e) {
        // nlohmann's message names the line and column.
        std::string what = e.what();
        auto pos = what.find("parse error");
        errors.Add(displayName, "",
                   "malformed JSON: " + (pos == std::string::npos ? what : what.substr(pos)));
        return false;
    }
    if (!out.is_object()) {
        errors.Add(displayName, "", "must be a JSON object");
        return false;
    }
    return true;
}

DataReader::DataReader(const json& node, std::string file, std::string path, DataErrors& errors)
    : _nodePtr(&node), _file(std::move(file)), _path(std::move(path)), _errorsPtr(&errors) {}

bool DataReader::Has(const std::string& key) const {
    return _nodePtr->is_object() && _nodePtr->contains(key);
}

std::string DataReader::FieldPath(const std::string& key) const {
    if (key.empty()) return _path;
    if (_path.empty()) return key;
    if (!key.empty() && key[0] == '[') return _path + key;
    return _path + "." + key;
}

void DataReader::Fail(const std::string& key, const std::string& problem) const {
    _errorsPtr->Add(_file, FieldPath(key), problem);
}

const json* DataReader::Field(const std::string& key, bool required) const {
    if (!_nodePtr->is_object()) return nullptr;
    auto it = _nodePtr->find(key);
    if (it == _nodePtr->end() || it->is_null()) {
        if (required) Fail(key, "missing");
        return nullptr;
    }
    return &*it;
}

bool DataReader::Read(const std::string& key, int& out, bool required) const {
    const json* j = Field(key, required);
    if (!j) return false;
    if (j->is_number_integer()) {
        auto v = j->get<int64_t>();
        if (v < INT32_MIN || v > INT32_MAX) {
            Fail(key, "out of the integer range");
            return false;
        }
        out = int(v);
        return true;
    }
    if (j->is_number_float()) {
        double d = j->get<double>();
        if (std::floor(d) == d && std::fabs(d) < 2e9) {
            out = int(d);
            return true;
        }
    }
    Fail(key, "must be an integer");
    return false;
}

bool DataReader::Read(const std::string& key, float& out, bool required) const {
    const json* j = Field(key, required);
    if (!j) return false;
    if (!j->is_number()) {
        Fail(key, "must be a number");
        return false;
    }
    out = j->get<float>();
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

bool DataReader::ToInt2(const json& j, Int2& out) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number_integer() || !j[1].is_number_integer())
        return false;
    out = {j[0].get<int>(), j[1].get<int>()};
    return true;
}

bool DataReader::ToVec3(const json& j, Vec3& out) {
    if (!j.is_array() || j.size() != 3) return false;
    for (auto& e : j)
        if (!e.is_number()) return false;
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    return true;
}

bool DataReader::ToColor(const json& j, Color& out) {
    if (j.is_string()) {
        // "#rrggbb" or "#rrggbbaa"
        std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
        for (size_t i = 1; i < s.size(); ++i)
            if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
        auto byte = [&](size_t at) {
            return float(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f;
        };
        out = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
        return true;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
    for (auto& e : j)
        if (!e.is_number()) return false;
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(),
           j.size() == 4 ? j[3].get<float>() : 1.0f};
    return true;
}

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
        auto num = [](const json& v, float& f) {
            if (!v.is_number()) return false;
            f = v.get<float>();
            return true;
        };
        bool ok = true;
        if (k.is_array()) {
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
        Fail(key, "must be [x, y] with integers");
        return false;
    }
    return true;
}

bool DataReader::Read(const std::string& key, Vec2& out, bool required) const {
    const json* j = Field(key, required);
    if (!j) return false;
    if (!j->is_array() || j->size() != 2 || !(*j)[0].is_number() || !(*j)[1].is_number()) {
        Fail(key, "must be [x, y] with numbers");
        return false;
    }
    out = {(*j)[0].get<float>(), (*j)[1].get<float>()};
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

bool DataReader::Read(const std::string& key, Color& out, bool required) const {
    const json* j = Field(key, required);
    if (!j) return false;
    if (!ToColor(*j, out)) {
        Fail(key, "must be [r, g, b], [r, g, b, a] or \"#rrggbb\"");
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
            Fail(key + "[" + std::to_string(i) + "]", "must be [x, y] with integers");
            ok = false;
            continue;
        }
        list.push_back(v);
    }
    if (ok) out = std::move(list);
    return ok;
}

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

void DataReader::RejectUnknown(const std::vector<std::string>& known) const {
    if (!_nodePtr->is_object()) return;
    for (auto it = _nodePtr->begin(); it != _nodePtr->end(); ++it) {
        bool found = false;
        for (auto& k : known)
            if (k == it.key()) found = true;
        if (!found && it.key().rfind("//", 0) != 0) Fail(it.key(), "unknown field");
    }
}

}  // namespace upshot
