// Game scripts: the board, drawing, settling and the dump, repeatability, and malformed lines.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/CommandLine.h"
#include "support/TempDir.h"

namespace upshot::test {
namespace {

using nlohmann::json;

// Builds the script's board block. Rows come top first, so topRows[0] is the game's row 15 and
// topRows[1] is row 14. Rows left out are filled with empty cells up to 16, and rows past the
// sixteenth are ignored.
std::string Board(const std::vector<std::string>& topRows) {
    std::string s = "board\n";
    for (size_t r = 0; r < 16; ++r) s += (r < topRows.size() ? topRows[r] : "........") + "\n";
    return s + "end\n";
}

// What one headless run leaves behind. dumps holds the text of out again, parsed as one JSON value
// per line, in the order the script asked for them.
struct ScriptResult {
    int code;
    std::string out;
    std::string err;
    std::vector<json> dumps;
};

// Plays a script through the command line, feeding it as the input that `--script -` reads. Each
// call makes its own save folder, so no progress or settings pass from one run to the next. With
// the tutorial off and the seed fixed, the same script meets the same game.
ScriptResult RunScript(const std::string& script, const std::string& seed = "99") {
    TempDir save;
    const std::vector<std::string> args = {"--headless",         "--seed",    seed,
                                           "--save-dir",         save.Path(), "--set",
                                           "TutorialMode=Never", "--script",  "-"};
    std::istringstream in(script);
    std::ostringstream out, err;
    // Braced initialisers are evaluated left to right, so the run has finished before out.str()
    // and err.str() are read. The exit code must therefore stay the first member of ScriptResult.
    ScriptResult r{RunCommandLine(args, in, out, err, {}), out.str(), err.str(), {}};
    std::istringstream lines(r.out);
    // A line that is not JSON makes parse throw and fails the test, so this also checks that
    // nothing but dumps reaches standard output. A run with no output leaves dumps empty.
    for (std::string line; std::getline(lines, line);) r.dumps.push_back(json::parse(line));
    return r;
}

// The four drawn cells lie in row 1 and span columns 2 to 5, exactly the gap in both upper rows,
// so nothing stops them before row 15. There `11....11` becomes full and clears.
TEST(ScriptRunnerTest, ADrawnLineFliesUpCompletesTheRowAndTheDumpTellsTheEvents) {
    // Row 15 lacks columns 2..5; row 14 hangs below it with the same gap.
    const std::string script = "settle\n" + Board({"11....11", "22....33"}) +
                               "dump  # the board as set\n"
                               "draw 2,1 3,1 4,1 5,1\n"
                               "settle\n"
                               "dump\n";
    const ScriptResult r = RunScript(script);
    ASSERT_EQ(r.code, 0) << r.err;
    // Stops the test on a wrong count, since the lines below index r.dumps directly.
    ASSERT_EQ(r.dumps.size(), 2u) << r.out;

    const json& before = r.dumps[0];
    EXPECT_EQ(before["grid"][0], "11....11");
    EXPECT_EQ(before["grid"][1], "22....33");
    EXPECT_EQ(before["canDraw"], true);
    EXPECT_EQ(before["isTutorial"], false);
    EXPECT_EQ(before["events"], json::array()) << "setting the board raises nothing";
    ASSERT_TRUE(before["mission"].is_object());
    // Which mission comes up is left open; the label check below ties the label to the text of
    // whichever it is.
    EXPECT_TRUE(before["mission"]["type"] == "ClearLines" ||
                before["mission"]["type"] == "CompleteCombo" ||
                before["mission"]["type"] == "ClearLevel");
    EXPECT_EQ(before["label"], before["mission"]["text"]);
    EXPECT_EQ(before["popupState"], "MissionPopup");
    EXPECT_EQ(before["warning"], false);
    EXPECT_EQ(before["settings"],
              json::parse(R"({"music":true,"soundEffects":true,"vibration":true,)"
                          R"("colourBlindSymbols":false,"reducedMotion":false})"))
        << "a fresh save folder's switches";

    // The line reached row 15, filled it, and the row below moved up into the gap.
    const json& after = r.dumps[1];
    std::vector<std::string> expected(16, "........");
    expected[0] = "22....33";
    EXPECT_EQ(after["grid"], json(expected));
    // The whole array is compared, so the order counts and an extra event fails: first the
    // drawing, then the cleared line. Its arg 15 is the row number counted up from 0 at the
    // bottom, while the dump lists that same row as grid[0].
    EXPECT_EQ(
        after["events"],
        json::parse(R"([{"name":"DrawnFigureEvent"},{"name":"OnClearedLineEvent","arg":15}])"));
    EXPECT_EQ(after["canDraw"], true);
    EXPECT_GT(after["frame"].get<int>(), before["frame"].get<int>());
    EXPECT_GT(after["time"].get<double>(), before["time"].get<double>());
    EXPECT_EQ(after["log"], json::array());
}

// Entry 9 of the rows is row 15 - 9 = 6, so the block sits in column 4 of row 6 and the lose row
// is row 5. The drawn line covers only columns 0 to 3, so no row can fill and the block comes
// down.
TEST(ScriptRunnerTest, ALossIsInTheLogAndTheWipeInTheEvents) {
    // A block one row above the lose row comes down into it when the turn clears nothing.
    std::vector<std::string> rows(9, "........");
    rows.push_back("....1...");
    const ScriptResult r =
        RunScript("settle\n" + Board(rows) + "draw 0,1 1,1 2,1 3,1\nsettle\ndump\ndump\n");
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.dumps.size(), 2u);
    const json& log = r.dumps[0]["log"];
    EXPECT_NE(std::find(log.begin(), log.end(), "[info] end game, win: False"), log.end()) << log;
    const json& events = r.dumps[0]["events"];
    // Whole objects are compared, so the event matches only if it carries no arg.
    EXPECT_NE(std::find(events.begin(), events.end(), json{{"name", "OnClearedAllCubesEvent"}}),
              events.end());
    // The two dumps run back to back with no frame between them, so anything listed in the second
    // would be left over from the first.
    EXPECT_EQ(r.dumps[1]["log"], json::array()) << "a dump takes the lines it printed";
    EXPECT_EQ(r.dumps[1]["events"], json::array());
}

// Compares the raw output rather than the parsed dumps, so key order and number formatting must
// repeat too. The draws and settles between the dumps bring later turns into the comparison, not
// just the opening board.
TEST(ScriptRunnerTest, TheSameSeedAndScriptGiveTheSameBytes) {
    const std::string script =
        "settle\ndump\ndraw 1,1 1,2 1,3 1,4\nsettle\ndump\ndraw 4,1 5,1 4,2 5,2\nsettle\ndump\n";
    const ScriptResult a = RunScript(script);
    const ScriptResult b = RunScript(script);
    ASSERT_EQ(a.code, 0) << a.err;
    EXPECT_EQ(a.dumps.size(), 3u);
    EXPECT_EQ(a.out, b.out);
    // Another seed places other figures.
    const ScriptResult other = RunScript(script, "100");
    ASSERT_EQ(other.code, 0) << other.err;
    // The first dump comes before any draw, so only the seed can make these two grids differ.
    EXPECT_NE(other.dumps[0]["grid"], a.dumps[0]["grid"]);
}

// Frames add up over the script: 10 from `frames`, then 0.5 s at 60 frames a second gives 30 more,
// 40 in all. The press takes one, the move and release two between them, and the key one, ending
// at 44. A dump takes none, as the first still reads 0.
TEST(ScriptRunnerTest, TheStepCommandsAdvanceTheFramesTheySay) {
    const ScriptResult r = RunScript(
        "dump\nframes 10\ndump\nwait 0.5\ndump\npress 2,2\ndump\nmove 3,2\nrelease\ndump\nkey "
        "Escape\ndump\n");
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.dumps.size(), 6u);
    EXPECT_EQ(r.dumps[0]["frame"], 0);
    EXPECT_EQ(r.dumps[1]["frame"], 10);
    EXPECT_EQ(r.dumps[2]["frame"], 40) << "half a second is 30 frames";
    EXPECT_EQ(r.dumps[3]["frame"], 41);
    EXPECT_EQ(r.dumps[3]["drawing"], json::parse("[[2,2]]")) << "the press drew the cell under it";
    EXPECT_EQ(r.dumps[4]["frame"], 43);
    EXPECT_EQ(r.dumps[4]["drawing"], json::array()) << "a two-cell drawing is dropped on release";
    EXPECT_EQ(r.dumps[5]["frame"], 44);
}

