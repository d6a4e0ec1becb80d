// The game's settings record: its defaults, the checks of its loader, and the shipped data.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "app/SceneData.h"
#include "game/FigureRecognition.h"
#include "game/GameConfigurationLoader.h"
#include "game/Transformations.h"
#include "platform/Log.h"
#include "support/DataOverlay.h"
#include "support/FileText.h"

namespace upshot::test {
namespace {

using nlohmann::json;

// The defaults come from the constructor, before any file is read. The drawing area shows it: 4
// rows here, while the shipped file sets 5, the number that the fault text for a low board quotes
// further down.
TEST(GameConfigurationTest, AFreshRecordHasTheConstructorDefaults) {
    GameConfiguration c;
    EXPECT_EQ(c.GridSize, Int2(0, 0));
    EXPECT_EQ(c.DrawingAreaHeight, 4);
    EXPECT_EQ(c.DangerZoneHeight, 2);
    EXPECT_FLOAT_EQ(c.CubeDespawnDuration, 0.125f);
    EXPECT_FLOAT_EQ(c.DescentDuration, 0.5f);
    EXPECT_FLOAT_EQ(c.AscentDuration, 0.5f);
    EXPECT_FLOAT_EQ(c.CollisionDuration, 1.0f);
    EXPECT_FLOAT_EQ(c.SpawnDuration, 0.5f);
    EXPECT_FLOAT_EQ(c.SpawnHeight, 4.0f);
    EXPECT_FLOAT_EQ(c.SpringStrength, 100.0f);
    EXPECT_FLOAT_EQ(c.SpringDistance, 6.0f);
    EXPECT_EQ(c.TutorialMode, TutorialMode::Never);
    EXPECT_TRUE(c.Figures.empty());
    EXPECT_TRUE(c.TutorialFigures.empty());
    EXPECT_TRUE(c.TutorialAllowedDrawPoints.empty());
    EXPECT_TRUE(c.AscentOffsetCurve.Empty());
    EXPECT_TRUE(c.CollisionCurve.Empty());
}

// Hands out a new JSON value on each call, so a case can edit its copy without changing what the
// next case starts from.
json ShippedGame() {
    return ShippedJson("scenes/game.json");
}

/// The fault lines for the shipped data with game.json replaced by `game`.
std::vector<std::string> FaultsWith(const json& game) {
    // Write puts the given file in front of the shipped one and leaves the others as shipped. The
    // temporary overlay lives until the end of the full expression, so its files are still there
    // while Faults reads them.
    return DataOverlay().Write("scenes/game.json", game).Faults();
}

// Takes the text before the first colon. For a line without a colon, find gives npos and substr
// returns the whole line.
std::string FileName(const std::string& line) {
    return line.substr(0, line.find(':'));
}

// One way to break game.json. The edit runs on a fresh shipped copy, and the expected text must
// equal the rest of the fault line, not just its start.
struct FaultCase {
    const char* name;
    std::function<void(json&)> edit;
    const char* expected;  // the line after "FILE: "
};

// A case passes when one of the reported lines equals the expected text. Other lines are
// tolerated, because a single edit can break several rules at once.
TEST(GameConfigurationTest, EveryBrokenRuleIsOneLineNamingTheFieldAndNothingLoads) {
    const FaultCase cases[] = {
        {"points lack (0, 0)",
         [](json& g) {
             // Four distinct, connected cells, one column to the right of where they should start,
             // so the missing origin is the only thing wrong with the shape. The braces make an
             // array of arrays: nlohmann builds an object from a list of pairs only when each pair
             // begins with a string.
             g["Figures"][2]["Points"] = {{1, 0}, {2, 0}, {3, 0}, {2, 1}};
         },
         "Figures[2].Points: must contain (0, 0)"},
        {"repeated cell",
         [](json& g) {
             // There are still four entries but only three different cells, so a check that merely
             // counted the entries would let this pass.
             g["Figures"][1]["Points"] = {{0, 0}, {1, 0}, {1, 0}, {1, 1}};
         },
         "Figures[1].Points: cell (1, 0) is listed twice"},
        {"no figures", [](json& g) { g["Figures"] = json::array(); }, "Figures: must not be empty"},
        {"unknown material", [](json& g) { g["Figures"][0]["Material"] = "Gold"; },
         "Figures[0].Material: no material named \"Gold\""},
        {"board too low",
         [](json& g) {
             // A height of 5 equals the shipped DrawingAreaHeight. The rule asks for strictly
             // more, so this is the highest board it refuses.
             g["GridSize"] = {8, 5};
         },
         "GridSize: height must be above DrawingAreaHeight (5)"},
        {"no room above the danger zone",
         [](json& g) {
             // The room is the height less DrawingAreaHeight less DangerZoneHeight: 10 - 5 - 2 =
             // 3, one short of a standing line. The danger zone of INT32_MAX further down gives 16
             // - 5 - 2147483647 = -2147483636. Adding the two zone heights first would overflow 32
             // bits.
             g["GridSize"] = {8, 10};
         },
         "GridSize: height leaves 3 rows above the danger zone; the figures need 4"},
        {"board too narrow",
         [](json& g) {
             // A width of 3 is one less than the line needs when it lies flat.
             g["GridSize"] = {3, 16};
         },
         "GridSize: width must be at least the widest figure (4)"},
        {"wrong type", [](json& g) { g["DrawingAreaHeight"] = "five"; },
         "DrawingAreaHeight: must be an integer"},
        {"a misspelt field", [](json& g) { g["SpawnHieght"] = 3; }, "SpawnHieght: unknown field"},
        {"missing curve", [](json& g) { g.erase("CollisionCurve"); }, "CollisionCurve: missing"},
        {"curve off the unit range",
         [](json& g) {
             // The first key is right and the last is at time 2, so only the end of the range is
             // broken.
             g["AscentOffsetCurve"] = {{0, 0}, {2, 1}};
         },
         "AscentOffsetCurve: must run over the normalized time 0 to 1 (first key at 0, last at 1)"},
        {"zero duration", [](json& g) { g["SpawnDuration"] = 0; },
         "SpawnDuration: must be greater than 0"},
        {"bad tutorial mode", [](json& g) { g["TutorialMode"] = "Sometimes"; },
         "TutorialMode: must be Never, Always or Once"},
        {"tutorial index out of range",
         [](json& g) { g["TutorialFigures"][1]["FigureDefIndex"] = 9; },
         "TutorialFigures[1].FigureDefIndex: must be an index into Figures (0 to 4)"},
        {"tutorial matrix out of range",
         [](json& g) { g["TutorialFigures"][0]["MatrixIndex"] = 16; },
         "TutorialFigures[0].MatrixIndex: must be 0 to 15"},
        {"tutorial figures overlap",
         [](json& g) {
             // Figures are placed in list order, so a clash is charged to the later one. Here
             // figure 1 lands on a cell that figure 0 already holds.
             g["TutorialFigures"][1]["Offset"] = {7, 15};
         },
         "TutorialFigures[1]: cannot be placed on the empty board (Square): cell (7, 15) is taken "
         "by an earlier "
         "tutorial figure"},
        {"tutorial figure leaves the board",
         [](json& g) {
             // The anchor at column 2 is on the board, but this line runs to the left from it over
             // columns 2, 1, 0 and -1. The fault names the cell that leaves the board, not the
             // anchor.
             g["TutorialFigures"][0]["Offset"] = {2, 15};
         },
         "TutorialFigures[0]: cannot be placed on the empty board (Line): cell (-1, 15) lies "
         "outside the board"},
        {"tutorial figure completes a row",
         [](json& g) {
             // A standing line in column 3, the gap the shipped figures leave in rows 13 to 15.
             g["TutorialFigures"].push_back(
                 {{"FigureDefIndex", 0}, {"Offset", {3, 15}}, {"MatrixIndex", 5}});
         },
         "TutorialFigures[6]: cannot be placed on the empty board (Line): would fill row 13"},
        {"tutorial cell outside the drawing area",
         [](json& g) {
             // With a drawing area of 5 the rows are 0 to 4, so row 5 is the first one outside it.
             g["TutorialAllowedDrawPoints"][0] = {3, 5};
         },
         "TutorialAllowedDrawPoints[0]: cell (3, 5) lies outside the drawing area"},
        {"tutorial cell in the cancellation strip",
         [](json& g) {
             // The shipped strip covers row 0, so this cell is inside the drawing area and yet can
             // never be part of a drawing.
             g["TutorialAllowedDrawPoints"][1] = {3, 0};
         },
         "TutorialAllowedDrawPoints[1]: cell (3, 0) lies in the cancellation strip (rows below 1)"},
        {"no S", [](json& g) { g["Figures"].erase(3); },
         "Figures: no figure recognises the drawing (0, 0) (1, 0) (1, 1) (2, 1)"},
        {"debris range reversed",
         [](json& g) {
             // Both numbers are positive, which leaves their order as the only broken part of the
             // rule.
             g["DebrisMassRange"] = {2, 1};
         },
         "DebrisMassRange: must be [min, max] with 0 < min <= max"},
        // Numbers out of the range of their field: refused, never wrapped or made infinite.
        {"float beyond float", [](json& g) { g["SpawnHeight"] = 1e39; },
         "SpawnHeight: number out of range (at most 3.4e38 in size)"},
        {"curve value beyond float",
         [](json& g) {
             // The key times 0 and 1 are correct. Only the size of the value is wrong: a double
             // holds -1e39, but a float would turn it into minus infinity.
             g["AscentOffsetCurve"] = {{0, 0}, {1, -1e39}};
         },
         "AscentOffsetCurve: number out of range (at most 3.4e38 in size)"},
        {"cell that would wrap to 16",
         [](json& g) {
             // 4294967312 is 2^32 + 16, so cutting it to 32 bits would give 16, the height of the
             // shipped board, and the mistake would go unnoticed. The next case does the same with
             // 2^64 - 1, which would turn into -1.
             g["GridSize"] = {8, 4294967312LL};
         },
         "GridSize: [x, y] out of the integer range"},
        {"unsigned literal that would read -1",
         [](json& g) { g["DrawingAreaHeight"] = 18446744073709551615ULL; },
         "DrawingAreaHeight: out of the integer range"},
        {"board of gigabytes",
         [](json& g) {
             // Each side fits an int, but the board would have 10,000,000,000 cells. The limit is
             // therefore on the size of each side and not just on the integer range.
             g["GridSize"] = {100000, 100000};
         },
         "GridSize: must be at most 256 by 256"},
        {"lowest drawing area", [](json& g) { g["DrawingAreaHeight"] = INT32_MIN; },
         "DrawingAreaHeight: must be at least 1"},
        {"highest danger zone", [](json& g) { g["DangerZoneHeight"] = INT32_MAX; },
         "GridSize: height leaves -2147483636 rows above the danger zone; the figures need 4"},
        {"figure cell far away",
         [](json& g) {
             // The coordinate fits an int, but adding any positive offset to it would overflow.
             // Keeping cells within 256 of the origin leaves room for such sums.
             g["Figures"][4]["Points"][3] = {INT32_MAX, 0};
         },
         "Figures[4].Points: cell (2147483647, 0) lies more than 256 cells from (0, 0)"},
        {"tutorial anchor far away",
         [](json& g) {
             // The anchor is judged by itself, and the fault names the Offset field. In the
             // earlier case, where only a turned cell left the board, it names the whole figure.
             g["TutorialFigures"][0]["Offset"] = {INT32_MIN, 15};
         },
         "TutorialFigures[0].Offset: cell (-2147483648, 15) lies outside the board"},
        // Data that cannot be played.
        {"tutorial cells not four connected",
         [](json& g) {
             // Cells (3, 2) and (4, 3) touch only at a corner. That leaves two separate pairs, and
             // neither has the four cells a drawing needs.
             g["TutorialAllowedDrawPoints"] = {{3, 1}, {3, 2}, {4, 3}, {4, 4}};
         },
         "TutorialAllowedDrawPoints: holds no four connected cells, so no drawing can be made in "
         "the tutorial"},
        {"tutorial that cannot clear three rows",
         [](json& g) {
             // These cells do allow a drawing, a standing line in column 0. The gap the tutorial
             // figures leave is in column 3, though, so that line cannot complete their rows.
             g["TutorialAllowedDrawPoints"] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}};
         },
         "TutorialAllowedDrawPoints: no drawing in these cells clears three rows at once on the "
         "TutorialFigures, so the tutorial cannot end"},
        {"tutorial clearing two rows only",
         [](json& g) {
             // Figure 0 is the line lying in row 15, columns 4 to 7. Without it a drawing in
             // column 3 can still fill rows 13 and 14, but two rows are not enough to end the
             // tutorial.
             g["TutorialFigures"].erase(0);  // the top row no longer fills
         },
         "TutorialAllowedDrawPoints: no drawing in these cells clears three rows at once on the "
         "TutorialFigures, so the tutorial cannot end"},
    };
    // Each round starts from the shipped file again, so the cases do not depend on their order.
    for (const FaultCase& c : cases) {
        json game = ShippedGame();
        c.edit(game);
        auto faults = FaultsWith(game);
        bool found = false;
        for (auto& line : faults) {
            // The edit is in game.json, so no fault may be charged to the scene file, even for
            // rules that use values from both files.
            EXPECT_NE(FileName(line), "assets/scenes/scene.json") << c.name;
            // The first colon followed by a space ends the file name. The expected texts contain
            // ": " themselves, so a search from the end would cut too much, and a colon without a
            // space, as after a drive letter, is passed over.
            auto colon = line.find(": ");
            if (colon != std::string::npos && line.substr(colon + 2) == c.expected) found = true;
        }
        // With an empty list there is no first line to print, so the message uses a fixed text
        // instead of reading faults[0].
        EXPECT_TRUE(found) << c.name << ": got\n" << (faults.empty() ? "(no fault)" : faults[0]);
    }
}

