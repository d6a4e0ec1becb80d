/*
 * Turns a recorded game into JSON text and back, converts it to and from a share link, and decides
 * whether the running game can replay it. Parse goes from the outside in: size, JSON syntax,
 * format number, field names, then each value through small typed readers that throw ReplayError
 * on the first thing wrong. It accepts a file made by another game version or with other data, so
 * CheckPlayable has to run before such a replay is played. FromLink runs that check itself, since
 * it already gets the version and data hash to compare with.
 */
#include "app/Replay.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "platform/DataReader.h"

namespace upshot {

namespace {

using json = nlohmann::json;

[[noreturn]] void Malformed(const std::string& what) {
    throw ReplayError(ReplayErrorKind::Malformed, "not a replay: " + what);
}

const json& Field(const json& j, const char* key) {
    // The result points into the parsed document, so it is good only while that document lives.
    // Parse makes sure that both the top level and "result" are objects before looking up keys in
    // them.
    const auto it = j.find(key);
    if (it == j.end()) Malformed(std::string("no \"") + key + "\"");
    return *it;
}

int64_t WholeNumber(const json& j, const char* key, int64_t min, int64_t max) {
    const json& v = Field(j, key);
    // The JSON library keeps 1.0, and integers too big for 64 bits, as floating point, so both are
    // refused here.
    if (!v.is_number_integer()) Malformed(std::string("\"") + key + "\" is not a whole number");
    // The parser stores non-negative integers as unsigned. Those above INT64_MAX are clamped
    // instead of cast, because 18446744073709551615 would otherwise wrap to -1; clamped, it fails
    // the range check against the maximums used here.
    const int64_t n =
        v.is_number_unsigned()
            ? (v.get<uint64_t>() > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(v.get<uint64_t>()))
            : v.get<int64_t>();
    if (n < min || n > max)
        Malformed(std::string("\"") + key + "\" is out of range (" + std::to_string(min) + " to " +
                  std::to_string(max) + ")");
    return n;
}

const std::string& Text(const json& j, const char* key) {
    const json& v = Field(j, key);
    if (!v.is_string()) Malformed(std::string("\"") + key + "\" is not a text");
    return v.get_ref<const std::string&>();
}

bool Flag(const json& j, const char* key) {
    const json& v = Field(j, key);
    if (!v.is_boolean()) Malformed(std::string("\"") + key + "\" is not true or false");
    return v.get<bool>();
}

/// "x,y x,y ...": whole numbers from 0 to 999.
std::vector<Int2> ReadCells(const std::string& text, size_t turn) {
    // One pass with p as the cursor: "3,4 3,5" gives the cells (3,4) and (3,5) in that order. The
    // order matters, because it is the order in which they were drawn.
    std::vector<Int2> cells;
    const char* p = text.data();
    const char* end = p + text.size();
    // Malformed throws, so bad() does not come back, and the checks below may go on to read *p
    // without an else. Turns are counted from 1 in messages.
    auto bad = [&]() {
        Malformed("turn " + std::to_string(turn + 1) + ": '" + Shorten(text) +
                  "' is not cells written x,y x,y ...");
    };
    auto number = [&](int& out) {
        // The first character is tested by hand because from_chars would take a minus sign.
        if (p >= end || *p < '0' || *p > '9') bad();
        const auto [next, ec] = std::from_chars(p, end, out);
        // The limit counts digits, not value: "1000" is refused, while "007" is read as 7.
        if (ec != std::errc() || next - p > 3) bad();
        p = next;
    };
    while (p < end) {
        // A single space is required before every cell but the first. A trailing space fails too,
        // since number() then finds nothing left to read.
        if (!cells.empty()) {
            if (*p != ' ') bad();
            ++p;
        }
        Int2 cell;
        number(cell.x);
        if (p >= end || *p != ',') bad();
        ++p;
        number(cell.y);
        cells.push_back(cell);
        // Checked inside the loop so that an overlong text stops at the 17th cell instead of being
        // read to its end.
        if (int(cells.size()) > Replay::kMaxCells) bad();
    }
    if (cells.empty()) bad();
    return cells;
}

std::string WriteCells(const std::vector<Int2>& cells) {
    std::string text;
    for (Int2 c : cells) {
        if (!text.empty()) text += ' ';
        text += std::to_string(c.x) + ',' + std::to_string(c.y);
    }
    return text;
}

/// The result record, in the file's order (also the list of its known fields).
template <class Json = json>
Json ResultJson(const ReplayResult& r) {
    // With ordered_json the keys keep this order; the default json sorts them, which is enough for
    // Parse's name lookup. A field added here is accepted by Parse as known, but needs its own
    // line there to be read.
    Json j = Json::object();
    j["score"] = r.Score;
    j["turns"] = r.Turns;
    j["rows"] = r.Rows;
    j["combos"] = r.Combos;
    j["missions"] = r.Missions;
    j["lost"] = r.Lost;
    return j;
}

}  // namespace

const char* ToString(ReplayErrorKind kind) {
    switch (kind) {
        case ReplayErrorKind::Malformed:
            return "malformed";
        case ReplayErrorKind::TooLarge:
            return "too-large";
        case ReplayErrorKind::OtherFormat:
            return "other-format";
        case ReplayErrorKind::OtherGame:
            return "other-game";
        case ReplayErrorKind::OtherData:
            return "other-data";
        case ReplayErrorKind::RefusedDrawing:
            return "refused-drawing";
        case ReplayErrorKind::WrongSeed:
            return "wrong-seed";
    }
    // Reached only by a value outside the enumerators; each of them returns from the switch.
    return "malformed";
}

std::string Replay::ToJson() const {
    nlohmann::ordered_json j;
    j["format"] = Format;
    j["game"] = GameVersion;
    j["data"] = DataHash;
    j["mode"] = Mode.Name();
    // Written for daily games only, because Parse refuses a free game that has a date.
    if (Mode.IsDaily()) j["date"] = Mode.Date.ToString();
    j["seed"] = Mode.Seed;
    j["tutorial"] = Tutorial;
    j["firstTurn"] = FirstTurn;
    auto& turns = j["turns"] = nlohmann::ordered_json::array();
    for (const auto& t : Turns) turns.push_back(WriteCells(t));
    j["result"] = ResultJson<nlohmann::ordered_json>(Result);
    // An indent of -1 keeps everything on one line. The replace handler puts a substitute
    // character in place of invalid UTF-8, where the default handler would throw.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Replay Replay::Parse(const std::string& bytes) {
    // Tested before parsing, so an oversized text costs no parsing work.
    if (bytes.size() > kMaxBytes)
        throw ReplayError(ReplayErrorKind::TooLarge,
                          "replay too large: " + std::to_string(bytes.size()) + " bytes (at most " +
                              std::to_string(kMaxBytes) + ")");
    json j;
    try {
        j = json::parse(bytes);
    } catch (const json::exception&) {
        Malformed(bytes.empty() ? "the file is empty" : "not JSON (cut short or damaged)");
    }
    if (!j.is_object()) Malformed("not a JSON object");
    // The version first: a later format may change everything else.
    const json& format = Field(j, "format");
    if (!format.is_number_integer()) Malformed("\"format\" is not a whole number");
    // Compared as a JSON number, without narrowing to int first, so 4294967297 cannot be cut down
    // to 1 and pass.
    if (!(format == kFormat))
        throw ReplayError(ReplayErrorKind::OtherFormat,
                          "replay of format " + Shorten(format.dump()) +
                              "; this game reads format " + std::to_string(kFormat));
    // Must list each key ToJson writes, or Parse would refuse the game's own files. "date" is
    // known here for both modes; the mode branch below decides whether it may be present.
    static const char* kKnown[] = {"format", "game",     "data",      "mode",  "date",
                                   "seed",   "tutorial", "firstTurn", "turns", "result"};
    for (const auto& [key, value] : j.items())
        if (std::find(std::begin(kKnown), std::end(kKnown), key) == std::end(kKnown))
            Malformed("unknown field \"" + Shorten(key) + "\"");

    Replay r;
    r.GameVersion = Text(j, "game");
    r.DataHash = Text(j, "data");
    const std::string& mode = Text(j, "mode");
    // The upper bound is the largest uint32_t, so the cast loses nothing.
    const uint32_t seed = uint32_t(WholeNumber(j, "seed", 0, 4294967295LL));
    if (mode == "free") {
        if (j.contains("date")) Malformed("a free game has no \"date\"");
        r.Mode = GameMode::FreePlay(seed);
    } else if (mode == "daily") {
        const auto date = CalendarDate::Parse(Text(j, "date"));
        if (!date) Malformed("\"date\" is not a day written YYYY-MM-DD");
        r.Mode = GameMode::Daily(*date);
        r.Mode.Seed = seed;  // checked against the date by CheckPlayable
    } else {
        Malformed("\"mode\" is neither \"free\" nor \"daily\"");
    }
    r.Tutorial = Flag(j, "tutorial");
    const json& turns = Field(j, "turns");
    if (!turns.is_array()) Malformed("\"turns\" is not a list");
    // Bounds the list before any cells are read and before the reserve below.
    if (turns.size() > size_t(kMaxTurns))
        throw ReplayError(ReplayErrorKind::TooLarge, "replay of " + std::to_string(turns.size()) +
                                                         " turns (at most " +
                                                         std::to_string(kMaxTurns) + ")");
    r.Turns.reserve(turns.size());
    for (size_t i = 0; i < turns.size(); ++i) {
        if (!turns[i].is_string()) Malformed("turn " + std::to_string(i + 1) + " is not a text");
        r.Turns.push_back(ReadCells(turns[i].get_ref<const std::string&>(), i));
    }
    // Read after the turns because their count is its upper bound. With 12 turns, 12 is accepted
    // and means the recorded game has no drawings yet; 13 is refused.
    r.FirstTurn = int(WholeNumber(j, "firstTurn", 0, int64_t(r.Turns.size())));
    if (r.Mode.IsDaily() && r.FirstTurn != 0) Malformed("a daily game starts at turn 0");
    const json& result = Field(j, "result");
    if (!result.is_object()) Malformed("\"result\" is not an object");
    for (const auto& [key, value] : result.items())
        if (!ResultJson({}).contains(key))
            Malformed("unknown result field \"" + Shorten(key) + "\"");
    // The INT32_MAX bound on this and the other counts keeps the casts to int exact.
    r.Result.Score = int(WholeNumber(result, "score", 0, INT32_MAX));
    r.Result.Turns = int(WholeNumber(result, "turns", 0, kMaxTurns));
    r.Result.Rows = int(WholeNumber(result, "rows", 0, INT32_MAX));
    r.Result.Combos = int(WholeNumber(result, "combos", 0, INT32_MAX));
    r.Result.Missions = int(WholeNumber(result, "missions", 0, INT32_MAX));
    r.Result.Lost = Flag(result, "lost");
    return r;
}

// The first mismatch decides the category: version, then data, then seed. A replay that differs in
// both version and data is reported as OtherGame.
void Replay::CheckPlayable(const std::string& gameVersion, const std::string& dataHash) const {
    if (GameVersion != gameVersion)
        throw ReplayError(ReplayErrorKind::OtherGame, "replay recorded by upshot " +
                                                          Shorten(GameVersion) +
                                                          "; this is upshot " + gameVersion);
    if (DataHash != dataHash)
        throw ReplayError(ReplayErrorKind::OtherData,
                          "replay recorded with other designer data (data " + Shorten(DataHash) +
                              ", this game's " + dataHash + ")");
    // Parse and FromLink keep the seed they were given even for a daily game, so this is where it
    // is held against the date. A free game may have any seed.
    if (Mode.IsDaily() && Mode.Seed != DailySeed(Mode.Date))
        throw ReplayError(ReplayErrorKind::WrongSeed,
                          "replay of the daily board of " + Mode.Date.ToString() + " with seed " +
                              std::to_string(Mode.Seed) + ", not that day's " +
                              std::to_string(DailySeed(Mode.Date)));
}

uint64_t Replay::DataHashNumber(const std::string& hex) {
    // Exactly 16 digits of 4 bits fill the 64 bits, so the shifts below drop nothing. Upper-case
    // digits count as not a hash and also give 0.
    if (hex.size() != 16) return 0;
    uint64_t v = 0;
    for (char c : hex) {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (d < 0) return 0;
        // Each digit moves the earlier ones up by 4 bits: a final "1f" adds 1, then 1 * 16 + 15 =
        // 31.
        v = v << 4 | uint64_t(d);
    }
    return v;
}

std::string Replay::DataHashText(uint64_t hash) {
    static const char* kDigits = "0123456789abcdef";
    std::string hex(16, '0');
    // Fills from the right, lowest 4 bits first, so small numbers keep their leading zeros: 31
    // ends in "1f" after fourteen zeros. The text then compares equal to a 16-digit lower-case
    // DataHash. The index is signed so that the loop can end below 0.
    for (int i = 15; i >= 0; --i, hash >>= 4) hex[size_t(i)] = kDigits[hash & 15];
    return hex;
}

Replay Replay::FromLink(const SharedGame& game, const std::string& gameVersion,
                        const std::string& dataHash, int gridWidth) {
    if (game.GridWidth != gridWidth)
        throw ReplayError(ReplayErrorKind::OtherData,
                          "the link's board is " + std::to_string(game.GridWidth) +
                              " cells wide; this game's is " + std::to_string(gridWidth));
    if (game.Drawings.size() > size_t(kMaxTurns))
        throw ReplayError(ReplayErrorKind::TooLarge,
                          "the link holds " + std::to_string(game.Drawings.size()) +
                              " turns; a game has at most " + std::to_string(kMaxTurns));
    Replay r;
    r.GameVersion = gameVersion;
    // A link without a hash takes this game's own, which makes the data check in CheckPlayable
    // pass.
    r.DataHash = game.DataHash == 0 ? dataHash : DataHashText(game.DataHash);
    r.Mode = game.Daily ? GameMode::Daily(game.Date) : GameMode::FreePlay(game.Seed);
    // Puts the link's own seed in for a daily game too; otherwise CheckPlayable would not be
    // testing what the link says.
    r.Mode.Seed = game.Seed;
    r.Tutorial = game.Tutorial;
    for (const std::vector<Int2>& cells : game.Drawings) {
        // The same limits ReadCells sets, 1 to 16 cells, so a replay from a link holds no drawing
        // that Parse would refuse for its length.
        if (cells.empty() || cells.size() > size_t(kMaxCells))
            throw ReplayError(
                ReplayErrorKind::Malformed,
                "the link has a drawing of " + std::to_string(cells.size()) + " cells");
        r.Turns.push_back(cells);
    }
    // The version was copied from the argument above, so only the data and the daily seed can fail
    // here.
    r.CheckPlayable(gameVersion, dataHash);
    return r;
}

SharedGame Replay::ToLink(int gridWidth) const {
    SharedGame g;
    g.Daily = Mode.IsDaily();
    g.Date = Mode.Date;
    g.Seed = Mode.Seed;
    // A DataHash that is not 16 lower-case hex digits goes out as 0, which FromLink takes as the
    // reader's own data. FirstTurn is not passed on either: FromLink leaves it at 0, so all the
    // drawings then count as one game.
    g.DataHash = DataHashNumber(DataHash);
    g.Tutorial = Tutorial;
    g.GridWidth = gridWidth;
    g.Drawings = Turns;
    return g;
}

std::string Replay::ResultLine(const GameMode& mode, const ReplayResult& result) {
    nlohmann::ordered_json j;
    // Unlike ToJson, the result's fields stand at the top level beside the mode and seed, and the
    // ordered type keeps them in the order set here.
    j["mode"] = mode.Name();
    if (mode.IsDaily()) j["date"] = mode.Date.ToString();
    j["seed"] = mode.Seed;
    j["score"] = result.Score;
    j["turns"] = result.Turns;
    j["rows"] = result.Rows;
    j["combos"] = result.Combos;
    j["missions"] = result.Missions;
    j["lost"] = result.Lost;
    return j.dump();
}

}  // namespace upshot
