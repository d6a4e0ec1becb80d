// Every count, size and duration of the designer data has a bound the game can play within:
// a value past it is one fault of the data check, and the load refuses it too.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "app/SceneData.h"
#include "support/DataOverlay.h"

namespace upshot::test {
namespace {

using nlohmann::json;

/// `n` copies of `element`.
json Repeated(const json& element, size_t n) {
    // The parentheses matter: in braces, the count and the element would become two entries of a
    // list instead of a size and a fill value. The result owns its copies, so a caller may pass an
    // element of the very array it is about to overwrite.
    return json(std::vector<json>(n, element));
}

// Each case edits one shipped data file, lays the result over the shipped data and runs the check
// on it. A case with a fault must have that exact fault among the check's lines and must also make
// the load throw, which keeps the two in agreement. A case without one must leave the check with
// nothing to report.
TEST(DataBoundsTest, AValuePastItsBoundIsOneFaultOfTheCheckAndOfTheLoad) {
    struct Case {
        // Serves three purposes: the shipped file to read, the file the overlay replaces, and the
        // text looked for in a fault line.
        const char* file;
        std::function<void(json&)> edit;
        const char* fault;  // the line after "FILE: "; "" for data within the bounds
    };
    const Case cases[] = {
        // Within the bounds, at them.
        {"scenes/scene.json",
         [](json& d) {
             // 500 is still accepted here, while 501 further down is refused, so the pair pins the
             // limit as inclusive.
             d["WinParticles"]["Burst"] = 500;
             d["WinParticles"]["Rate"] = 500;
             d["WinParticles"]["Lifetime"] = 5;
             d["WinParticles"]["Duration"] = 5;
             // Copies of one shipped piece keep every element well formed, so that only the count
             // is under test.
             d["FracturedCube"]["Pieces"] = Repeated(d["FracturedCube"]["Pieces"][0], 32);
         },
         ""},
        {"scenes/game.json", [](json& d) { d["DescentDuration"] = 10; }, ""},
        {"scenes/rules.json", [](json& d) { d["Missions"]["TurnLimit"] = 1; }, ""},
        {"scenes/rules.json", [](json& d) { d["Missions"]["TurnLimit"] = 1000; }, ""},
        {"scenes/rules.json", [](json& d) { d.erase("Missions"); }, ""},
        {"scenes/rules.json", [](json& d) { d["Missions"]["TurnLimit"] = 0; },
         "Missions.TurnLimit: must be from 1 to 1000 turns"},
        {"scenes/rules.json", [](json& d) { d["Missions"]["TurnLimit"] = -14; },
         "Missions.TurnLimit: must be from 1 to 1000 turns"},
        {"scenes/rules.json", [](json& d) { d["Missions"]["TurnLimit"] = 1001; },
         "Missions.TurnLimit: must be from 1 to 1000 turns"},
        {"scenes/rules.json", [](json& d) { d["Missions"]["TurnLimit"] = 3e9; },
         "Missions.TurnLimit: out of the integer range"},
        {"scenes/rules.json", [](json& d) { d["Missions"]["TurnLimit"] = 2.5; },
         "Missions.TurnLimit: must be an integer"},
        {"scenes/scene.json", [](json& d) { d["WinParticles"]["Burst"] = 2e9; },
         "WinParticles.Burst: must be between 0 and 500"},
        {"scenes/scene.json", [](json& d) { d["WinParticles"]["Burst"] = 501; },
         "WinParticles.Burst: must be between 0 and 500"},
        {"scenes/scene.json", [](json& d) { d["WinParticles"]["Rate"] = 1e38; },
         "WinParticles.Rate: must be between 0 and 500"},
        {"scenes/scene.json", [](json& d) { d["WinParticles"]["Rate"] = 1e7; },
         "WinParticles.Rate: must be between 0 and 500"},
        {"scenes/scene.json", [](json& d) { d["WinParticles"]["Lifetime"] = 60; },
         "WinParticles.Lifetime: must be between 0.01 and 5"},
        {"scenes/scene.json", [](json& d) { d["WinParticles"]["Duration"] = -1; },
         "WinParticles.Duration: must be between 0 and 5"},
        {"scenes/scene.json",
         [](json& d) {
             // The list becomes a two-element array. Its minimum is positive and below its
             // maximum, so the limit of 10 is the only part of the rule it breaks.
             d["WinParticles"]["Size"] = {0.1, 1e30};
         },
         "WinParticles.Size: must be [min, max] with 0 < min <= max <= 10"},
        {"scenes/scene.json",
         [](json& d) { d["WinParticles"]["Colors"] = Repeated("#ffffff", 65); },
         "WinParticles.Colors: holds 65 elements; at most 64"},
        {"scenes/scene.json",
         [](json& d) {
             d["FracturedCube"]["Pieces"] = Repeated(d["FracturedCube"]["Pieces"][0], 12500);
         },
         "FracturedCube.Pieces: a cube breaks into at most 32 pieces"},
        {"scenes/game.json", [](json& d) { d["DescentDuration"] = 1e38; },
         "DescentDuration: must be at most 10 seconds"},
        {"scenes/game.json", [](json& d) { d["CollisionDuration"] = 1e38; },
         "CollisionDuration: must be at most 10 seconds"},
        {"scenes/game.json", [](json& d) { d["CubeDespawnDuration"] = 11; },
         "CubeDespawnDuration: must be at most 10 seconds"},
        {"scenes/game.json", [](json& d) { d["Figures"] = Repeated(d["Figures"][0], 33); },
         "Figures: holds 33 figures; at most 32"},
        {"audio/sounds.json", [](json& d) { d["Music"]["Chords"][0] = Repeated(60, 21800); },
         "Music.Chords[0]: holds 21800 elements; at most 8"},
        {"audio/sounds.json",
         [](json& d) {
             // The reference keeps naming the same node after the assignment, which swaps the
             // content of that node in place.
             json& tones = d["Sounds"]["CellAdded"]["Tones"];
             tones = Repeated(tones[0], 2000);
         },
         "Sounds.CellAdded.Tones: holds 2000 elements; at most 16"},
        {"audio/sounds.json", [](json& d) { d["Music"]["ArpeggioPattern"] = Repeated(0, 65); },
         "Music.ArpeggioPattern: holds 65 elements; at most 64"},
        {"scenes/panels.json", [](json& d) { d["Hud"] = Repeated(d["Hud"][0], 25000); },
         "Hud: holds 25000 elements; at most 64"},
        {"scenes/panels.json",
         [](json& d) { d["TutorialSteps"] = Repeated(d["TutorialSteps"][0], 65); },
         "TutorialSteps: holds 65 elements; at most 64"},
        {"scenes/panels.json",
         [](json& d) {
             d["TurnPromptBox"] = {800, 200};
             // This and the next three values sit exactly on an end of their ranges: 8 and 1 are
             // the lowest font size and veil reach, 20 and 1 the highest dim reach and cell size.
             d["TurnPromptFontSize"] = 8;
             d["TurnPromptVeilReach"] = 1;
             d["PanelDimReach"] = 20;
             d["TutorialCellSize"] = 1;
         },
         ""},
        {"scenes/panels.json",
         [](json& d) {
             // One zero side is enough for a refusal, even though the other is positive.
             d["TurnPromptBox"] = {800, 0};
         },
         "TurnPromptBox: must be positive"},
        {"scenes/panels.json", [](json& d) { d["TurnPromptFontSize"] = 4; },
         "TurnPromptFontSize: must be between 8 and 400"},
        {"scenes/panels.json", [](json& d) { d["TurnPromptVeilReach"] = 0.5; },
         "TurnPromptVeilReach: must be between 1 and 20"},
        {"scenes/panels.json", [](json& d) { d["PanelDimReach"] = 0.9; },
         "PanelDimReach: must be between 1 and 20"},
        {"scenes/panels.json", [](json& d) { d["PanelDimReach"] = "wide"; },
         "PanelDimReach: must be a number"},
        {"scenes/panels.json", [](json& d) { d["TutorialCellSize"] = 1.5; },
         "TutorialCellSize: must be between 0.1 and 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.fault);
        // Read anew for each case, so no edit carries over into the next one.
        json data = ShippedJson(c.file);
        c.edit(data);
        DataOverlay overlay;
        overlay.Write(c.file, data);
        const DataSource source = overlay.Source();
        const std::vector<std::string> faults = CheckSceneData(source);
        // Looks at the first character, because comparing the pointer with a literal would compare
        // addresses, not text.
        if (*c.fault == '\0') {
            // The streamed message is evaluated only when the expectation fails, that is, when
            // there is a first fault to print.
            EXPECT_TRUE(faults.empty()) << faults[0];
            continue;
        }
        bool found = false;
        // One matching line is enough, whatever its place in the list. The comparison starts after
        // the path and the two characters of the separator: for the 17 characters of
        // "scenes/rules.json", that is 19 past the start of the path. All the remaining text must
        // match, so rewording a fault message means changing its case here.
        for (const std::string& line : faults)
            found =
                found || line.substr(line.find(c.file) + std::string(c.file).size() + 2) == c.fault;
        // On failure this tells a value that passed the check from one refused with other words.
        EXPECT_TRUE(found) << (faults.empty() ? "accepted" : faults[0]);
        // Uses the same source as the check, and an exception of an unrelated type does not count.
        EXPECT_THROW(LoadSceneData(source), DataError);
    }
}

}  // namespace
}  // namespace upshot::test