/// The fault lines for the shipped data with game.json and the cancellation strip replaced.
std::vector<std::string> FaultsWithStrip(const json& game, double strip) {
    // The strip height is kept in scene.json and the drawing area in game.json. A rule that
    // compares them can only be tested by replacing both files in one overlay.
    json scene = ShippedJson("scenes/scene.json");
    scene["Drawing"]["DrawingCancellationZoneHeight"] = strip;
    return DataOverlay().Write("scenes/game.json", game).Write("scenes/scene.json", scene).Faults();
}

// The drawable rows are DrawingAreaHeight less the strip height rounded up. A strip of 3.5 takes
// four of five rows and leaves one, while 2.5 takes three and leaves two. Two rows are enough for
// each of the five figures in some orientation; one row takes only the line.
TEST(GameConfigurationTest, TheRowsAboveTheCancellationStripMustTakeEveryFigure) {
    struct Case {
        int drawingAreaHeight;
        double strip;
        const char* expected;  // the line after "FILE: ", or "" when the data is sound
    };
    // The %s is a plain marker that the lambda below replaces. This string never goes to a printf
    // function.
    const std::string where =
        "above the cancellation strip (rows below %s cancel a drawing, set in scenes/scene.json)";
    auto above = [&](const char* strip) {
        // Works on a copy, because replace changes the string in place and the template is needed
        // again for the other strip heights.
        std::string s = where;
        return s.replace(s.find("%s"), 2, strip);
    };
    // The strip appears in the message as a short number: 1, 3.5 or 1e+30, without trailing zeros.
    const std::string noRow1 = "DrawingAreaHeight: leaves no drawable row " + above("1");
    const std::string noRowHuge = "DrawingAreaHeight: leaves no drawable row " + above("1e+30");
    const std::string oneRow = "DrawingAreaHeight: leaves 1 row to draw in " + above("1") +
                               "; Square, T, S, L fit there in no orientation";
    const std::string oneRowHigh = "DrawingAreaHeight: leaves 1 row to draw in " + above("3.5") +
                                   "; Square, T, S, L fit there in no orientation";
    const std::string oneRowLow = "DrawingAreaHeight: leaves 1 row to draw in " + above("0") +
                                  "; Square, T, S, L fit there in no orientation";
    // The table keeps bare pointers from c_str, so the strings above must stay alive and unchanged
    // for as long as the cases are used. Building them inside the table as temporaries would leave
    // the pointers dangling.
    const Case cases[] = {
        {1, 1, noRow1.c_str()},        // the strip covers the whole drawing area
        {2, 1, oneRow.c_str()},        // one row: only the line fits, lying down
        {3, 1, ""},                    // two rows: the L fits turned a quarter
        {5, 3.5, oneRowHigh.c_str()},  // a fractional strip cancels its whole last row
        {5, 2.5, ""},
        {1, 0, oneRowLow.c_str()},     // no strip: row 0 takes drawings
        {5, 1e30, noRowHuge.c_str()},  // no overflow converting the strip to a row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.drawingAreaHeight) + " rows, strip " +
                     std::to_string(c.strip));
        json game = ShippedGame();
        // The shipped tutorial cells would not fit the smaller drawing areas. With the tutorial
        // off they should add no faults, so that the rule under test accounts for the single line
        // expected.
        game["TutorialMode"] = "Never";
        game["DrawingAreaHeight"] = c.drawingAreaHeight;
        const std::vector<std::string> faults = FaultsWithStrip(game, c.strip);
        if (*c.expected == '\0') {
            // The streamed text is evaluated only when the check fails, so faults[0] is not read
            // from an empty list.
            EXPECT_TRUE(faults.empty()) << faults[0];
        } else {
            ASSERT_EQ(faults.size(), 1u) << faults[1];
            EXPECT_EQ(faults[0].substr(faults[0].find(": ") + 2), c.expected);
        }
    }
    // A strip below zero is refused in the scene file.
    const std::vector<std::string> negative = FaultsWithStrip(ShippedGame(), -1);
    // An assertion that ends the test, because the next check reads the first element.
    ASSERT_EQ(negative.size(), 1u);
    EXPECT_NE(negative[0].find("scenes/scene.json: Drawing.DrawingCancellationZoneHeight: must not "
                               "be negative"),
              std::string::npos)
        << negative[0];
}

