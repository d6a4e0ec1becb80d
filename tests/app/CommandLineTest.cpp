// The command line: parsing and its checks, the modes that need no game, the window fallback,
// and the designer-data check.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "app/CommandLine.h"
#include "support/FileText.h"
#include "support/TempDir.h"

namespace upshot::test {
namespace {

// Splits at white space only and knows no quotes, so an argument with a space in it has to be
// passed to `RunUpshot` as a list. An empty line gives no arguments at all.
std::vector<std::string> Split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> args;
    for (std::string a; in >> a;) args.push_back(a);
    return args;
}

// What one run left behind. The two streams are kept apart because the tests check which of them a
// message goes to: data faults found by --check-data go to `out`, while refusals and failed starts
// go to `err`.
struct RunResult {
    int code;
    std::string out;
    std::string err;
};

// Runs the whole command line inside the test process, with string streams in place of the
// terminal. `args` starts at the first option, without a program name. The default `backend` has
// no window functions set, and the default `input` is empty.
RunResult RunUpshot(const std::vector<std::string>& args, const WindowBackend& backend = {},
                    const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = RunCommandLine(args, in, out, err, backend);
    return {code, out.str(), err.str()};
}

// Each case checks only the fields its line is about, so a new option needs a case of its own to
// be covered.
TEST(CommandLineTest, GoodLinesParse) {
    struct Case {
        const char* line;
        std::function<void(const CommandLine&)> check;
    };
    const Case cases[] = {
        {"", [](const CommandLine& c) { EXPECT_FALSE(c.RunsHeadless()); }},
        {"--headless --seed 42 --autoplay 30",
         [](const CommandLine& c) {
             EXPECT_TRUE(c.RunsHeadless());
             EXPECT_EQ(c.seed, 42u);
             EXPECT_EQ(c.autoplay, 30);
         }},
        {"--seed=4294967295 --frames=0 --headless",
         [](const CommandLine& c) {
             // This is 2^32 - 1, the largest seed accepted; the refused lines below try the next
             // number, 4294967296.
             EXPECT_EQ(c.seed, 4294967295u);
             // Zero frames is a valid request and still counts as something for --headless to run,
             // unlike --autoplay, whose range starts at 1.
             EXPECT_EQ(c.frames, 0);
         }},
        {"--script - --set TutorialMode=Never --set GridSize=6,12 --set Note=a=b",
         [](const CommandLine& c) {
             EXPECT_EQ(c.script, "-");
             EXPECT_TRUE(c.RunsHeadless()) << "a script runs without a window";
             using P = std::pair<std::string, std::string>;
             // Settings stay in the order given, as text. Only the first '=' splits a setting, so
             // "Note=a=b" is the field "Note" with the value "a=b", and the comma in "6,12" is
             // left alone.
             EXPECT_EQ(c.settings,
                       (std::vector<P>{
                           {"TutorialMode", "Never"}, {"GridSize", "6,12"}, {"Note", "a=b"}}));
         }},
        {"--check-data",
         [](const CommandLine& c) {
             // The folder after --check-data is optional, so the mode has its own flag: an empty
             // `checkDataDir` means that no overlay was named, not that no check was asked for.
             EXPECT_TRUE(c.checkData);
             EXPECT_EQ(c.checkDataDir, "");
         }},
        {"--check-data mydata --set DangerZoneHeight=3",
         [](const CommandLine& c) {
             EXPECT_TRUE(c.checkData);
             EXPECT_EQ(c.checkDataDir, "mydata");
         }},
        {"--screenshot shot.png --frames 10 --data d --save-dir s",
         [](const CommandLine& c) {
             EXPECT_EQ(c.screenshot, "shot.png");
             EXPECT_EQ(c.dataDir, "d");
             EXPECT_EQ(c.saveDir, "s");
             EXPECT_EQ(c.assetsDir, "") << "without --assets the data is searched for";
         }},
        {"--assets=/opt/upshot/assets --check-data",
         [](const CommandLine& c) { EXPECT_EQ(c.assetsDir, "/opt/upshot/assets"); }},
        {"--bogus --help",
         [](const CommandLine& c) { EXPECT_TRUE(c.help) << "help wins over anything"; }},
        {"-h", [](const CommandLine& c) { EXPECT_TRUE(c.help); }},
        {"--seed 1 --version", [](const CommandLine& c) { EXPECT_TRUE(c.version); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        try {
            c.check(CommandLine::Parse(Split(c.line)));
        } catch (const CommandLineError& e) {
            // The exception is caught here so that a refused line is reported under its own trace
            // and the remaining cases still run.
            ADD_FAILURE() << e.what();
        }
    }
}

// Every line is tried twice: through `Parse` for the exact message, then through a full run for
// the exit code and the streams. A word that starts with "--" is not taken as a value, so "--seed
// --headless" lacks its number, while "-1" is taken and refused as out of range.
TEST(CommandLineTest, BadLinesAreRefusedWithTheReason) {
    struct Case {
        std::string line;
        std::string message;
    };
    // The messages are compared whole, so rewording one in the program means changing it here too.
    // In the long option the two dashes count towards the 40 bytes, which leaves 38 letters before
    // the dots; the long seed has no dashes and keeps 40 digits.
    const Case cases[] = {
        {"--seed", "--seed needs a number"},
        {"--seed --headless", "--seed needs a number"},
        {"--seed abc", "--seed: 'abc' is not a whole number from 0 to 4294967295"},
        {"--seed -1", "--seed: '-1' is not a whole number from 0 to 4294967295"},
        {"--seed 4294967296", "--seed: '4294967296' is not a whole number from 0 to 4294967295"},
        {"--seed 1 --seed 2", "--seed is given twice"},
        {"--assets", "--assets needs a folder"},
        {"--assets a --assets=b", "--assets is given twice"},
        {"--check-data=", "--check-data= needs a folder"},
        {"--help=1", "unknown option --help"},
        {"--autoplay 0", "--autoplay: '0' is not a whole number from 1 to 1000000"},
        {"--autoplay 3x", "--autoplay: '3x' is not a whole number from 1 to 1000000"},
        {"--frames -5", "--frames: '-5' is not a whole number from 0 to 100000000"},
        {"--set TutorialMode",
         "--set: expected FIELD=VALUE (as TutorialMode=Never), got 'TutorialMode'"},
        {"--set =3", "--set: expected FIELD=VALUE (as TutorialMode=Never), got '=3'"},
        {"--headless=yes", "--headless takes no value"},
        {"--seed=", "--seed needs a number"},
        {"--fly", "unknown option --fly"},
        {"play", "unexpected argument 'play'"},
        {"--headless",
         "--headless needs something to run: --autoplay N, --script FILE or --frames N"},
        {"--autoplay 5 --script x", "--autoplay cannot be combined with --script"},
        {"--check-data --autoplay 5", "--check-data cannot be combined with --autoplay"},
        {"--check-data a --data b",
         "--check-data DIR and --data DIR both name an overlay; give one"},
        {"--screenshot a.png",
         "--screenshot needs --frames N or --script FILE to say when to take it"},
        {"--hz 0 --headless --frames 1", "--hz: '0' is not a whole number from 1 to 1000"},
        {"--hz 1001 --frames 1", "--hz: '1001' is not a whole number from 1 to 1000"},
        {"--hz 30", "--hz sets the step of a headless run; add --headless"},
        {"--check-data --hz 30", "--hz sets the step of a headless run; add --headless"},
        {"--daily 2026-02-29",
         "--daily: '2026-02-29' is not a date written YYYY-MM-DD (from 1970)"},
        {"--daily today", "--daily: 'today' is not a date written YYYY-MM-DD (from 1970)"},
        {"--daily 2026-12-25 --seed 3",
         "--daily plays the date's own seed; --seed cannot be combined with it"},
        {"--replay r.json --verify", "--verify checks a replay headless; add --headless"},
        {"--replay r.json --hz 30", "--hz sets the step of a headless run; add --headless"},
        {"--replay r.json --seed 3", "--replay cannot be combined with --seed"},
        // A pasted file as an option is quoted up to 40 bytes.
        {"--" + std::string(120000, 'z'), "unknown option --" + std::string(38, 'z') + "..."},
        {"--seed " + std::string(120000, '7'),
         "--seed: '" + std::string(40, '7') + "...' is not a whole number from 0 to 4294967295"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        try {
            CommandLine::Parse(Split(c.line));
            // Reached only when `Parse` did not throw. The failure is not fatal, so the run below
            // still shows what the program does with the line.
            ADD_FAILURE() << "accepted";
        } catch (const CommandLineError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // The run says it on one line after "upshot: " and exits with 2.
        const RunResult r = RunUpshot(Split(c.line));
        EXPECT_EQ(r.code, 2);
        // `rfind` with position 0 asks whether the text starts with the message. More text may
        // follow the first line on `err`, but `out` has to stay empty.
        EXPECT_EQ(r.err.rfind(std::string("upshot: ") + c.message + "\n", 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // Control characters are printed as escapes: a terminal shows them instead of obeying.
    const RunResult r = RunUpshot({"--\x1b]0;title\x07\x1b[2J"});
    // The output holds a backslash, an x and two hex digits as four plain characters for each
    // control byte. Printable characters such as ']' and '[' pass through unchanged.
    EXPECT_EQ(r.err.rfind("upshot: unknown option --\\x1b]0;title\\x07\\x1b[2J\n", 0), 0u) << r.err;
}

// The help text is only searched for the options' names, so its wording is free to change; the
// version line is compared whole, with its line end.
TEST(CommandLineTest, HelpAndVersionPrintAndSucceed) {
    const RunResult help = RunUpshot({"--help"});
    EXPECT_EQ(help.code, 0);
    for (const char* option :
         {"--headless", "--seed", "--assets", "--data", "--set", "--save-dir", "--check-data",
          "--autoplay", "--script", "--frames", "--screenshot", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    const RunResult version = RunUpshot({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, std::string("upshot ") + UPSHOT_VERSION + "\n");
}

TEST(CommandLineTest, WithoutADisplayOneLineNamesHeadlessAndNoWindowOpens) {
    bool opened = false;
    WindowBackend backend;
    backend.displayAvailable = [] { return false; };
    // Set although no display is available: a call would turn `opened` true, which proves that the
    // display is asked about before any window is tried.
    backend.runWindowed = [&](Engine&, const std::string&, Mixer*) {
        opened = true;
        return 0;
    };
    TempDir save;
    // The run gets a temporary save folder, so the test does not depend on a save left by an
    // earlier game.
    const RunResult r = RunUpshot({"--save-dir", save.Path()}, backend);
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(opened);
    // One line end means exactly one line, so a further warning on `err` would fail this too.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
    // A build without a window backend says the same.
    EXPECT_EQ(RunUpshot({"--save-dir", save.Path()}).code, 1);
}

TEST(CommandLineTest, WithADisplayTheWindowRunsTheStartedGame) {
    TempDir save;
    WindowBackend backend;
    backend.displayAvailable = [] { return true; };
    std::string scene, assets;
    Mixer* sound = nullptr;
    // The scene and the folder are copied while the run is still going on, because the engine
    // belongs to the run. The mixer pointer is kept only to be compared with null; it must not be
    // followed once `RunUpshot` has returned.
    backend.runWindowed = [&](Engine& engine, const std::string& assetsDir, Mixer* mixer) {
        scene = engine.ActiveSceneName();
        assets = assetsDir;
        sound = mixer;
        // Any code other than the 0, 1 and 2 that the program returns by itself in these tests
        // will do; it shows that the window's result is handed on.
        return 7;
    };
    const RunResult r = RunUpshot({"--save-dir", save.Path(), "--seed", "3"}, backend);
    EXPECT_EQ(r.code, 7) << "the window's exit code is the program's";
    EXPECT_EQ(scene, "Game");
    EXPECT_NE(sound, nullptr) << "the window plays the game's sound";
    // The window draws its labels with the fonts of the data the game found.
    EXPECT_TRUE(std::filesystem::exists(assets + "/fonts/DejaVuSans.ttf")) << assets;
}

TEST(CommandLineTest, AScreenshotIsTakenAfterTheFramesAndItsFailureIsReported) {
    TempDir save;
    WindowBackend backend;
    uint64_t frameAtShot = 0;
    std::string path;
    bool result = true;
    // Captures `result` by reference, so the same backend reports success in the first run and
    // failure in the second. The frame count is read at the moment of the shot, which shows that
    // all 12 frames had run by then.
    backend.renderScreenshot = [&](Engine& engine, const std::string& png, const std::string&) {
        frameAtShot = engine.Time().FrameCount;
        path = png;
        return result;
    };
    const std::vector<std::string> args = {"--save-dir", save.Path(),    "--frames",
                                           "12",         "--screenshot", "out.png"};
    EXPECT_EQ(RunUpshot(args, backend).code, 0);
    EXPECT_EQ(frameAtShot, 12u);
    EXPECT_EQ(path, "out.png");
    result = false;
    // Runs the same arguments again and changes only the backend's answer, so the exit code 1 can
    // come from nothing but the failed screenshot.
    const RunResult failed = RunUpshot(args, backend);
    EXPECT_EQ(failed.code, 1);
    EXPECT_NE(failed.err.find("out.png"), std::string::npos) << failed.err;
}

TEST(CommandLineTest, CheckDataPassesTheShippedDataAndListsEveryFaultOfAnOverlay) {
    const RunResult shipped = RunUpshot({"--check-data"});
    EXPECT_EQ(shipped.code, 0) << shipped.out << shipped.err;

    TempDir overlay;
    std::filesystem::create_directories(overlay.Path() + "/scenes");
    {
        // The shipped settings with one figure that no longer contains its anchor.
        std::string json = ReadText(std::string(UPSHOT_ASSETS_DIR) + "/scenes/game.json");
        // Has to match the shipped file character by character, spaces included. The replacement
        // moves every point one to the right, so [0, 0] is no longer among them, and the rest of
        // the record stays valid.
        const std::string square = R"([[0, 0], [1, 0], [0, 1], [1, 1]])";
        const size_t at = json.find(square);
        // Stops the test if the shipped figure was reshaped or reformatted; `replace` at `npos`
        // would throw instead of saying what went wrong.
        ASSERT_NE(at, std::string::npos);
        json.replace(at, square.size(), R"([[1, 0], [2, 0], [1, 1], [2, 1]])");
        std::ofstream(overlay.Path() + "/scenes/game.json") << json;
    }
    // The check lists data faults on `out`, and `Figures[1]` is the second figure because the
    // index starts at 0. The game started on the same overlay further down reports the fault on
    // `err`, also with exit code 2.
    const RunResult bad = RunUpshot({"--check-data", overlay.Path()});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.out.find(overlay.Path() + "/scenes/game.json: Figures[1].Points: "),
              std::string::npos)
        << bad.out;
    // Every line is a fault line.
    std::istringstream lines(bad.out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind(overlay.Path() + "/scenes/", 0), 0u) << line;

    // The same overlay stops a game before it starts.
    TempDir save;
    const RunResult game =
        RunUpshot({"--data", overlay.Path(), "--save-dir", save.Path(), "--autoplay", "1"});
    EXPECT_EQ(game.code, 2);
    EXPECT_NE(game.err.find("Figures[1].Points"), std::string::npos) << game.err;

    // No overlay is named here: the setting itself is applied to the shipped data before the
    // check, so a bad --set value is found without writing a file.
    const RunResult override = RunUpshot({"--check-data", "--set", "DrawingAreaHeight=0"});
    EXPECT_EQ(override.code, 2);
    EXPECT_NE(override.out.find("DrawingAreaHeight"), std::string::npos) << override.out;

    // A folder that does not exist is bad input rather than a data fault, so the message is looked
    // for on `err`.
    const RunResult missing = RunUpshot({"--check-data", overlay.Path() + "/none"});
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("no data folder"), std::string::npos) << missing.err;
}

/// A copy of the shipped data in which the second figure no longer contains its anchor.
void WriteBrokenCopyOfTheData(const std::string& dir) {
    std::filesystem::copy(UPSHOT_ASSETS_DIR, dir, std::filesystem::copy_options::recursive);
    std::string json = ReadText(dir + "/scenes/game.json");
    const std::string square = R"([[0, 0], [1, 0], [0, 1], [1, 1]])";
    const size_t at = json.find(square);
    // A fatal check leaves only this helper, not the test that called it. The caller would then go
    // on with a sound copy, and its expectations of a fault would fail as well.
    ASSERT_NE(at, std::string::npos);
    json.replace(at, square.size(), R"([[1, 0], [2, 0], [1, 1], [2, 1]])");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before a run reads it.
    std::ofstream(dir + "/scenes/game.json") << json;
}

/// Sets an environment variable for one scope, restoring what was there before.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : _name(name) {
        // The old value is copied before the variable is changed, because the pointer from
        // `getenv` may no longer be valid after `setenv` or `unsetenv`.
        if (const char* old = std::getenv(name)) _old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Puts back the value seen at construction. Nested objects on the same variable therefore have
    // to end in reverse order, which block scope ensures.
    ~ScopedEnvironment() {
        if (_old)
            setenv(_name.c_str(), _old->c_str(), 1);
        else
            unsetenv(_name.c_str());
    }
    // A copy would restore the variable a second time, possibly after another scope had set it.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string _name;
    // Empty when the variable was not set at all, which differs from being set to an empty string;
    // the first is restored by removing the variable.
    std::optional<std::string> _old;
};

TEST(CommandLineTest, TheDataComesFromAssetsDirThenUpshotAssetsThenBesideTheProgram) {
    TempDir dir;
    const std::string broken = dir.Path() + "/broken";
    WriteBrokenCopyOfTheData(broken);
    // Faults in the game's main data are named under "assets/", whatever the folder is called:
    // here it is "broken". Faults in an overlay carry the overlay's own path.
    const std::string fault = "assets/scenes/game.json: Figures[1].Points: ";
    // Lives to the end of the test, so a value in the tester's shell cannot decide the result. The
    // inner scopes below return to this unset state when they close.
    ScopedEnvironment unset("UPSHOT_ASSETS", nullptr);

    // Beside the test program lies a link to the source data, which is sound.
    EXPECT_EQ(RunUpshot({"--check-data"}).code, 0);

    const RunResult option = RunUpshot({"--check-data", "--assets", broken});
    EXPECT_EQ(option.code, 2);
    EXPECT_NE(option.out.find(fault), std::string::npos) << option.out;
    {
        // Only the environment names the broken copy here, so the fault proves that the variable
        // is used before the sound data beside the program.
        ScopedEnvironment environment("UPSHOT_ASSETS", broken.c_str());
        const RunResult fromEnvironment = RunUpshot({"--check-data"});
        EXPECT_EQ(fromEnvironment.code, 2);
        EXPECT_NE(fromEnvironment.out.find(fault), std::string::npos) << fromEnvironment.out;
        // --assets wins over the environment.
        EXPECT_EQ(RunUpshot({"--check-data", "--assets", UPSHOT_ASSETS_DIR}).code, 0);
    }
    {
        // A variable that names no folder is passed over, with a warning.
        ScopedEnvironment environment("UPSHOT_ASSETS", (dir.Path() + "/none").c_str());
        const RunResult passedOver = RunUpshot({"--check-data"});
        // The search goes on to the data beside the program, which is sound, so a wrong variable
        // costs a warning and not the run. A wrong --assets is refused, as the next test shows.
        EXPECT_EQ(passedOver.code, 0) << passedOver.err;
        EXPECT_NE(passedOver.err.find("[warning] UPSHOT_ASSETS names no folder"), std::string::npos)
            << passedOver.err;
    }

    // The run uses the same data as the check: the broken copy stops the game before it starts.
    const RunResult game =
        RunUpshot({"--assets", broken, "--save-dir", dir.Path() + "/save", "--autoplay", "1"});
    EXPECT_EQ(game.code, 2);
    EXPECT_NE(game.err.find(fault), std::string::npos) << game.err;
}

TEST(CommandLineTest, AnAssetsDirThatIsNoFolderIsBadInput) {
    TempDir dir;
    const std::string file = dir.Path() + "/file";
    std::ofstream(file) << "x";
    // Tries a path that exists but is a file, and one that does not exist; both get the same
    // message.
    for (const std::string& bad : {file, dir.Path() + "/none"}) {
        SCOPED_TRACE(bad);
        const RunResult r = RunUpshot({"--assets", bad, "--check-data"});
        EXPECT_EQ(r.code, 2);
        // The whole of `err` is compared and `out` is empty, so the run ends at the refusal and no
        // data check is printed after it.
        EXPECT_EQ(r.err, "upshot: --assets: '" + bad + "' is not a folder\n");
        EXPECT_EQ(r.out, "");
    }
}

std::string ShippedText(const std::string& relative) {
    return ReadText(std::string(UPSHOT_ASSETS_DIR) + "/" + relative);
}

// Replaces the first match only, so "{" as `from` puts a new field at the start of the outermost
// object. Without a match the text comes back unchanged; the overlay is then sound, and the case
// fails on its exit code.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(CommandLineTest, OddFilesBadNumbersAndBadSettingsRecordsAreOneLineEachAndExit2) {
    namespace fs = std::filesystem;
    // `make` fills an overlay folder that starts out empty, and `extraArgs` go after it on the
    // command line. `lines` comes last with a default of 1, so that a case has to give it only
    // when one mistake spoils several files.
    struct Case {
        const char* name;
        std::function<void(const std::string& dir)> make;  // builds the overlay in dir
        std::vector<std::string> extraArgs;
        std::string expected;  // every line holds this
        size_t lines = 1;
    };
    const std::string gui = "_Configuration/GUI.json";
    // Creates the folders on the way first, since opening a stream does not create them and the
    // text would be lost without a word.
    auto write = [](const std::string& dir, const std::string& relative, const std::string& text) {
        fs::create_directories(fs::path(dir + "/" + relative).parent_path());
        std::ofstream(dir + "/" + relative) << text;
    };
    auto guiWith = [&](const std::string& from, const std::string& to) {
        return
            [=](const std::string& dir) { write(dir, gui, Replaced(ShippedText(gui), from, to)); };
    };
    // For the cases whose mistake lies in --set: the overlay stays empty, so the fault is reported
    // under "--set" or under the main data's file.
    auto none = [](const std::string&) {};
    const Case cases[] = {
        {"a number too large for a double",
         [&](const std::string& dir) {
             // The number is well-formed JSON but above the largest double, about 1.8e308, so it
             // has to be refused as an overflow instead of becoming infinity.
             write(dir, "scenes/game.json",
                   Replaced(ShippedText("scenes/game.json"), "\"SpawnHeight\": 4.0",
                            "\"SpawnHeight\": 1e400"));
         },
         {},
         "scenes/game.json: malformed JSON: number overflow parsing '1e400'"},
        {"the same through --set",
         none,
         {"--set", "SpawnHeight=1e400"},
         "--set: SpawnHeight: number out of range"},
        {"a word of a megabyte",
         [&](const std::string& dir) {
             // Adds a field whose name is 2^20 = 1048576 letters long. The message may quote only
             // 40 of them, which the limit on line length in the loop checks as well.
             write(dir, "scenes/game.json",
                   Replaced(ShippedText("scenes/game.json"), "{",
                            "{\"" + std::string(1 << 20, 'x') + "\": 1,"));
         },
         {},
         "scenes/game.json: " + std::string(40, 'x') + "...: unknown field"},
        {"a strip over the whole drawing area",
         none,
         {"--set", "DrawingAreaHeight=1", "--set", "TutorialMode=Never"},
         "assets/scenes/game.json: DrawingAreaHeight: leaves no drawable row"},
        {"a FIFO",
         [](const std::string& dir) {
             fs::create_directories(dir + "/scenes");
             // Opening a FIFO to read waits for a writer, and none ever comes here. The check has
             // to look at the kind of file first, or the test would hang.
             ASSERT_EQ(::mkfifo((dir + "/scenes/game.json").c_str(), 0600), 0);
         },
         {},
         "scenes/game.json: is not a regular file (a FIFO, device or socket)"},
        {"a device",
         [](const std::string& dir) {
             fs::create_directories(dir + "/scenes");
             // The link leads to a device that gives zero bytes without end, so reading to the end
             // of the file would never finish.
             fs::create_symlink("/dev/zero", dir + "/scenes/scene.json");
         },
         {},
         "scenes/scene.json: is not a regular file (a FIFO, device or socket)"},
        {"a folder in place of a file",
         [](const std::string& dir) { fs::create_directories(dir + "/scenes/materials.json"); },
         {},
         "scenes/materials.json: is a folder, not a file"},
        {"a link to nothing",
         [](const std::string& dir) {
             fs::create_directories(dir + "/scenes");
             // The link is created although its target does not exist. It has to be told apart
             // from a file that is simply absent, which an overlay is allowed to leave out.
             fs::create_symlink(dir + "/nowhere.json", dir + "/scenes/animations.json");
         },
         {},
         "scenes/animations.json: is a link to nothing"},
        {"negative points for a row",
         [&](const std::string& dir) {
             write(dir, "scenes/rules.json",
                   Replaced(ShippedText("scenes/rules.json"), "\"Row\": 10", "\"Row\": -5"));
         },
         {},
         "scenes/rules.json: Score.Row: must be from 0 to 1000000 points"},
        {"a daily board of no turns",
         [&](const std::string& dir) {
             write(dir, "scenes/rules.json",
                   Replaced(ShippedText("scenes/rules.json"), "\"Turns\": 30", "\"Turns\": 0"));
         },
         {},
         "scenes/rules.json: Daily.Turns: must be from 1 to 1000"},
        {"a mission turn limit of none",
         [&](const std::string& dir) {
             write(dir, "scenes/rules.json",
                   Replaced(ShippedText("scenes/rules.json"), "\"TurnLimit\": 14",
                            "\"TurnLimit\": 0"));
         },
         {},
         "scenes/rules.json: Missions.TurnLimit: must be from 1 to 1000 turns"},
        {"a misspelt mission rule",
         [&](const std::string& dir) {
             // Renaming the field also takes the right name away, but one line is expected: the
             // unknown field is reported and the missing one adds no second fault.
             write(dir, "scenes/rules.json",
                   Replaced(ShippedText("scenes/rules.json"), "\"TurnLimit\"", "\"TurnLimt\""));
         },
         {},
         "scenes/rules.json: Missions.TurnLimt: unknown field"},
        {"a misspelt score rule",
         [&](const std::string& dir) {
             write(dir, "scenes/rules.json",
                   Replaced(ShippedText("scenes/rules.json"), "\"Mission\"", "\"Mision\""));
         },
         {},
         "scenes/rules.json: Score.Mision: unknown field"},
        {"a loss rule that is not true or false",
         [&](const std::string& dir) {
             write(dir, "scenes/rules.json",
                   Replaced(ShippedText("scenes/rules.json"), "\"LossEndsGame\": true",
                            "\"LossEndsGame\": \"yes\""));
         },
         {},
         "scenes/rules.json: Daily.LossEndsGame: must be true or false"},
        {"scenes that is a file",
         [&](const std::string& dir) { write(dir, "scenes", "{}"); },
         {},
         "cannot be read: a folder on its path is a file",
         7},  // materials, animations, game, sprites, scene, panels, rules
        {"a file above 16 MiB",
         [&](const std::string& dir) {
             write(dir, "scenes/game.json", ShippedText("scenes/game.json"));
             // Grows the valid file to 17 MiB with zero bytes. These would be malformed JSON, so
             // the expected message also shows that the size is checked before the text is parsed.
             fs::resize_file(dir + "/scenes/game.json", 17u << 20);  // sparse: no disc used
         },
         {},
         "scenes/game.json: is larger than 16 MiB"},
        {"a settings duration below 0",
         guiWith("\"showScreenTime\": 0.7", "\"showScreenTime\": -1"),
         {},
         "_Configuration/GUI.json: showScreenTime: must be 0 or more seconds"},
        {"a settings field misspelt",
         guiWith("\"showScreenTime\"", "\"showScreenTim\""),
         {},
         "_Configuration/GUI.json: showScreenTim: unknown field of GUIConfiguration"},
        {"a settings switch of the wrong type",
         guiWith("\"GuiVisible\": true", "\"GuiVisible\": 1"),
         {},
         "_Configuration/GUI.json: GuiVisible: must be true or false"},
        {"a settings record of an unknown kind",
         [&](const std::string& dir) {
             // No shipped record has to carry this name: the check takes in additional files in
             // the settings folder and judges them by their `kind`.
             write(dir, "_Configuration/Extra.json", R"({"kind": "X"})");
         },
         {},
         "_Configuration/Extra.json: kind: unknown kind \"X\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir overlay;
        c.make(overlay.Path());
        std::vector<std::string> args = {"--check-data", overlay.Path()};
        args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
        const RunResult r = RunUpshot(args);
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        std::istringstream lines(r.out);
        size_t count = 0;
        // Every line has to hold the expected text, but with no output the loop would pass without
        // checking anything; the count afterwards rules that out, and also catches extra lines.
        for (std::string line; std::getline(lines, line); ++count) {
            EXPECT_NE(line.find(c.expected), std::string::npos) << line.substr(0, 300);
            EXPECT_LT(line.size(), 300u);
        }
        EXPECT_EQ(count, c.lines) << r.out.substr(0, 1000);
    }

    // A game started on such data stops before it starts, with the same line.
    TempDir overlay, save;
    // `guiWith` only returns the function that writes the file; the second pair of brackets runs
    // it on this overlay.
    guiWith("\"GuiVisible\": true", "\"GuiVisible\": 1")(overlay.Path());
    const RunResult game =
        RunUpshot({"--data", overlay.Path(), "--save-dir", save.Path(), "--autoplay", "1"});
    EXPECT_EQ(game.code, 2);
    EXPECT_NE(game.err.find("_Configuration/GUI.json: GuiVisible: must be true or false"),
              std::string::npos)
        << game.err;
}

TEST(CommandLineTest, AnUnreadableScriptOrSaveFolderIsBadInput) {
    TempDir dir;
    const std::string file = dir.Path() + "/file";
    std::ofstream(file) << "x";
    // The save folder is a good one in this run and the next, so only the script can be at fault:
    // first a path that does not exist, then a folder in place of a file.
    EXPECT_EQ(RunUpshot({"--script", dir.Path() + "/none.txt", "--save-dir", dir.Path()}).code, 2);
    EXPECT_EQ(RunUpshot({"--script", dir.Path(), "--save-dir", dir.Path()}).code, 2);
    // Here the save folder is the bad part: its path names an existing file, so no folder can be
    // made there.
    const RunResult r = RunUpshot({"--frames", "1", "--save-dir", file});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("is not a folder"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace upshot::test
