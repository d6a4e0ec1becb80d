/*
 * Converts the progress record to and from JSON, keeps its coin arithmetic within range and
 * translates the quit time into a calendar value. FromJson starts from a default record and lets
 * typed readers overwrite just the members present in the text. It leaves appQuitDateTime at the
 * origin, so FillData has to run before that field is used.
 */
#include "framework/progress/PlayerProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace upshot {

namespace {

using Json = nlohmann::json;

// Callers do their sum in 64 bits first, so nothing has wrapped by the time it is clamped:
// 2147483647 + 1 comes back as 2147483647.
int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// A missing member leaves the field as it was. A fraction fails even when whole, such as 3.0,
// because the parser stores it as floating point.
void ReadInt(const Json& object, const char* name, int32_t& field) {
    auto it = object.find(name);
    if (it == object.end()) return;
    bool fits = false;
    // The unsigned case comes first because is_number_integer is also true for unsigned values;
    // read as int64_t, 18446744073709551615 would turn into -1 and pass the range test.
    if (it->is_number_unsigned()) {
        fits = it->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    } else if (it->is_number_integer()) {
        const int64_t v = it->get<int64_t>();
        fits = v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
    }
    if (!fits) throw std::runtime_error(std::string(name) + ": must be a 32-bit integer");
    field = it->get<int32_t>();
}

void ReadBool(const Json& object, const char* name, bool& field) {
    auto it = object.find(name);
    if (it == object.end()) return;
    if (!it->is_boolean()) throw std::runtime_error(std::string(name) + ": must be true or false");
    field = it->get<bool>();
}

void ReadDouble(const Json& object, const char* name, double& field) {
    auto it = object.find(name);
    if (it == object.end()) return;
    // Integers count as numbers here, so both 5 and 5.0 are accepted.
    if (!it->is_number()) throw std::runtime_error(std::string(name) + ": must be a number");
    field = it->get<double>();
}

}  // namespace

PlayerProgress::DateTime PlayerProgress::MinDateTime() {
    using namespace std::chrono;
    return DateTime(sys_days(year(1) / January / 1));
}

std::string PlayerProgress::FormatDateTime(DateTime time) {
    using namespace std::chrono;
    // Times before 1970 are negative, and floor rounds them down to the start of their day, which
    // keeps time - day between 0 and 24 hours. One microsecond before 1970 gives 1969-12-31
    // 23:59:59.
    const sys_days day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss<microseconds> clock(time - day);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

void PlayerProgress::FillData() {
    using namespace std::chrono;
    // The last representable moment is one microsecond before the day after 9999-12-31.
    const DateTime last =
        DateTime(sys_days(year(9999) / December / 31) + days(1)) - microseconds(1);
    const double span = static_cast<double>((last - MinDateTime()).count()) / 60e6;
    // NaN fails no comparison with < or >, hence the separate finite test. The check has to
    // precede llround, whose result is unspecified for values that do not fit.
    if (!std::isfinite(appQuitTime) || appQuitTime < 0 || appQuitTime > span) {
        throw std::runtime_error("appQuitTime: " + std::to_string(appQuitTime) +
                                 " minutes is outside the calendar (0001-01-01 to 9999-12-31)");
    }
    // A minute is 60e6 microseconds, so 1.5 becomes 90000000, or 0001-01-01 00:01:30.
    appQuitDateTime = MinDateTime() + microseconds(std::llround(appQuitTime * 60e6));
}

void PlayerProgress::AddCoins(int newCoins) {
    coins = ClampToInt32(static_cast<int64_t>(coins) + newCoins);
}

void PlayerProgress::SpendCoins(int c) {
    // With 5 coins, spending 8 gives max(0, -3) = 0; spending -8 gives 13.
    coins = ClampToInt32(std::max<int64_t>(0, static_cast<int64_t>(coins) - c));
}

std::string PlayerProgress::ToJson() const {
    // ordered_json keeps insertion order, while the plain Json type would sort the members by
    // name.
    nlohmann::ordered_json object;
    // These names must stay spelled as in FromJson, which skips an unknown name silently and would
    // leave the default in place.
    object["Level"] = Level;
    object["globalLevelDoneCount"] = globalLevelDoneCount;
    object["tutorialDone"] = tutorialDone;
    object["wallUpgradeIndex"] = wallUpgradeIndex;
    object["unitsUpdgradeIndex"] = unitsUpdgradeIndex;
    object["coins"] = coins;
    object["musicOn"] = musicOn;
    object["sfxOn"] = sfxOn;
    object["hapticOn"] = hapticOn;
    // JSON has no infinities or NaN; a non-finite value would be written as null and make the
    // file unreadable, so it is saved as the origin instead.
    object["appQuitTime"] = std::isfinite(appQuitTime) ? appQuitTime : 0.0;
    object["finishedTutorials"] = finishedTutorials;
    return object.dump();
}

PlayerProgress PlayerProgress::FromJson(const std::string& text) {
    Json object;
    try {
        object = Json::parse(text);
    } catch (const Json::exception& e) {
        throw std::runtime_error(std::string("not JSON (") + e.what() + ")");
    }
    if (!object.is_object()) throw std::runtime_error("not a JSON object");

    // Filled locally, so a reader that throws leaves the caller with no half-read record.
    PlayerProgress progress;
    ReadInt(object, "Level", progress.Level);
    ReadInt(object, "globalLevelDoneCount", progress.globalLevelDoneCount);
    ReadBool(object, "tutorialDone", progress.tutorialDone);
    ReadInt(object, "wallUpgradeIndex", progress.wallUpgradeIndex);
    ReadInt(object, "unitsUpdgradeIndex", progress.unitsUpdgradeIndex);
    ReadInt(object, "coins", progress.coins);
    ReadBool(object, "musicOn", progress.musicOn);
    ReadBool(object, "sfxOn", progress.sfxOn);
    ReadBool(object, "hapticOn", progress.hapticOn);
    ReadDouble(object, "appQuitTime", progress.appQuitTime);
    ReadInt(object, "finishedTutorials", progress.finishedTutorials);
    return progress;
}

}  // namespace upshot
