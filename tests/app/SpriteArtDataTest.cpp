// The sprites' looks as designer data: a name no look has is refused at load, naming the file and
// the key; every field of a look keeps to its bound.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "app/SceneData.h"
#include "app/SpriteArtData.h"
#include "platform/DataReader.h"
#include "support/DataOverlay.h"

namespace upshot::test {
namespace {

using nlohmann::json;

json Shipped(const std::string& file) {
    return ShippedJson("scenes/" + file);
}

/// The fault lines of the shipped data with `file` replaced by `content`.
std::vector<std::string> FaultsWith(const std::string& file, const json& content) {
    // Each call starts a new overlay, so one replaced file does not carry over into the next
    // check. The temporary lives until the end of the statement, long enough for Faults() to hand
    // back its list.
    return DataOverlay().Write("scenes/" + file, content).Faults();
}

/// The part of a fault line after "FILE: ".
std::string AfterFile(const std::string& line, const std::string& file) {
    // Drops the file name and whatever path stands before it, so the tests compare only the key
    // and the message. A message that merely ends in a file name does not match, as the colon and
    // space are part of the search. With no match the whole line comes back, and the failed
    // comparison then shows it.
    const size_t at = line.find(file + ": ");
    return at == std::string::npos ? line : line.substr(at + file.size() + 2);
}

// Each case makes one edit to a shipped file and expects exactly one fault, or none where expected
// is empty. The `hand` case is the accepted one: it shows that a name which does have a look
// passes the same check.
TEST(SpriteArtDataTest, ASpriteNameWithNoLookIsRefusedNamingTheFileAndTheKey) {
    struct Case {
        const char* file;
        json::json_pointer field;
        json value;  // null: the field is removed
        const char* expected;
    };
    const Case cases[] = {
        {"scene.json", json::json_pointer("/Warning/Sprite"), "warnin",
         "Warning.Sprite: no sprite named \"warnin\" in scenes/sprites.json"},
        {"scene.json", json::json_pointer("/Warning/Pulse/Sprite"), "glow",
         "Warning.Pulse.Sprite: no sprite named \"glow\" in scenes/sprites.json"},
        {"scene.json", json::json_pointer("/Backgrounds/0/Sprite"), "bord",
         "Backgrounds[0].Sprite: no sprite named \"bord\" in scenes/sprites.json"},
        {"scene.json", json::json_pointer("/Feedback/FlashSprite"), "flash",
         "Feedback.FlashSprite: no sprite named \"flash\" in scenes/sprites.json"},
        {"scene.json", json::json_pointer("/RecordingHand/Sprite"), "pointer",
         "RecordingHand.Sprite: no sprite named \"pointer\" in scenes/sprites.json"},
        {"scene.json", json::json_pointer("/TutorialHand/Sprite"), "hand", ""},
        // The names the game's own code draws must be there too.
        {"sprites.json", json::json_pointer("/Sprites/button"), nullptr,
         "Sprites.button: missing: the panels' buttons and switches draw it"},
        {"sprites.json", json::json_pointer("/Sprites/tutorial-cell"), nullptr,
         "Sprites.tutorial-cell: missing: the tutorial's lit cells draw it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.field.to_string());
        // Read afresh for each case, so an earlier edit is gone.
        json data = Shipped(c.file);
        // A JSON pointer has no erase of its own, so the key is removed through its parent object.
        // In the other branch at() throws if the field is absent, so a case whose path no longer
        // exists in the shipped file fails instead of quietly adding a new field.
        if (c.value.is_null())
            data.at(c.field.parent_pointer()).erase(c.field.back());
        else
            data.at(c.field) = c.value;
        const std::vector<std::string> faults = FaultsWith(c.file, data);
        if (*c.expected == '\0') {
            // The streamed message is evaluated only when the check fails, so faults[0] is not
            // touched while the list is empty.
            EXPECT_TRUE(faults.empty()) << faults[0];
            continue;
        }
        // On a wrong count the list is either empty or has at least two entries, so faults[1]
        // exists whenever it is printed. It names the unexpected second fault.
        ASSERT_EQ(faults.size(), 1u) << (faults.empty() ? "none" : faults[1]);
        EXPECT_EQ(AfterFile(faults[0], c.file), c.expected);
    }
    // And the load refuses it whole.
    json scene = Shipped("scene.json");
    scene["Warning"]["Sprite"] = "warnin";
    // Faults() returns the problems as a list, while loading the same data throws on them. This
    // covers the second path with the first case's edit.
    EXPECT_THROW(LoadSceneData(DataOverlay().Write("scenes/scene.json", scene).Source()),
                 DataError);
}

// Each look replaces the sprite's shipped one entirely and breaks a single rule, since exactly one
// fault is expected. The first case is valid and expects none. Bounds can be strict: a Rim with
// From and To both 0.06 is refused because To must be greater.
TEST(SpriteArtDataTest, EveryFieldOfALookKeepsToItsBound) {
    struct Case {
        const char* sprite;
        json look;  // replaces the sprite's look
        const char* expected;
    };
    const json parts = json::parse(R"([{"Kind": "Circle", "Centre": [0.5, 0.5], "Radius": 0.3}])");
    // In these braces a list made up only of pairs that start with a string becomes a JSON object,
    // and any other list becomes an array. That is why a single part inside Parts needs one more
    // pair of braces than a nested object such as Rim.
    const Case cases[] = {
        {"disc",
         {{"Shape", "Box"},
          {"Radius", 0.5},
          {"Icon", {{"At", "Quad"}, {"Parts", parts}, {"Outline", {{"Inner", 0.02}}}}}},
         ""},
        {"board",
         {{"Shape", "Circle"}},
         "Sprites.board.Shape: unknown shape \"Circle\" (None, Flat, Box, Band or Radial)"},
        {"board",
         {{"Shape", "Text"}},
         "Sprites.board.Shape: unknown shape \"Text\" (None, Flat, Box, Band or Radial)"},
        {"board",
         {{"Shape", "Box"}, {"Radius", -1}},
         "Sprites.board.Radius: must be between 0 and 1000"},
        {"board",
         {{"Shape", "Box"}, {"Shade", {0.9, 5}}},
         "Sprites.board.Shade: both numbers must be between 0 and 4"},
        {"board",
         {{"Shape", "Box"}, {"Rim", {{"From", 0.06}, {"To", 0.06}, {"Mix", 1}}}},
         "Sprites.board.Rim.To: must be greater than From"},
        {"board",
         {{"Shape", "Box"}, {"Rim", {{"From", 0}, {"To", 4}, {"Mix", 2}}}},
         "Sprites.board.Rim.Mix: must be between 0 and 1"},
        {"board",
         {{"Shape", "Box"}, {"Grid", {{"PerUnit", 0}, {"Width", 0.01}, {"Mix", 1}}}},
         "Sprites.board.Grid.PerUnit: must be greater than 0"},
        {"column",
         {{"Shape", "Band"}, {"Grid", {{"PerUnit", 1}}}},
         "Sprites.column.Grid: only a Box has it"},
        {"column",
         {{"Shape", "Band"}, {"Dash", {{"PerUnit", 500}, {"Floor", 0.5}}}},
         "Sprites.column.Dash.PerUnit: must be between 0 and 100"},
        {"overlay",
         {{"Shape", "None"}},
         "Sprites.overlay.Shape: None draws nothing without an Icon"},
        {"hand",
         {{"Shape", "None"},
          {"QuadMin", {0, 0}},
          {"QuadMax", {1, -1}},
          {"Icon", {{"At", "Quad"}, {"Parts", parts}}}},
         "Sprites.hand.QuadMax: must be greater than QuadMin in both directions"},
        {"hand",
         {{"Shape", "None"}, {"Icon", {{"At", "Middle"}, {"Parts", parts}}}},
         "Sprites.hand.Icon.At: unknown placement \"Middle\" (Quad or Ends)"},
        {"hand",
         {{"Shape", "None"}, {"Icon", {{"At", "Quad"}, {"Parts", json::array()}}}},
         "Sprites.hand.Icon.Parts: must list at least one part"},
        {"hand",
         {{"Shape", "None"},
          {"Icon", {{"At", "Quad"}, {"Parts", {{{"Kind", "Star"}, {"Radius", 0.1}}}}}}},
         "Sprites.hand.Icon.Parts[0].Kind: unknown part \"Star\" (Segment, Box, Circle or "
         "Triangle)"},
        {"hand",
         {{"Shape", "None"},
          {"Icon",
           {{"At", "Quad"},
            {"Parts", {{{"Kind", "Circle"}, {"Centre", {50, 0}}, {"Radius", 0.1}}}}}}},
         "Sprites.hand.Icon.Parts[0].Centre: both numbers must be between -10 and 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sprite) + " " + c.look.dump());
        json sprites = Shipped("sprites.json");
        // The name stays in the table and only its look changes, so references to the sprite from
        // the scene still resolve and add no fault of their own.
        sprites["Sprites"][c.sprite] = c.look;
        const std::vector<std::string> faults = FaultsWith("sprites.json", sprites);
        if (*c.expected == '\0') {
            EXPECT_TRUE(faults.empty()) << faults[0];
            continue;
        }
        ASSERT_EQ(faults.size(), 1u) << (faults.empty() ? "none" : faults[1]);
        EXPECT_EQ(AfterFile(faults[0], "sprites.json"), c.expected);
    }
}

TEST(SpriteArtDataTest, TheTableHoldsAtMostItsSpritesAndParts) {
    const json part = json::parse(R"({"Kind": "Circle", "Centre": [0.5, 0.5], "Radius": 0.3})");
    // The built-in looks take their slots from the same table, so the data file may fill only the
    // remainder.
    const int free = SpriteArtTable::kMaxArts - SpriteArtTable::kBuiltIns;
    json sprites = Shipped("sprites.json");
    int shipped = 0;
    // Keys that start with `//` are notes in the JSON and do not count as sprites. The comparison
    // adds 1 for each real sprite and 0 for a note.
    for (auto it = sprites["Sprites"].begin(); it != sprites["Sprites"].end(); ++it)
        shipped += it.key().rfind("//", 0) != 0;  // its comments aside
    // The loop includes `free` itself, so the file ends up exactly one sprite over the limit. With
    // 7 shipped and room for 10, for example, it adds extra7 to extra10, which makes 11.
    for (int i = shipped; i <= free; ++i)
        sprites["Sprites"]["extra" + std::to_string(i)] = {{"Shape", "Flat"}};
    std::vector<std::string> faults = FaultsWith("sprites.json", sprites);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(AfterFile(faults[0], "sprites.json"), "Sprites: holds " + std::to_string(free + 1) +
                                                        " elements; at most " +
                                                        std::to_string(free));

    // Icon parts count over all the sprites together: the shader's table has room for so many.
    sprites = Shipped("sprites.json");
    json many = json::array();
    // The new sprite alone stays five parts under the limit, so only the sum with the other
    // sprites' parts can go over it. The test therefore relies on the shipped sprites having more
    // than five parts between them.
    for (int i = 0; i < SpriteArtTable::kMaxParts - 5; ++i) many.push_back(part);
    sprites["Sprites"]["dots"] = {{"Shape", "None"}, {"Icon", {{"At", "Quad"}, {"Parts", many}}}};
    faults = FaultsWith("sprites.json", sprites);
    ASSERT_EQ(faults.size(), 1u);
    // Looks for the message anywhere in the line, so the key under which the fault is reported is
    // left open. The 64 is written out here and has to follow kMaxParts if that changes.
    EXPECT_NE(faults[0].find("more than 64 icon and halo parts in all the sprites"),
              std::string::npos)
        << faults[0];
}

}  // namespace
}  // namespace upshot::test
