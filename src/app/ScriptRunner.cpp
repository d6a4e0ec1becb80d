/*
 * Plays a text script into a game session and reports the game's state as JSON lines. Run reads
 * the script line by line, cuts comments and splits the rest into words, then hands a `board`
 * block to ReadBoard and any other command to Execute. Both check their input before they touch
 * the session, and both report trouble as a ScriptError that carries the line number and an exit
 * code, which ends the run. Between commands the runner gathers game events and log lines through
 * callbacks registered for its lifetime, and Dump writes them out with the current state and
 * empties both lists.
 */
#include "app/ScriptRunner.h"

#include <charconv>
#include <cmath>
#include <istream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "framework/settings/PlayerSettings.h"
#include "game/GameManager.h"
#include "input/DrawingController.h"
#include "missions/MissionController.h"
#include "platform/DataReader.h"
#include "platform/Log.h"
#include "ui/GameMenuController.h"
#include "ui/UiController.h"

namespace upshot {

namespace {

// Far enough off the board for any pointer test, small enough to stay a sane screen point.
constexpr int kMaxCellCoordinate = 1000;
// Also keeps the later narrowing of the frame count to int lossless.
constexpr long long kMaxFrames = 10'000'000;
constexpr double kMaxWait = 24 * 3600.0;
/// The longest script line, in bytes (1 MiB): far above any real one (a board row, a drawing of
/// many cells), so a file without line ends (/dev/zero) is refused instead of read into memory
/// without end, while a merely long line still gets its own, precise fault.
constexpr size_t kMaxLineLength = size_t(1) << 20;

// Blank input gives "". The carriage return is in the set, so rows of a script with CRLF line ends
// compare equal to those with plain ones.
std::string Trim(const std::string& s) {
    const size_t begin = s.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return "";
    const size_t end = s.find_last_not_of(" \t\r\n");
    return s.substr(begin, end - begin + 1);
}

// Cuts at the first '#' wherever it stands, even inside a word: "draw 3,1#x" becomes "draw 3,1".
std::string StripComment(const std::string& s) {
    const size_t hash = s.find('#');
    return hash == std::string::npos ? s : s.substr(0, hash);
}

// Splits on runs of whitespace, so leading blanks, tabs and a trailing carriage return never
// become part of a word, and a blank line gives an empty list.
std::vector<std::string> Words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// from_chars takes no leading blank and no '+', and reports a value beyond long long as an error.
// Requiring ptr to reach the end refuses trailing text: "3x" stops after the 3 and fails. On
// failure `out` may already have changed, so callers must look at the result first.
bool ParseInt(const std::string& s, long long& out) {
    if (s.empty()) return false;
    const char* begin = s.data();
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(begin, end, out);
    return ec == std::errc() && ptr == end;
}

/// A decimal number ("2", "0.5", "1e-3"); hexadecimal ("0x1p3"), "inf" and "nan" are refused.
bool ParseNumber(const std::string& s, double& out) {
    // The character filter has to come before stod, which by itself accepts hexadecimal, "inf",
    // "nan" and leading blanks.
    if (s.empty() || s.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
    try {
        size_t used = 0;
        out = std::stod(s, &used);
        // The filter still lets through text such as "1-2"; stod stops after the 1, so used is 1
        // against a size of 3 and the word is refused. A value too large for a double, such as
        // "1e999", makes stod throw and ends in the catch below.
        return used == s.size() && std::isfinite(out);
    } catch (const std::exception&) {
        return false;
    }
}

// Puts single spaces between the words, so the original spacing is not kept; a `from` past the end
// gives "".
std::string Join(const std::vector<std::string>& words, size_t from) {
    std::string s;
    for (size_t i = from; i < words.size(); ++i) s += (i > from ? " " : "") + words[i];
    return s;
}

}  // namespace

bool ScriptRunner::ReadLine(std::istream& in, std::string& line, int number) {
    line.clear();
    char c = 0;
    while (in.get(c)) {
        // The newline is consumed but not stored. A blank line therefore returns true with an
        // empty `line`, which is how callers tell it from the end of the script.
        if (c == '\n') return true;
        // Tested before the byte is added, so a line of exactly kMaxLineLength bytes is accepted
        // and the next byte throws.
        if (line.size() == kMaxLineLength)
            throw ScriptError(
                number, "the line is longer than " + std::to_string(kMaxLineLength) + " bytes", 2);
        line += c;
    }
    // A stream that fails other than at its end (a read error, a closed standard input) is not
    // a script that ended: the lines after the failure would be lost without a word.
    if (in.bad()) throw ScriptError(number, "cannot read the script (a read error)", 2);
    // A last line without a newline still counts as a line; only a stream that ends with nothing
    // read returns false.
    return !line.empty();
}

// what() gets the "script:LINE: " prefix while Problem() keeps the bare text, so a caller can
// build its own message without cutting the prefix off.
ScriptError::ScriptError(int line, const std::string& problem, int exitCode)
    : std::runtime_error("script:" + std::to_string(line) + ": " + problem),
      _line(line),
      _problem(problem),
      _exitCode(exitCode) {}

// Both callbacks capture `this` and append to the member lists, which is why the class is not
// copyable and the destructor must remove them. The session and the stream are held by reference
// and must outlive the runner.
ScriptRunner::ScriptRunner(GameSession& session, std::ostream& out) : _session(session), _out(out) {
    _session.GameEvents.Add(this, 0, [this](const GameEvent& e) { _events.push_back(e); });
    _logSink = Log::AddSink([this](LogLevel level, const std::string& text) {
        _log.push_back(std::string("[") + ToString(level) + "] " + text);
    });
}

ScriptRunner::~ScriptRunner() {
    Log::RemoveSink(_logSink);
    _session.GameEvents.Remove(this, 0);
}

void ScriptRunner::Run(std::istream& in) {
    int number = 0;
    // ReadLine is given number + 1, the line about to be read, so its faults name the right line;
    // `number` itself advances only after a successful read.
    for (std::string raw; ReadLine(in, raw, number + 1);) {
        ++number;
        const std::vector<std::string> words = Words(StripComment(raw));
        if (words.empty()) continue;
        if (words[0] == "board") {
            if (words.size() != 1)
                throw ScriptError(number,
                                  "board takes no arguments; its rows follow on the next lines", 2);
            // `number` is passed twice on purpose: the first is a reference that ReadBoard
            // advances through the block, the second a copy that stays at the `board` line for
            // faults of the block as a whole.
            ReadBoard(in, number, number);
            continue;
        }
        Execute(words, number);
    }
}

void ScriptRunner::ReadBoard(std::istream& in, int& number, int boardLine) {
    const int height = _session.data().Configuration->GridSize.y;
    std::vector<std::string> rows;
    // Rows are taken whole: "#" is a cell here, not a comment.
    for (std::string raw; int(rows.size()) < height;) {
        if (!ReadLine(in, raw, number + 1))
            throw ScriptError(boardLine,
                              "board: the script ends after " + std::to_string(rows.size()) +
                                  " of " + std::to_string(height) + " rows",
                              2);
        ++number;
        const std::string row = Trim(raw);
        // Tested before the row check, so a block that is too short gets a message with its row
        // count instead of a complaint about the row's contents.
        if (row == "end")
            throw ScriptError(number,
                              "board: `end` came after " + std::to_string(rows.size()) + " of " +
                                  std::to_string(height) + " rows",
                              2);
        if (std::string problem = _session.CheckBoardRow(row); !problem.empty())
            throw ScriptError(number,
                              "board: row " + std::to_string(rows.size() + 1) + ": " + problem, 2);
        rows.push_back(row);
    }
    std::string raw;
    // The closing `end` is required even though the height already fixes the row count, so a
    // surplus row is caught here instead of being run as a command.
    if (!ReadLine(in, raw, number + 1))
        throw ScriptError(boardLine,
                          "board: missing `end` after the " + std::to_string(height) + " rows", 2);
    ++number;
    if (Trim(StripComment(raw)) != "end")
        throw ScriptError(number,
                          "board: expected `end` after " + std::to_string(height) + " rows, got '" +
                              Shorten(Trim(raw)) + "'",
                          2);
    try {
        // Reached only once every row and the `end` have been accepted. A failure here comes from
        // the game and not from the script's form, hence exit code 1 instead of 2.
        _session.SetBoard(rows);
    } catch (const std::exception& e) {
        throw ScriptError(boardLine, std::string("board: ") + e.what(), 1);
    }
}

// `words` must not be empty; Run skips lines without words before calling this.
void ScriptRunner::Execute(const std::vector<std::string>& words, int number) {
    const std::string& command = words[0];
    const size_t argc = words.size() - 1;
    // Returns the error instead of throwing it, so each use reads as a `throw` where it happens.
    auto malformed = [&](const std::string& problem) {
        return ScriptError(number, Shorten(command) + ": " + problem, 2);
    };
    auto expectArgs = [&](size_t n, const char* usage) {
        if (argc != n)
            throw malformed(std::string("expected `") + usage + "`, got `" +
                            Shorten(Join(words, 0)) + "`");
    };
    // Splits at the first comma: "3,1" gives x 3 and y 1, while "1,2,3" leaves "2,3" for y, which
    // ParseInt refuses. Negative coordinates pass, so a script can point off the board.
    auto cell = [&](const std::string& s) {
        const size_t comma = s.find(',');
        long long x = 0, y = 0;
        if (comma == std::string::npos || !ParseInt(s.substr(0, comma), x) ||
            !ParseInt(s.substr(comma + 1), y))
            throw malformed("'" + Shorten(s) +
                            "' is not a cell (write x,y with whole numbers, as 3,1)");
        // Compared, not negated: the negation of the lowest long long overflows.
        auto far = [](long long v) { return v < -kMaxCellCoordinate || v > kMaxCellCoordinate; };
        // Must precede the conversion to int below, which could otherwise change a large value.
        if (far(x) || far(y)) throw malformed("cell " + Shorten(s) + " is too far off the board");
        return Int2(int(x), int(y));
    };

    // Everything is checked before the game is touched.
    try {
        if (command == "draw") {
            if (argc == 0) throw malformed("expected `draw x,y x,y ...` with at least one cell");
            std::vector<Int2> cells;
            // All cells are parsed before Draw is called, so a bad third cell does not leave the
            // first two drawn.
            for (size_t i = 1; i < words.size(); ++i) cells.push_back(cell(words[i]));
            _session.Draw(cells);
        } else if (command == "press") {
            expectArgs(1, "press x,y");
            _session.Press(cell(words[1]));
        } else if (command == "move") {
            expectArgs(1, "move x,y");
            _session.Move(cell(words[1]));
        } else if (command == "release") {
            expectArgs(0, "release");
            _session.Release();
        } else if (command == "frames") {
            expectArgs(1, "frames N");
            long long n = 0;
            if (!ParseInt(words[1], n) || n < 0 || n > kMaxFrames)
                throw malformed("'" + Shorten(words[1]) + "' is not a frame count from 0 to " +
                                std::to_string(kMaxFrames));
            _session.Steps(int(n));
        } else if (command == "wait") {
            expectArgs(1, "wait SECONDS");
            double seconds = 0;
            if (!ParseNumber(words[1], seconds) || seconds < 0 || seconds > kMaxWait)
                throw malformed("'" + Shorten(words[1]) +
                                "' is not a number of seconds from 0 to " +
                                std::to_string(int(kMaxWait)));
            _session.Wait(seconds);
        } else if (command == "settle") {
            expectArgs(0, "settle");
            // Running out of time is a failure of the run, not of the script's form, so it carries
            // exit code 1. The 120 in the message is written out by hand and has to change
            // together with kSettleLimit.
            if (!_session.Settle(kSettleLimit))
                throw ScriptError(number,
                                  "settle: the game was still busy after 120 s of game time", 1);
        } else if (command == "key") {
            expectArgs(1, "key NAME");
            const Key key = KeyFromName(words[1]);
            if (key == Key::None)
                throw malformed("unknown key '" + Shorten(words[1]) +
                                "' (known: Escape, Back, F11, Space, Return, H, 1, 2, 4)");
            _session.PressKey(key);
        } else if (command == "dump") {
            expectArgs(0, "dump");
            _out << Dump() << '\n';
            // Flushed at once, so a program reading the output through a pipe gets each dump
            // before the next command runs.
            _out.flush();
        } else {
            throw ScriptError(number,
                              "unknown command '" + Shorten(command) +
                                  "' (commands: board, draw, press, move, release, frames, wait, "
                                  "settle, key, dump)",
                              2);
        }
    } catch (const ScriptError&) {
        // ScriptError is itself a std::exception, so without this handler the next one would wrap
        // it, doubling the prefix and turning exit code 2 into 1.
        throw;
    } catch (const std::exception& e) {
        // The game itself failed under the command.
        throw ScriptError(number, command + ": " + e.what(), 1);
    }
}

// ordered_json keeps keys in the order they are inserted, so the order of the assignments below is
// the order in the printed line.
std::string ScriptRunner::Dump() {
    using nlohmann::ordered_json;
    const Engine& engine = _session.engine();
    // May be null, and each object reached through it may be too. The lookups below pass null
    // along, and the keys are still written with an empty, zero, false or null value, so readers
    // find the same top-level keys except `hud` and `stats` details that depend on the menus.
    const GameManager* gm = GameManager::Instance();
    ordered_json j;
    j["frame"] = engine.Time().FrameCount;
    // Rounded so the text stays short; game time is a sum of frame times and always the same.
    j["time"] = std::round(engine.Time().GameTime * 1e6) / 1e6;
    j["grid"] = gm ? ordered_json(_session.Board()) : ordered_json::array();
    const DrawingController* dc = gm ? gm->GetDrawingController() : nullptr;
    j["canDraw"] = dc && dc->CanDraw;
    ordered_json drawing = ordered_json::array();
    if (dc)
        for (Int2 p : dc->DrawnPoints()) drawing.push_back({p.x, p.y});
    j["drawing"] = drawing;
    j["isTutorial"] = gm && gm->IsTutorial();
    const MissionController* missions = gm ? gm->MissionController() : nullptr;
    const Mission* mission = missions ? missions->CurrentMission() : nullptr;
    if (mission)
        j["mission"] = {{"type", ToString(mission->Type)},
                        {"argument", mission->Argument},
                        {"text", mission->Text},
                        {"turnsTaken", mission->TurnsTaken}};
    else
        j["mission"] = nullptr;
    j["missionsCompleted"] = missions ? missions->MissionsCompleted() : 0;
    j["missionsExpired"] = missions ? missions->MissionsExpired() : 0;
    if (gm) {
        // The game in progress by the rules, and how it began (its mode and seed).
        const GameTally& t = gm->CurrentGame();
        j["score"] = t.Score;
        j["game"] = {{"mode", gm->Mode().Name()},
                     {"seed", gm->Mode().Seed},
                     {"turns", t.Turns},
                     {"over", gm->GameOver()}};
        // Present only for a daily game; readers must not expect the key in other modes.
        if (gm->Mode().IsDaily()) j["game"]["date"] = gm->Mode().Date.ToString();
    } else {
        j["score"] = 0;
        j["game"] = nullptr;
    }
    const UiController* ui = gm ? gm->UiController.Get() : nullptr;
    const Label* label = ui ? ui->MissionText.Get() : nullptr;
    // A missing label and a label with no text both read as "".
    j["label"] = label ? label->Text : std::string();
    const Animator* popup = ui ? ui->PopupAnimation.Get() : nullptr;
    j["popupState"] = popup ? popup->CurrentState() : std::string();
    j["warning"] = gm && gm->WarningActive();
    const GameMenuController* menus = _session.Menus();
    const std::string panel = menus ? menus->OpenPanelName() : "";
    // No open panel, or no menus at all, is written as null and not as an empty string.
    j["panel"] = panel.empty() ? ordered_json(nullptr) : ordered_json(panel);
    if (menus) {
        j["paused"] = menus->Paused();
        j["hud"] = {{"mission", menus->ValueText("Mission")},
                    {"goalProgress", menus->ValueText("GoalProgress")},
                    {"progress", menus->ValueText("Progress")},
                    {"tutorial", menus->ValueText("Tutorial")},
                    {"saveNotice", menus->ValueText("SaveNotice")}};
        // Only while there is one, so that every dump without one reads as it always did.
        if (const std::string& notice = GameMenuController::Notice(); !notice.empty())
            j["hud"]["notice"] = notice;
        // ToJson gives text; parsing it nests the statistics as an object instead of a quoted
        // string. Text that is not valid JSON would throw here.
        j["stats"] = ordered_json::parse(menus->Stats().ToJson());
    } else {
        j["paused"] = false;
        j["hud"] = nullptr;
        j["stats"] = nullptr;
    }
    j["settings"] = ordered_json::parse(PlayerSettings::Instance().ToJson());
    ordered_json events = ordered_json::array();
    for (const GameEvent& e : _events) {
        ordered_json item = {{"name", e.name}};
        // An event without an argument has no `arg` key, which keeps it distinct from one whose
        // argument is empty.
        if (e.arg) item["arg"] = *e.arg;
        events.push_back(item);
    }
    j["events"] = events;
    j["log"] = _log;
    // Cleared only after both lists are copied into the JSON, so an exception further up leaves
    // them in place for the next dump.
    _events.clear();
    _log.clear();
    // Log lines may quote file names that are not valid UTF-8.
    return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace upshot
