/*
 * Turns the program's arguments into a run and its exit code. Parsing is driven by one table of
 * options, which also gives the help text; each row holds the function that stores its value in
 * the command line record, and conflicts between options are checked once the whole line is read.
 * The run then moves from cheap checks to costly work: folders, data, script and display are
 * looked at before a game session is built, and the session goes to the window, the built-in
 * player, a script or plain frames. Input, output and error streams and the window backend are
 * passed in by the caller. Bad input gives 2, a failed run 1, a replay that differs from its
 * record 3.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "app/AssetsLocation.h"
#include "app/GameSession.h"
#include "app/HeadlessRunner.h"
#include "app/Replay.h"
#include "app/ReplayRecorder.h"
#include "app/ReplayVerifier.h"
#include "app/ReplayViewer.h"
#include "app/ScriptRunner.h"
#include "app/Version.h"
#include "platform/DataReader.h"
#include "platform/Log.h"
#include "platform/Storage.h"
#include "ui/GameMenuController.h"
#ifndef __EMSCRIPTEN__
#include "app/LeaderboardClient.h"
#endif

namespace upshot {

namespace {

/// The longest path quoted in a message, in bytes: a real path fits, a pasted file does not.
constexpr size_t kMaxQuotedPath = 256;

// These limits also keep the casts to int after parsing lossless: the largest, 100,000,000, is
// well inside a 32-bit int.
constexpr long long kMaxTurns = 1'000'000;
constexpr long long kMaxFrames = 100'000'000;
constexpr long long kMaxHz = 1000;

// Takes `value` only when the whole text is one number in [min, max], both ends included. The
// option's name is passed in just for the message.
long long ParseWholeNumber(const std::string& option, const std::string& value, long long min,
                           long long max) {
    long long n = 0;
    const char* end = value.data() + value.size();
    // from_chars skips no spaces and takes no leading '+', so " 5" and "+5" are refused. For "12x"
    // it stops at the 'x', so ptr is not end; a number too large for long long sets ec; "-5"
    // parses and then falls to the range test.
    auto [ptr, ec] = std::from_chars(value.data(), end, n);
    if (value.empty() || ec != std::errc() || ptr != end || n < min || n > max)
        throw CommandLineError(option + ": '" + Shorten(value) + "' is not a whole number from " +
                               std::to_string(min) + " to " + std::to_string(max));
    return n;
}

// The size test leaves "-" and "--" as plain arguments, which lets `--script -` name standard
// input. "-5" is no option either, so `--seed -5` reaches the number parser and gets its range
// message.
bool IsOption(const std::string& arg) {
    return arg.size() > 2 && arg.compare(0, 2, "--") == 0;
}

/// What an option takes after it.
enum class Takes { Nothing, Value, OptionalValue };

/// One option: how it is written, what it takes, where its value goes, and its --help lines.
struct OptionSpec {
    const char* name;   ///< "--seed"
    // Compared only in the first pass of Parse, which handles the options marked `alone`; an alias
    // on another option would be reported as an unexpected argument or an unknown option.
    const char* alias;  ///< another spelling ("-h"), or nullptr
    Takes takes;
    const char* needs;  ///< what the value is, for "--seed needs a number"
    // When false, a second use is an error and the name is recorded in `seen` for
    // CheckCombinations. A repeatable option is not recorded there, so a combination rule cannot
    // ask for it by name.
    bool repeatable;
    /// Given anywhere, the option alone decides the run and the rest of the line is not read
    /// (in table order: --help wins over --version).
    bool alone;
    /// Parses and stores the value ("" for an option that takes nothing or left it out).
    void (*store)(CommandLine& c, const std::string& name, const std::string& value);
    const char* usage;  ///< the left column of --help
    const char* help;   ///< the right column; '\n' starts a further line
};

// Row order matters twice: it is the order of the help lines, and among the `alone` options the
// earlier row wins. The lambdas capture nothing, which is what lets them convert to the plain
// function pointer in `store`.
const OptionSpec kOptions[] = {
    {"--help", "-h", Takes::Nothing, "", false, true,
     [](CommandLine& c, const std::string&, const std::string&) { c.help = true; }, "-h, --help",
     "print this help and exit"},
    {"--version", nullptr, Takes::Nothing, "", false, true,
     [](CommandLine& c, const std::string&, const std::string&) { c.version = true; }, "--version",
     "print the version and exit"},
    {"--headless", nullptr, Takes::Nothing, "", false, false,
     [](CommandLine& c, const std::string&, const std::string&) { c.headless = true; },
     "--headless", "run without a window (needs --autoplay, --script or --frames)"},
    {"--seed", nullptr, Takes::Value, "a number", false, false,
     [](CommandLine& c, const std::string& name, const std::string& value) {
         // The upper limit is the largest uint32_t, so the cast drops no bits.
         c.seed = uint32_t(ParseWholeNumber(name, value, 0, 4294967295LL));
     },
     "--seed N",
     "seed the random generator (0 to 4294967295); the same seed, data\n"
     "and script give the same output"},
    {"--assets", nullptr, Takes::Value, "a folder", false, false,
     [](CommandLine& c, const std::string&, const std::string& value) { c.assetsDir = value; },
     "--assets DIR",
     "the game's data folder (default: $UPSHOT_ASSETS, else assets/ beside\n"
     "the program, else the installed ../share/upshot/assets)"},
    {"--data", nullptr, Takes::Value, "a folder", false, false,
     [](CommandLine& c, const std::string&, const std::string& value) { c.dataDir = value; },
     "--data DIR",
     "overlay designer data: files in DIR replace the shipped files with\n"
     "the same path below assets/ (for example DIR/scenes/game.json)"},
    {"--set", nullptr, Takes::Value, "FIELD=VALUE", true, false,
     [](CommandLine& c, const std::string&, const std::string& pair) {
         // Splits at the first '=', so the value may hold more of them: "A=B=C" gives field "A"
         // and value "B=C". An empty value ("A=") is accepted, an empty field name is not.
         const size_t eq = pair.find('=');
         if (eq == std::string::npos || eq == 0)
             throw CommandLineError("--set: expected FIELD=VALUE (as TutorialMode=Never), got '" +
                                    pair + "'");
         c.settings.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
     },
     "--set FIELD=VALUE",
     "override one field of the game's settings record (repeatable), as\n"
     "--set TutorialMode=Never or --set GridSize=6,12"},
    {"--save-dir", nullptr, Takes::Value, "a folder", false, false,
     [](CommandLine& c, const std::string&, const std::string& value) { c.saveDir = value; },
     "--save-dir DIR",
     "folder of the saved data (default $XDG_DATA_HOME/upshot or\n"
     "~/.local/share/upshot)"},
    {"--check-data", nullptr, Takes::OptionalValue, "a folder", false, false,
     [](CommandLine& c, const std::string&, const std::string& value) {
         // The flag is kept apart from the folder because the folder may be left out; an empty
         // checkDataDir then means that --data, if given, supplies the overlay.
         c.checkData = true;
         c.checkDataDir = value;
     },
     "--check-data [DIR]",
     "check the designer data (the shipped data overlaid with DIR) and exit:\n"
     "0 when sound, 2 with one \"FILE: FIELD: problem\" line per fault"},
    {"--autoplay", nullptr, Takes::Value, "a number of turns", false, false,
     [](CommandLine& c, const std::string& name, const std::string& value) {
         c.autoplay = int(ParseWholeNumber(name, value, 1, kMaxTurns));
     },
     "--autoplay N", "let the built-in player play N turns, then print one JSON line"},
    {"--script", nullptr, Takes::Value, "a file (or - for standard input)", false, false,
     [](CommandLine& c, const std::string&, const std::string& value) { c.script = value; },
     "--script FILE", "run the commands of FILE (- for standard input); see docs/cli.md"},
    {"--frames", nullptr, Takes::Value, "a number of frames", false, false,
     [](CommandLine& c, const std::string& name, const std::string& value) {
         // Zero is accepted and still counts as given, since `frames` is tested for presence and
         // not for its value. `--frames 0 --screenshot FILE` therefore takes the picture right
         // after the start.
         c.frames = int(ParseWholeNumber(name, value, 0, kMaxFrames));
     },
     "--frames N", "run N frames (after the script, if any)"},
    {"--screenshot", nullptr, Takes::Value, "a PNG file", false, false,
     [](CommandLine& c, const std::string&, const std::string& value) { c.screenshot = value; },
     "--screenshot FILE", "after --frames or --script, write the screen as a PNG file"},
    {"--replay", nullptr, Takes::Value, "a replay file", false, false,
     [](CommandLine& c, const std::string&, const std::string& value) { c.replay = value; },
     "--replay FILE",
     "watch a recorded game in the window (with --headless: print its final line)"},
    {"--verify", nullptr, Takes::Nothing, "", false, false,
     [](CommandLine& c, const std::string&, const std::string&) { c.verify = true; }, "--verify",
     "with --replay: exit 0 when the replayed result is the recorded one, 3 when not"},
    {"--daily", nullptr, Takes::Value, "a date (YYYY-MM-DD)", false, false,
     [](CommandLine& c, const std::string& name, const std::string& value) {
         c.daily = CalendarDate::Parse(value);
         if (!c.daily)
             throw CommandLineError(name + ": '" + Shorten(value) +
                                    "' is not a date written YYYY-MM-DD (from 1970)");
     },
     "--daily DATE",
     "play the daily board of DATE (YYYY-MM-DD, a UTC day): the same\n"
     "board for everyone that day, a fixed number of turns or to the first loss"},
    {"--server", nullptr, Takes::Value, "a server address", false, false,
     [](CommandLine& c, const std::string& name, const std::string& value) {
         if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0)
             throw CommandLineError(name + ": '" + Shorten(value) +
                                    "' is not an http:// or https:// address");
         c.server = value;
     },
     "--server URL",
     "send every finished daily game to the leaderboard at URL (upshot-server);\n"
     "a game the server cannot take now waits in the save folder"},
    {"--name", nullptr, Takes::Value, "a name", false, false,
     [](CommandLine& c, const std::string& name, const std::string& value) {
         // size() counts bytes, not characters: 24 characters of four bytes each, the longest
         // UTF-8 form, make 96.
         if (value.empty() || value.size() > 96)
             throw CommandLineError(name + ": a name is 1 to 24 characters");
         c.name = value;
     },
     "--name NAME", "with --server: the name on the daily board (kept for next time)"},
    {"--hz", nullptr, Takes::Value, "a number of steps a second", false, false,
     [](CommandLine& c, const std::string& name, const std::string& value) {
         c.hz = int(ParseWholeNumber(name, value, 1, kMaxHz));
     },
     "--hz N",
     "steps a second of a headless run (1 to 1000, default 60); the game\n"
     "played is the same at every rate"},
};

/// The option read in the main loop for `name`; the alone options are not among them, so
/// `--help=x` is refused as unknown rather than taken as a request for help.
const OptionSpec* FindOption(const std::string& name) {
    // The result points into the static table, so it stays valid for the whole run; an unknown
    // name gives nullptr, which the caller must test.
    for (const OptionSpec& option : kOptions)
        if (!option.alone && name == option.name) return &option;
    return nullptr;
}

/// Refuses the combinations that make no sense; `seen` lists the once-only options given.
void CheckCombinations(const CommandLine& c, const std::vector<std::string>& seen) {
    // Asks what was typed rather than what `c` holds. That matters for --hz, whose field has a
    // value even when the option is absent.
    auto given = [&](const char* option) {
        return std::find(seen.begin(), seen.end(), option) != seen.end();
    };
    // --replay is also refused with --check-data, but in the replay block below, so each pair is
    // listed once.
    if (c.checkData) {
        for (const char* other : {"--autoplay", "--script", "--screenshot", "--frames"})
            if (given(other))
                throw CommandLineError(std::string("--check-data cannot be combined with ") +
                                       other);
        // Only two named folders clash. `--check-data --data DIR` is fine and checks DIR, because
        // Run falls back to dataDir when checkDataDir is empty.
        if (!c.checkDataDir.empty() && !c.dataDir.empty())
            throw CommandLineError(
                "--check-data DIR and --data DIR both name an overlay; give one");
    }
    if (c.autoplay) {
        for (const char* other : {"--script", "--screenshot", "--frames"})
            if (given(other))
                throw CommandLineError(std::string("--autoplay cannot be combined with ") + other);
    }
    // A script may be combined with --frames; the picture is then taken after both. One of the two
    // is enough here.
    if (!c.screenshot.empty() && !c.frames && c.script.empty())
        throw CommandLineError(
            "--screenshot needs --frames N or --script FILE to say when to take it");
    if (!c.replay.empty()) {
        for (const char* other : {"--autoplay", "--script", "--frames", "--screenshot", "--seed",
                                  "--daily", "--check-data"})
            if (given(other))
                throw CommandLineError(std::string("--replay cannot be combined with ") + other);
    }
    if (c.verify && c.replay.empty()) throw CommandLineError("--verify needs --replay FILE");
    // Tests the flag itself and not RunsHeadless(): the other options that imply a headless run
    // are already refused next to --replay.
    if (c.verify && !c.headless)
        throw CommandLineError("--verify checks a replay headless; add --headless");
    if (c.daily && c.seed)
        throw CommandLineError(
            "--daily plays the date's own seed; --seed cannot be combined with it");
    // --headless need not be written out: `--autoplay 10 --hz 30` passes because --autoplay alone
    // makes the run headless. A data check plays no steps, so a rate is refused there too.
    if (given("--hz") && (c.checkData || !c.RunsHeadless()))
        throw CommandLineError("--hz sets the step of a headless run; add --headless");
    // --screenshot is missing from this list on purpose of order: on its own it was refused above,
    // and with --frames or --script this test is already satisfied.
    if (c.headless && !c.checkData && !c.autoplay && c.script.empty() && !c.frames &&
        c.replay.empty())
        throw CommandLineError(
            "--headless needs something to run: --autoplay N, --script FILE or --frames N");
}

}  // namespace

// --replay is left out, so a replay opens in the window unless --headless is given. Run and
// CheckCombinations both rely on this answer, so a new option that implies a headless run belongs
// here.
bool CommandLine::RunsHeadless() const {
    return headless || autoplay || !script.empty() || !screenshot.empty() || frames;
}

// `args` must not include the program's name, which would be refused as an unexpected argument.
// Throws CommandLineError at the first fault found from left to right; combinations are judged
// last.
CommandLine CommandLine::Parse(const std::vector<std::string>& args) {
    CommandLine c;
    // Options are the outer loop, so `--version --help` prints the help whatever their order.
    // Returning at once skips every other check: `--sed 5 --help` still shows the help, and so
    // does `--script --help`.
    for (const OptionSpec& option : kOptions) {
        if (!option.alone) continue;
        for (const std::string& a : args) {
            if (a == option.name || (option.alias && a == option.alias)) {
                option.store(c, option.name, "");
                return c;
            }
        }
    }

    std::vector<std::string> seen;
    // The index also moves inside the body when an option takes the next argument as its value, so
    // that argument is not read again as an option.
    for (size_t i = 0; i < args.size(); ++i) {
        if (!IsOption(args[i])) throw CommandLineError("unexpected argument '" + args[i] + "'");
        // The value comes after '=' or as the next argument (which must not be an option).
        const size_t eq = args[i].find('=');
        // Without '=' eq is npos, and substr then yields the whole argument.
        const std::string arg = args[i].substr(0, eq);
        // Keeps "--data=" (present but empty) distinct from "--data" (absent). The first is
        // refused below, while the second may still take the next argument.
        const std::optional<std::string> inlineValue =
            eq == std::string::npos ? std::nullopt : std::optional(args[i].substr(eq + 1));
        const OptionSpec* option = FindOption(arg);
        if (!option) throw CommandLineError("unknown option " + Shorten(arg));
        if (option->takes == Takes::Nothing && inlineValue)
            throw CommandLineError(arg + " takes no value");
        if (!option->repeatable) {
            // Compares the name without its value, so `--seed 1 --seed=2` counts as a repeat.
            if (std::find(seen.begin(), seen.end(), arg) != seen.end())
                throw CommandLineError(arg + " is given twice");
            seen.push_back(arg);
        }
        // `--data --headless` is reported as a missing folder instead of swallowing the second
        // option. A value that does begin with "--" can be written after '=', as in
        // `--data=--odd`. The bounds test comes first and keeps args[i + 1] inside the list.
        const bool nextIsValue =
            i + 1 < args.size() && !IsOption(args[i + 1]) && !args[i + 1].empty();
        std::string value;
        if (option->takes == Takes::Value) {
            if (inlineValue ? inlineValue->empty() : !nextIsValue)
                throw CommandLineError(arg + " needs " + option->needs);
            // Reading args[++i] is in range here because nextIsValue was required just above.
            value = inlineValue ? *inlineValue : args[++i];
        } else if (option->takes == Takes::OptionalValue) {
            // An optional value may be left out but not left blank after '='. A blank next
            // argument is not taken either: `--check-data ""` stores no folder, and the next round
            // refuses '' as unexpected.
            if (inlineValue && inlineValue->empty())
                throw CommandLineError(arg + "= needs " + option->needs);
            if (inlineValue)
                value = *inlineValue;
            else if (nextIsValue)
                value = args[++i];
        }
        // May throw as well: the range, date and address checks live in the table's store
        // functions.
        option->store(c, arg, value);
    }
    // Has to wait for the end of the loop, since the options may come in any order.
    CheckCombinations(c, seen);
    return c;
}

// Built from the option table, so a new row appears in the help without a change here.
std::string CommandLine::Usage() {
    constexpr size_t kColumn = 25;  // where the explanations start
    std::string text = R"(Usage: upshot [OPTIONS]

Plays Upshot in a window. With --headless (or any of --autoplay, --script, --frames,
--screenshot) the game runs without a window at a fixed step of 1/60 s.

Options:
)";
    for (const OptionSpec& option : kOptions) {
        std::string line = std::string("  ") + option.usage;
        // Pads the left column to 25 characters: "  --headless" has 12 and gets 13 spaces. A usage
        // text of 25 or more still gets one space, so the two columns never run together.
        line.resize(std::max(kColumn, line.size() + 1), ' ');
        // Each '\n' in the help text becomes a line break plus 25 spaces, which lines the further
        // lines up under the first.
        for (const char* c = option.help; *c; ++c)
            line += *c == '\n' ? "\n" + std::string(kColumn, ' ') : std::string(1, *c);
        text += line + '\n';
    }
    text += R"(
Exit codes: 0 success, 1 the run failed, 2 bad input (options, data or script).
)";
    return text;
}

namespace {

/// Sends the log to `err` for the length of a run, instead of to the process's stderr.
class LogToStream {
public:
    // The sink keeps a reference to `err`, so the stream must outlive this object. The sink is
    // added before stderr is switched off, so no message falls between the two.
    explicit LogToStream(std::ostream& err) {
        _sink = Log::AddSink([&err](LogLevel level, const std::string& text) {
            err << '[' << ToString(level) << "] " << text << '\n';
        });
        Log::SetStderrEnabled(false);
    }
    // Undoes the constructor with stderr switched on first, again leaving no gap. It is switched
    // on whatever its state was before the run.
    ~LogToStream() {
        Log::SetStderrEnabled(true);
        Log::RemoveSink(_sink);
    }
    // A copy would hold the same sink number and remove it a second time.
    LogToStream(const LogToStream&) = delete;
    LogToStream& operator=(const LogToStream&) = delete;

private:
    int _sink;
};

// The error_code form reports failure without throwing, so a missing path or one that cannot be
// examined simply counts as no folder.
bool IsFolder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// Prints the one-line message and yields exit code 2, so a caller can write `return
// BadInput(...)`.
int BadInput(std::ostream& err, const std::string& message) {
    err << "upshot: " << Printable(message) << '\n';
    return 2;
}

// The caller picks the stream: standard output for --check-data, where the faults are the
// requested result, and the error stream when they stop another kind of run.
int PrintDataFaults(std::ostream& out, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) out << Printable(line) << '\n';
    return 2;
}

/// `--headless --replay FILE [--verify]`: exit 0 (or 3 when --verify finds another result), 2 for
/// a refused replay or bad data, 1 when the replay could not be played.
/// The bytes of the replay file `path` (one more than a replay may have, at most, which is
/// enough to refuse a larger file), or the problem of reading it.
std::optional<std::string> ReadReplayFile(const std::string& path, std::string& problem) {
    // Tested before opening, because on some systems a folder opens like a file and fails only
    // when it is read.
    if (IsFolder(path)) {
        problem = "--replay: '" + path + "' is a folder";
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        problem = "--replay: cannot read '" + path + "'";
        return std::nullopt;
    }
    // The fixed buffer bounds the memory used however large the file is. A shorter file sets the
    // stream's fail state, which is expected; gcount() gives the bytes really read. An empty file
    // returns an empty string, not nullopt, and is left to the replay parser.
    std::string bytes(Replay::kMaxBytes + 1, '\0');
    file.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(size_t(file.gcount()));
    return bytes;
}

// Needs no game session or save folder. Only data and replay errors are caught here; any other
// exception travels up to RunCommandLine and ends as exit code 1.
int RunReplay(const CommandLine& c, const DataSource& source, std::ostream& out,
              std::ostream& err) {
    std::string problem;
    const auto read = ReadReplayFile(c.replay, problem);
    if (!read) return BadInput(err, problem);
    const std::string& bytes = *read;
    VerifierData data;
    try {
        data = VerifierData::Load(source);
    } catch (const DataError& e) {
        return PrintDataFaults(err, e.Lines());
    }
    try {
        const VerifiedReplay v = VerifyReplay(bytes, data, Version(), c.hz);
        // Printed before the comparison, so a failed --verify leaves the replayed result on `out`
        // and the recorded one on `err`.
        out << Replay::ResultLine(v.Mode, v.Result) << '\n';
        if (c.verify && !v.Matches) {
            err << "upshot: " << c.replay << ": the replayed game differs from the recorded one "
                << Replay::ResultLine(v.Mode, v.Recorded) << '\n';
            return 3;
        }
        return 0;
    } catch (const ReplayError& e) {
        return BadInput(err, c.replay + ": " + e.what());
    }
}

/// `--replay FILE` in the window: the session's first scene watches the file's game. A file the
/// game cannot play is refused with one line here and a message in the window, which then
/// plays a game of the player's own.
void WatchReplayFile(GameSession& session, const std::string& path, std::ostream& err) {
    // Two wordings of one failure: `problem` carries the path for the terminal, `reason` leaves it
    // out because the window's notice already names the file.
    std::string problem, reason;
    if (const auto bytes = ReadReplayFile(path, problem)) {
        try {
            Replay replay = Replay::Parse(*bytes);
            // The rules hash comes from the data this session loaded, which is why the session
            // must exist before the file can be judged. Run calls this before Start(), so the
            // first scene can pick the replay up.
            replay.CheckPlayable(Version(), session.data().RulesHash);
            ReplayViewer::WatchNext(session, std::move(replay));
            return;
        } catch (const ReplayError& e) {
            problem = path + ": " + e.what();
            reason = e.what();
        }
    } else {
        reason = "it cannot be read";
    }
    err << "upshot: " << Printable(problem) << '\n';
    GameMenuController::ShowNotice(Printable(std::filesystem::path(path).filename().string() +
                                             " can't be played back: " + reason));
}

/// With --server: every finished daily game is queued for the leaderboard and sent (in the
/// background, so the game never waits); whatever is still waiting when the run ends is tried
/// once more then, and otherwise kept for the next run. The returned guard ends it.
std::shared_ptr<void> SendDailyGames(const CommandLine& c, const std::string& saveDir,
                                     std::ostream& out) {
#ifdef __EMSCRIPTEN__
    (void)c, (void)saveDir, (void)out;
    return nullptr;
#else
    if (c.server.empty()) return nullptr;
    std::string problem;
    if (!LeaderboardClient::IsServerUrl(c.server, problem))
        throw CommandLineError("--server: " + problem);
    const std::string folder = saveDir + "/leaderboard";
    // The name comes from --name, else from the file kept by an earlier run, else "Player". Only a
    // name given on the command line is written back, so the fallback is never stored.
    std::string name = c.name;
    if (name.empty() && Storage::Exists(folder + "/name"))
        name = Storage::ReadAllText(folder + "/name");
    if (!c.name.empty()) Storage::WriteAllText(folder + "/name", c.name);
    // Owns the client and the sending threads for the length of the run. It refers to `out` and
    // does not copy it, so the stream must outlive the guard.
    struct Sender {
        Sender(LeaderboardClient c, std::ostream& o) : client(std::move(c)), out(o) {}
        LeaderboardClient client;
        std::ostream& out;
        std::mutex mutex;  // one flush at a time; the lines printed whole
        std::vector<std::thread> threads;
        void Flush() {
            std::lock_guard lock(mutex);
            for (const auto& line : client.Flush()) out << "upshot: " << line << '\n' << std::flush;
        }
        // The order matters. Clearing the hook first stops finished games from adding threads or
        // using a dying object; joining comes next, since destroying a thread that is still
        // joinable ends the program; the last Flush then has the client to itself.
        ~Sender() {
            ReplayRecorder::OnFinished = nullptr;
            for (auto& thread : threads) thread.join();
            Flush();
        }
    };
    auto sender = std::make_shared<Sender>(
        LeaderboardClient(c.server, folder, name.empty() ? "Player" : name), out);
    // The hook gets a plain pointer. A shared one stored there would keep the Sender alive after
    // the guard is gone, and the destructor that clears the hook would not run.
    Sender* raw = sender.get();
    ReplayRecorder::OnFinished = [raw](const Replay& replay) {
        if (!replay.Mode.IsDaily() || replay.Tutorial) return;
        try {
            // Queued before the thread starts, so that thread's Flush can find the game. A failure
            // to queue is logged and swallowed, and play goes on.
            raw->client.Queue(replay.ToJson());
        } catch (const std::exception& e) {
            Log::Warning(std::string("the daily game cannot be kept for the leaderboard: ") +
                         e.what());
            return;
        }
        // One thread for each queued game; they take turns at the mutex in Flush, and their
        // handles stay in the list until the guard ends.
        raw->threads.emplace_back([raw] { raw->Flush(); });
    };
    // Games an earlier run could not send go out now.
    raw->threads.emplace_back([raw] { raw->Flush(); });
    // Converting to shared_ptr<void> keeps the original deleter, so the Sender's destructor still
    // runs when the caller lets go.
    return sender;
#endif
}

// Expects a line that Parse accepted and relies on its combination rules. Each early return gives
// the exit code directly, and exceptions not handled here reach RunCommandLine.
int Run(const CommandLine& c, std::istream& in, std::ostream& out, std::ostream& err,
        const WindowBackend& backend) {
    if (!c.assetsDir.empty() && !IsFolder(c.assetsDir))
        return BadInput(err,
                        "--assets: '" + Shorten(c.assetsDir, kMaxQuotedPath) + "' is not a folder");
    const AssetsLocation assets = AssetsLocation::Find(c.assetsDir);
    if (assets.folder.empty()) {
        err << "upshot: " << Printable(assets.NotFoundMessage()) << '\n';
        return 1;
    }
    if (assets.environmentIgnored)
        Log::Warning("UPSHOT_ASSETS names no folder; the game's data comes from " + assets.folder);

    DataSource source;
    source.shippedDir = assets.folder;
    // At most one of the two folders is set, as CheckCombinations refuses both, so nothing is
    // silently dropped here.
    source.overlayDir = c.checkDataDir.empty() ? c.dataDir : c.checkDataDir;
    source.settingsOverrides = c.settings;
    if (!source.overlayDir.empty() && !IsFolder(source.overlayDir))
        return BadInput(
            err, "no data folder named '" + Shorten(source.overlayDir, kMaxQuotedPath) + "'");

    // Ends before the save folder or the display is looked at, so designer data can be checked on
    // a machine without either.
    if (c.checkData) {
        const std::vector<std::string> faults = CheckSceneData(source);
        if (!faults.empty()) return PrintDataFaults(out, faults);
        out << "designer data OK\n";
        return 0;
    }

    if (!c.replay.empty() && c.RunsHeadless()) return RunReplay(c, source, out, err);

    const std::string saveDir =
        c.saveDir.empty() ? Storage::DefaultPersistentDataPath() : c.saveDir;
    {
        std::error_code ec;
        // A folder that does not exist yet passes; only an existing path of another kind is
        // refused.
        if (std::filesystem::exists(saveDir, ec) && !IsFolder(saveDir))
            return BadInput(
                err, "--save-dir: '" + Shorten(saveDir, kMaxQuotedPath) + "' is not a folder");
    }

    // Declared at this level because `script` may point to it until the script has run. A null
    // `script` means that none was given.
    std::ifstream scriptFile;
    std::istream* script = nullptr;
    if (c.script == "-") {
        script = &in;
    } else if (!c.script.empty()) {
        if (IsFolder(c.script))
            return BadInput(err,
                            "--script: '" + Shorten(c.script, kMaxQuotedPath) + "' is a folder");
        scriptFile.open(c.script);
        if (!scriptFile)
            return BadInput(err,
                            "--script: cannot read '" + Shorten(c.script, kMaxQuotedPath) + "'");
        script = &scriptFile;
    }

    // The backend's functions may be absent, so displayAvailable is tested before it is called; &&
    // stops at the first one missing.
    if (!c.RunsHeadless() &&
        !(backend.displayAvailable && backend.runWindowed && backend.displayAvailable())) {
        err << "upshot: no display found (DISPLAY and WAYLAND_DISPLAY are unset); run `upshot "
               "--headless "
               "--autoplay 100` to play without a window\n";
        return 1;
    }
    // Refused now, so that a long script or many frames are not played for a picture that cannot
    // be made.
    if (!c.screenshot.empty() && !backend.renderScreenshot) {
        err << "upshot: this build cannot render screenshots\n";
        return 1;
    }

    GameSessionOptions options;
    options.data = source;
    options.saveDir = saveDir;
    // The random device is asked only when no --seed was given. The number is kept in a local
    // because autoplay needs it after `options` has been moved away.
    const uint32_t seed = c.seed ? *c.seed : std::random_device{}();
    options.seed = seed;
    options.hz = c.hz;
    options.capabilities.RecordReplays = true;
    if (c.daily) options.mode = GameMode::Daily(*c.daily);
    // The window takes up the game left by a quit or a crash, unless the command line names one.
    options.resume = !c.RunsHeadless() && !c.seed && !c.daily;
    // Only the window sounds; headless runs render no audio at all.
    if (!c.RunsHeadless()) options.audio = AudioOutput::Device;
    // Held by pointer so that construction can sit inside the try while the session lives on after
    // it.
    std::unique_ptr<GameSession> session;
    try {
        session = std::make_unique<GameSession>(std::move(options));
    } catch (const DataError& e) {
        return PrintDataFaults(err, e.Lines());
    }
    if (!c.replay.empty()) WatchReplayFile(*session, c.replay, err);
    session->Start();
    // The guard is declared after the session, so on each return below it is destroyed first: the
    // hook is cleared and the last games are sent while the session still exists. Dropping the
    // variable would end the sending at once.
    const auto board = SendDailyGames(c, saveDir, out);

    if (!c.RunsHeadless())
        return backend.runWindowed(session->engine(), assets.folder, session->mixer());

    if (c.autoplay) {
        HeadlessRunner runner(*session);
        // A daily game gives the player the date's own seed, so the same date starts it from the
        // same seed on each run.
        const AutoplayReport report =
            runner.Autoplay(*c.autoplay, c.daily ? DailySeed(*c.daily) : seed);
        // The report is printed even when play stopped early, so `out` gets its JSON line with
        // exit code 1 as well.
        out << report.ToJson() << '\n';
        if (!report.failure.empty()) {
            err << "upshot: autoplay stopped: " << Printable(report.failure) << '\n';
            return 1;
        }
        return 0;
    }

    if (script) {
        ScriptRunner runner(*session, out);
        try {
            runner.Run(*script);
        } catch (const ScriptError& e) {
            // Flushed first so that the script's own output comes before the error when both
            // streams go to one terminal. Returning here also skips --frames and --screenshot.
            out.flush();
            err << Printable(e.what()) << '\n';
            return e.ExitCode();
        }
    }
    if (c.frames) session->Steps(*c.frames);
    if (!c.screenshot.empty()) {
        // The backend logs why it failed; a line of our own only where it said nothing.
        bool errorLogged = false;
        // The sink refers to the local flag, so it has to be removed before this block ends.
        const int sink = Log::AddSink([&](LogLevel level, const std::string&) {
            errorLogged = errorLogged || level == LogLevel::Error;
        });
        const bool written =
            backend.renderScreenshot(session->engine(), c.screenshot, assets.folder);
        Log::RemoveSink(sink);
        if (!written) {
            if (!errorLogged)
                err << "upshot: could not write the screenshot '"
                    << Printable(Shorten(c.screenshot, kMaxQuotedPath)) << "'\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace

// Catches the exceptions derived from std::exception and turns them into a message and a code, so
// the caller needs only the returned number.
int RunCommandLine(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err, const WindowBackend& backend) {
    CommandLine c;
    try {
        c = CommandLine::Parse(args);
    } catch (const CommandLineError& e) {
        err << "upshot: " << Printable(e.what()) << "\nRun `upshot --help` for the options.\n";
        return 2;
    }
    // Answered before any log, asset or save folder is touched, so help and version work on a
    // broken installation.
    if (c.help) {
        out << CommandLine::Usage();
        return 0;
    }
    if (c.version) {
        out << "upshot " << Version() << '\n';
        return 0;
    }
    // Declared outside the try, so it outlives everything in Run, including the final sending of
    // daily games, and warnings logged there still reach `err`.
    LogToStream log(err);
    try {
        return Run(c, in, out, err, backend);
    } catch (const std::exception& e) {
        err << "upshot: " << Printable(e.what()) << '\n';
        return 1;
    }
}

}  // namespace upshot