// Each row changes one field of the shipped scene. Rows with an empty expected text mark values
// that must stay legal, among them both ends of the LongestStep range, 0 and 0.1.
TEST(GameConfigurationTest, TheSceneFilesWordsAndFeedbackAreChecked) {
    struct Case {
        const char* section;
        const char* field;
        // A json value, so that one table can hold texts, whole numbers and fractions.
        json value;
        const char* expected;  // the line after "scenes/scene.json: ", or "" when sound
    };
    const Case cases[] = {
        {"Popup", "TutorialText", "",
         "Popup.TutorialText: must not be empty (the popup that "
         "ends the tutorial shows it)"},
        {"Popup", "OutOfTurnsText", "",
         "Popup.OutOfTurnsText: must not be empty (the popup says it when a mission runs out of "
         "turns)"},
        {"Popup", "OutOfTurnsText", "<b>NO TURNS LEFT</b>", ""},
        {"Feedback", "StripText", "",
         "Feedback.StripText: must not be empty (the strip says "
         "what it does)"},
        {"Feedback", "StripBand", "board", ""},
        {"Feedback", "StripBand", "nowhere",
         "Feedback.StripBand: must name the Sprite of one of the Backgrounds"},
        {"Feedback", "FlashDuration", 0,
         "Feedback.FlashDuration: must be greater than 0 and at "
         "most 2 seconds"},
        {"Camera", "FarClip", 0.5, "Camera.FarClip: must be greater than NearClip"},
        {"FracturedCube", "PieceCollisions", "None", ""},
        {"FracturedCube", "PieceCollisions", "Some",
         "FracturedCube.PieceCollisions: must be \"All\", \"OtherCubes\" or \"None\""},
        {"FracturedCube", "LongestStep", 0, ""},
        {"FracturedCube", "LongestStep", 0.1, ""},
        {"FracturedCube", "LongestStep", -0.01,
         "FracturedCube.LongestStep: must be between 0 and 0.1 seconds"},
        {"FracturedCube", "LongestStep", 0.5,
         "FracturedCube.LongestStep: must be between 0 and 0.1 seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "." + c.field);
        json scene = ShippedJson("scenes/scene.json");
        scene[c.section][c.field] = c.value;
        const std::vector<std::string> faults =
            DataOverlay().Write("scenes/scene.json", scene).Faults();
        if (*c.expected == '\0') {
            EXPECT_TRUE(faults.empty()) << faults[0];
        } else {
            ASSERT_EQ(faults.size(), 1u) << faults[1];
            // The 12 is the length of "scene.json: ", so the comparison starts right after the
            // file name.
            EXPECT_EQ(faults[0].substr(faults[0].find("scene.json: ") + 12), c.expected);
        }
    }
}

// Saved games and links carry the data hash: words and debris collisions that change no game,
// added after it was given out, leave it as it was; the scene file is still hashed.
TEST(GameConfigurationTest, ValuesThatChangeNoGameLeaveTheDataHashAsItWas) {
    // The reference that each edited scene is compared with. It comes from the untouched files in
    // the same run, so no hash value has to be written into the test.
    const SceneData shipped = LoadSceneData(DataSource::Shipped());
    // Fixes the shipped words, so that the case with other words is known to be a real change and
    // not the same text again.
    EXPECT_EQ(shipped.PopupOutOfTurnsText, "<b>OUT OF TURNS</b>");
    struct Case {
        const char* what;
        std::function<void(json&)> edit;
        // True for edits the hash must ignore, false for edits it must notice. Without the false
        // cases, a hash that left out the scene file altogether would pass.
        bool sameHash;
    };
    // The cases that erase a field also show that it is optional: LoadSceneData has to accept the
    // scene without it before there is a hash to compare.
    const Case cases[] = {
        {"no out-of-turns words (the file before them)",
         [](json& scene) { scene["Popup"].erase("OutOfTurnsText"); }, true},
        {"other out-of-turns words",
         [](json& scene) { scene["Popup"]["OutOfTurnsText"] = "<b>NO TURNS LEFT</b>"; }, true},
        {"no debris collisions value (the file before it)",
         [](json& scene) { scene["FracturedCube"].erase("PieceCollisions"); }, true},
        {"another debris collisions value",
         [](json& scene) { scene["FracturedCube"]["PieceCollisions"] = "All"; }, true},
        {"no debris step value (the file before it)",
         [](json& scene) { scene["FracturedCube"].erase("LongestStep"); }, true},
        {"another debris step value",
         [](json& scene) { scene["FracturedCube"]["LongestStep"] = 0.02; }, true},
        {"other debris pieces",
         [](json& scene) { scene["FracturedCube"]["Pieces"][0]["Size"][0] = 0.4; }, false},
        {"another cancellation strip",
         [](json& scene) { scene["Drawing"]["DrawingCancellationTolerance"] = 0.25; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json scene = ShippedJson("scenes/scene.json");
        c.edit(scene);
        const SceneData edited =
            LoadSceneData(DataOverlay().Write("scenes/scene.json", scene).Source());
        // Compares two truth values, so the check fails both when the hash changes and should not,
        // and when it stays and should change.
        EXPECT_EQ(edited.RulesHash == shipped.RulesHash, c.sameHash) << edited.RulesHash;
    }
}

// The edits are made in the file's text. A json object holds one value for each key, so a key
// given twice could not be written through it.
TEST(GameConfigurationTest, KeysGivenTwiceAndColourChannelsOutOfRangeAreRefusedShowingNoControl) {
    const std::string shipped = ReadText(std::string(UPSHOT_ASSETS_DIR) + "/scenes/materials.json");
    const std::string badColour =
        "Materials.Line.Color: must be [r, g, b] or [r, g, b, a] with channels from 0 to 1, or "
        "\"#rrggbb\"";
    struct Case {
        const char* from;      // in the shipped scenes/materials.json
        // An owned string, since the case with the long symbol builds its text at run time.
        std::string to;        // what replaces it
        std::string expected;  // the line after "materials.json: ", or "" when sound
    };
    // The doubled backslashes put JSON escapes into the file, which its parser turns into real
    // control characters. The shown symbol is cut after 40 characters: ten for the sequence from
    // escape to bell, then 30 of the 200 letters.
    const Case cases[] = {
        {"\"#3fc1ff\"", "[0, 1, 0.5]", ""},
        {"\"#3fc1ff\"", "[0, 1, 0.5, 1]", ""},
        {"\"Materials\": {", "\"Materials\": {}, \"Materials\": {",
         "Materials: given twice in its object (the first value would be lost)"},
        {"\"Color\": \"#3fc1ff\",", "\"Color\": \"#3fc1ff\", \"Color\": \"#ffffff\",",
         "Materials.Line.Color: given twice in its object (the first value would be lost)"},
        {"\"#3fc1ff\"", "[0, 2, 0]", badColour},
        {"\"#3fc1ff\"", "[0, 1, 0, -0.5]", badColour},
        // A symbol with a terminal's escape sequence is shown, not obeyed, and cut.
        {"\"circle\"", "\"\\u001b]0;title\\u0007" + std::string(200, 'x') + "\"",
         "Materials.Line.Symbol: unknown symbol \"\\x1b]0;title\\x07" + std::string(30, 'x') +
             "...\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = shipped;
        // If the shipped file no longer contains the text, the test stops here. Otherwise replace
        // would be called with npos and throw.
        ASSERT_NE(text.find(c.from), std::string::npos);
        // Only the first occurrence is replaced.
        text.replace(text.find(c.from), std::string(c.from).size(), c.to);
        const std::vector<std::string> faults =
            DataOverlay().WriteText("scenes/materials.json", text).Faults();
        if (c.expected.empty()) {
            EXPECT_TRUE(faults.empty()) << faults[0];
            continue;
        }
        ASSERT_FALSE(faults.empty());
        // What the command line prints: control characters escaped.
        const std::string line = Printable(faults[0]);
        // The 16 is the length of "materials.json: ". Calling rfind with position 0 looks only at
        // the start, so this is a test for a prefix and any text after it is allowed.
        EXPECT_EQ(line.substr(line.find("materials.json: ") + 16).rfind(c.expected, 0), 0u) << line;
    }
}

TEST(GameConfigurationTest, MalformedJsonIsOneLineAndLoadingThrows) {
    // The overlay needs a name here: source points into its folder and is read twice below, so the
    // overlay must outlive both calls.
    DataOverlay overlay;
    // The text stops after a comma with the object still open.
    overlay.WriteText("scenes/game.json", "{ \"GridSize\": [8, 16], ");
    const DataSource source = overlay.Source();
    auto faults = CheckSceneData(source);
    ASSERT_EQ(faults.size(), 1u);
    // Only the beginning is compared, which keeps the parser's own wording out of the test.
    EXPECT_EQ(faults[0].rfind(source.overlayDir + "/scenes/game.json: malformed JSON", 0), 0u)
        << faults[0];
    // The same source goes through both entrances: CheckSceneData returns the fault as a line, and
    // LoadSceneData throws.
    EXPECT_THROW(LoadSceneData(source), DataError);
}

TEST(GameConfigurationTest, OverridesReplaceOneFieldEach) {
    DataSource source = DataSource::Shipped();
    // Values arrive as text and are read by the type of their field, so "6,12" becomes a pair. The
    // smaller board passes the checks with 12 - 5 - 2 = 5 rows above the danger zone. The shipped
    // tutorial figures reach column 7 and row 15 and would not fit it, which is why the mode is
    // set to Never as well.
    source.settingsOverrides = {
        {"TutorialMode", "Never"}, {"GridSize", "6,12"}, {"SpawnHeight", "2.5"}};
    SceneData data = LoadSceneData(source);
    EXPECT_EQ(data.Configuration->TutorialMode, TutorialMode::Never);
    EXPECT_EQ(data.Configuration->GridSize, Int2(6, 12));
    EXPECT_FLOAT_EQ(data.Configuration->SpawnHeight, 2.5f);
    // Assigning replaces the whole list, so the three earlier overrides are gone and the unknown
    // name is the only possible fault.
    source.settingsOverrides = {{"NoSuchField", "1"}};
    auto faults = CheckSceneData(source);
    ASSERT_EQ(faults.size(), 1u);
    // An override has no file, so the line starts with the option's name where a file name would
    // stand.
    EXPECT_EQ(faults[0], "--set: NoSuchField: not a field of the game's settings record");
}

// --- the shipped data is a real game's ------------------------------------------------------

class ShippedDataTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so each one gets freshly loaded data. If loading
    // throws, the test fails before its body runs.
    void SetUp() override { data = LoadSceneData(DataSource::Shipped()); }
    SceneData data;
};

TEST_F(ShippedDataTest, LoadsWithoutFaults) {
    EXPECT_TRUE(CheckSceneData(DataSource::Shipped()).empty());
    const GameConfiguration& c = *data.Configuration;
    EXPECT_GT(c.GridSize.y, c.GridSize.x);  // portrait
    // Four drawable rows between the cancellation strip and the lose row.
    EXPECT_EQ(c.DrawingAreaHeight - int(data.DrawingCancellationZoneHeight), 4);
    EXPECT_EQ(c.Figures.size(), 5u);
    // Compares each pair once, ten pairs for five figures, so that no two shapes share a colour on
    // the board.
    for (size_t i = 0; i < c.Figures.size(); ++i)
        for (size_t j = i + 1; j < c.Figures.size(); ++j)
            EXPECT_FALSE(c.Figures[i].Material->Color == c.Figures[j].Material->Color)
                << i << " " << j;
}

TEST_F(ShippedDataTest, RecognisesAllNineteenFourCellDrawingsAsTheirShape) {
    // The matrices are shared and must exist before Matrices() is dereferenced in the loop.
    Transformations::CreateMatrices();
    const auto drawings = AllFourCellDrawings();
    ASSERT_EQ(drawings.size(), 19u);
    // Rotations and mirrorings: 2 lines, 1 square, 4 T, 4 S (two of each hand), 8 L.
    std::map<std::string, int> byName;
    for (const auto& d : drawings) {
        const int f = RecognizeFigure(data.Configuration->Figures, *Transformations::Matrices(), d);
        // A negative result means that no figure matched. The test has to stop there, because the
        // index is cast to an unsigned type in the next line.
        ASSERT_GE(f, 0);
        byName[data.Configuration->Figures[size_t(f)].Name]++;
    }
    // Comparing whole maps also catches a drawing that was counted under an unexpected name.
    EXPECT_EQ(byName, (std::map<std::string, int>{
                          {"L", 8}, {"Line", 2}, {"S", 4}, {"Square", 1}, {"T", 4}}));
}

TEST_F(ShippedDataTest, CurvesStartAndEndWhereTheAnimationsExpect) {
    const GameConfiguration& c = *data.Configuration;
    // These curves run from 0 to 1, so an animation begins exactly at its start position and ends
    // exactly at its target.
    for (const Curve* offset : {&c.DesentOffsetCurve, &c.AscentOffsetCurve, &c.SpawnOffsetCurve}) {
        EXPECT_FLOAT_EQ(offset->Evaluate(0), 0);
        EXPECT_FLOAT_EQ(offset->Evaluate(1), 1);
    }
    // These two return to 0, so the effect leaves nothing shifted or squeezed when it is over.
    for (const Curve* bounce : {&c.CollisionCurve, &c.CompressionCurve}) {
        EXPECT_FLOAT_EQ(bounce->Evaluate(0), 0);
        EXPECT_FLOAT_EQ(bounce->Evaluate(1), 0);
    }
    EXPECT_FLOAT_EQ(data.Cube.FadeInCurve.Evaluate(1), 1);
    EXPECT_FLOAT_EQ(data.Cube.FadeOutCurve.Evaluate(0), 0);
    EXPECT_FLOAT_EQ(data.Cube.FadeOutCurve.Evaluate(1), 1);
}

TEST_F(ShippedDataTest, PopupClipsAreThereOnce) {
    // Using at makes a missing controller throw and fail the test, where operator[] would quietly
    // add an empty entry.
    auto popup = data.Animators.at(data.PopupController);
    for (const char* clip : {"WinPopup", "FailPopup", "TutorialPopup"}) {
        int n = 0;
        // Adds 1 for each clip of that name, so a missing clip (0) and a doubled one (2) both
        // fail.
        for (auto& c : popup->Clips) n += c.Name == clip;
        EXPECT_EQ(n, 1) << clip;
    }
}

}  // namespace
}  // namespace upshot::test