TEST(ScriptRunnerTest, AMalformedLineStopsTheScriptWithItsNumber) {
    struct Case {
        std::string script;
        std::string error;
    };
    const std::string board15 = [] {
        std::string s = "board\n";
        for (int i = 0; i < 15; ++i) s += "........\n";
        return s;
    }();
    // The 40-byte cut covers the whole quoted text: `release ` takes 8 bytes and leaves 32 for the
    // r's. -9223372036854775808 fits a signed 64-bit integer, so it is read as a cell that is too
    // far off, while 9223372036854775808 does not fit and is no cell at all. The last literal is
    // split before `2J` because the hex escape would otherwise take in the 2.
    const Case cases[] = {
        {"dump\n\n# comment\nfly 3\ndump\n", "script:4: unknown command 'fly'"},
        {"frames ten\n", "script:1: frames: 'ten' is not a frame count"},
        {"frames 1 2\n", "script:1: frames: expected `frames N`, got `frames 1 2`"},
        {"wait soon\n", "script:1: wait: 'soon' is not a number of seconds"},
        {"draw\n", "script:1: draw: expected `draw x,y x,y ...` with at least one cell"},
        {"draw 1,1 2;1\n", "script:1: draw: '2;1' is not a cell"},
        {"press 1,x\n", "script:1: press: '1,x' is not a cell"},
        {"release now\n", "script:1: release: expected `release`"},
        {"key Banana\n", "script:1: key: unknown key 'Banana'"},
        {"settle 5\n", "script:1: settle: expected `settle`"},
        {board15 + "end\n", "script:17: board: `end` came after 15 of 16 rows"},
        {board15 + "........\n", "script:1: board: missing `end` after the 16 rows"},
        {board15 + "........\n........\n",
         "script:18: board: expected `end` after 16 rows, got '........'"},
        {board15 + "......7.\nend\n", "script:17: board: row 16: no figure 7"},
        {board15 + ".......\nend\n", "script:17: board: row 16: expected 8 cells, got 7"},
        {board15 + "...x....\nend\n", "script:17: board: row 16: 'x' is not a cell"},
        {"board 8\n", "script:1: board takes no arguments"},
        // Numbers at the edges of their types, refused like their neighbours.
        {"draw -9223372036854775808,0\n",
         "script:1: draw: cell -9223372036854775808,0 is too far off the board"},
        {"draw 0,-9223372036854775807\n",
         "script:1: draw: cell 0,-9223372036854775807 is too far off the board"},
        {"draw 0,9223372036854775808\n", "script:1: draw: '0,9223372036854775808' is not a cell"},
        {"wait 0x1p3\n", "script:1: wait: '0x1p3' is not a number of seconds"},
        {"wait inf\n", "script:1: wait: 'inf' is not a number of seconds"},
        {"frames 18446744073709551616\n",
         "script:1: frames: '18446744073709551616' is not a frame count"},
        // A long word is quoted up to 40 bytes: the error line stays short.
        {"draw " + std::string(100000, 'a') + "\n",
         "script:1: draw: '" + std::string(40, 'a') + "...' is not a cell"},
        {std::string(100000, 'x') + "\n",
         "script:1: unknown command '" + std::string(40, 'x') + "...' (commands:"},
        {"key " + std::string(100000, 'k') + "\n",
         "script:1: key: unknown key '" + std::string(40, 'k') + "...'"},
        {"release " + std::string(100000, 'r') + "\n",
         "script:1: release: expected `release`, got `release " + std::string(32, 'r') + "...`"},
        // Control characters are shown, not obeyed by the terminal (a title, a cleared screen).
        {"\x1b]0;owned\x07\n", "script:1: unknown command '\\x1b]0;owned\\x07' (commands:"},
        {"key \x1b[2J\xc2\x9b"
         "2J\n",
         "script:1: key: unknown key '\\x1b[2J\\xc2\\x9b2J'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.substr(0, 60));
        const ScriptResult r = RunScript(c.script);
        EXPECT_EQ(r.code, 2);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. An expected error may thus stop early, for instance before the list of commands.
        EXPECT_EQ(r.err.rfind(c.error, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // Holds for the 100000-byte words too, so a message has to quote a bounded piece of its
        // input.
        EXPECT_LT(r.err.size(), 200u);
        // The lines before the bad one ran.
        EXPECT_EQ(r.dumps.size(), c.script.rfind("dump\n", 0) == 0 ? 1u : 0u);
    }
}

/// A script stream that fails on reading (an I/O error, a closed standard input), or one that
/// never ends its line (/dev/zero).
class EndlessBuffer final : public std::streambuf {
public:
    explicit EndlessBuffer(bool fails) : _fails(fails) {}

protected:
    // The standard stream functions catch an exception thrown here and set badbit, so a reader
    // sees a failed stream unless it asked for exceptions. Otherwise each refill hands out 4096
    // zero bytes with no newline and no end of file, so a getline without a limit would grow its
    // string until memory ran out.
    int_type underflow() override {
        if (_fails) throw std::ios_base::failure("read error");
        _zeros.assign(4096, '\0');
        // The stream reads straight from _zeros, so the bytes must be held in a member that
        // outlives this call. The returned first byte is only shown, not consumed: the read
        // position still points at it.
        setg(_zeros.data(), _zeros.data(), _zeros.data() + _zeros.size());
        return traits_type::to_int_type(_zeros[0]);
    }

private:
    bool _fails;
    std::string _zeros;
};

// Sets up the run by hand because RunScript can only feed a finite string. The endless case
// returns only because the line length is bounded: 256 refills of 4096 bytes come to 1048576.
TEST(ScriptRunnerTest, AScriptThatCannotBeReadOrEndsNoLineFailsInOneLine) {
    struct Case {
        bool fails;
        const char* error;
    };
    for (const Case& c : {Case{true, "script:1: cannot read the script"},
                          Case{false, "script:1: the line is longer than 1048576 bytes"}}) {
        SCOPED_TRACE(c.error);
        TempDir save;
        EndlessBuffer buffer(c.fails);
        std::istream in(&buffer);
        std::ostringstream out, err;
        const int code = RunCommandLine({"--headless", "--save-dir", save.Path(), "--script", "-"},
                                        in, out, err, {});
        const std::string e = err.str();
        EXPECT_EQ(code, 2);
        EXPECT_EQ(e.rfind(c.error, 0), 0u) << e;
        EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
    }
}

}  // namespace
}  // namespace upshot::test
