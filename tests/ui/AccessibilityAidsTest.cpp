// The player's two aids in the game scene: the colour-blind symbols on every figure's cubes
// (none on drawing cubes and debris) and the steady warning of reduced motion, both taking
// effect at once when the switch changes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "app/SceneData.h"
#include "framework/settings/PlayerSettings.h"
#include "platform/Camera.h"
#include "platform/render/SceneCollector.h"
#include "support/GameFixture.h"
#include "support/TempDir.h"

namespace upshot::test {
namespace {

// Each test runs on a fresh instance of this fixture, so it starts with a newly built game that
// has already settled. The tests flip a switch through the PlayerSettings singleton and then read
// the result from where the player would see it: the collected draw list, the camera or the
// warning's animator.
class AccessibilityAidsTest : public ::testing::Test {
protected:
    AccessibilityAidsTest() { EXPECT_TRUE(game.Settle()); }

    /// The symbol of each box in the draw list, by the colour it is drawn in.
    std::map<std::string, std::set<int>> SymbolsByMaterial() {
        render::SceneCollector collector(nullptr, nullptr);
        render::DrawList list;
        collector.Collect(game.engine(), {540, 960}, list);
        std::map<std::string, std::set<int>> found;
        // A box in the list carries a colour and no material name, so the name is found by exact
        // comparison of all four colour components. Boxes whose colour belongs to no material are
        // left out, and materials of equal colour would each be given the symbol.
        for (const render::BoxInstance& box : list.boxes)
            for (const auto& [name, material] : game.data().Materials)
                if (Vec4(material->Color.r, material->Color.g, material->Color.b,
                         material->Color.a) == box.color)
                    found[name].insert(box.Symbol());
        return found;
    }

    Animator& Pulse() { return *game.engine().FindObject("Pulse")->GetComponent<Animator>(); }

    GameFixture game;
};

TEST_F(AccessibilityAidsTest, EveryFiguresCubesCarryItsOwnSymbolOnlyWhileTheSwitchIsOn) {
    // Each digit from 0 to 4 stands on the board twice, so a figure whose cubes carried different
    // symbols would show up as a set of two.
    game.SetBoard({"01234###", "43210###", "........", "........", "........", "........",
                   "........", "........", "........", "........", "........", "........",
                   "........", "........", "........", "........"});
    for (bool on : {true, false, true}) {
        // No frame is stepped between the change and the check of the camera, so the switch has to
        // act inside Set itself.
        PlayerSettings::Instance().Set(PlayerSetting::ColourBlindSymbols, on);
        EXPECT_EQ(Camera::Main()->ShowSymbols, on) << "at once";
        const auto found = SymbolsByMaterial();
        std::set<int> figureSymbols;
        for (const FigureDefinition& f : game.config().Figures) {
            // Stops here when a figure has no cubes in the list, because at() on the next line
            // would throw.
            ASSERT_TRUE(found.count(f.Material->Name)) << f.Name;
            const std::set<int>& symbols = found.at(f.Material->Name);
            ASSERT_EQ(symbols.size(), 1u) << f.Name << ": one symbol for all its cubes";
            const int symbol = *symbols.begin();
            EXPECT_EQ(symbol, on ? int(f.Material->Symbol) : 0) << f.Name;
            figureSymbols.insert(symbol);
        }
        if (on) {
            // The set drops duplicates, so two figures sharing a symbol would leave it smaller
            // than the list of figures. With the switch off they all carry 0, which is why this is
            // asked only while it is on.
            EXPECT_EQ(figureSymbols.size(), game.config().Figures.size()) << "all distinct";
        }
        EXPECT_EQ(found.at(game.data().CubeDrawingMaterial), std::set<int>{0})
            << "drawing cubes carry none until recognised";
    }
}

TEST_F(AccessibilityAidsTest, TheWarningPulsesUnlessMotionIsReducedAndSwitchesAtOnce) {
    game.gm().ToggleWarning(true);
    game.Wait(0.5f);  // shown
    auto& pulseSprite = *Pulse().GetGameObject().GetComponent<SpriteRenderer>();
    ASSERT_TRUE(Pulse().GetGameObject().ActiveInHierarchy());
    for (bool reduced : {false, true, false}) {
        PlayerSettings::Instance().Set(PlayerSetting::ReducedMotion, reduced);
        EXPECT_EQ(Pulse().CurrentState(), reduced ? "Steady" : "Pulse") << "at once";
        // The bounds start at the opposite ends of the alpha range, so the first sample sets both.
        float lo = 1, hi = 0;
        for (int i = 0; i < 90; ++i) {
            game.Step();
            lo = std::min(lo, pulseSprite.Color.a);
            hi = std::max(hi, pulseSprite.Color.a);
        }
        if (reduced) {
            // Exact equality is meant: a single frame with a different alpha fails the test.
            EXPECT_EQ(lo, hi) << "a steady glow";
        } else {
            EXPECT_GT(hi - lo, 0.2f) << "a pulse";
        }
    }
    game.gm().ToggleWarning(false);
    game.Wait(0.5f);
    EXPECT_FALSE(Pulse().GetGameObject().ActiveInHierarchy()) << "hidden with the warning";
}

TEST_F(AccessibilityAidsTest, ANewSceneStartsWithTheSwitchesAsTheyAre) {
    // Both switches are set before the scene loads, so the new scene gets no change to react to
    // and has to read the settings as it starts.
    PlayerSettings::Instance().Set(PlayerSetting::ColourBlindSymbols, true);
    PlayerSettings::Instance().Set(PlayerSetting::ReducedMotion, true);
    game.engine().LoadScene(game.engine().ActiveSceneName());
    game.Step();
    ASSERT_NE(Camera::Main(), nullptr);
    EXPECT_TRUE(Camera::Main()->ShowSymbols);
    EXPECT_EQ(Pulse().CurrentState(), "Steady");
    // The old scene's aids no longer listen: a change reaches only the new one.
    PlayerSettings::Instance().Set(PlayerSetting::ColourBlindSymbols, false);
    EXPECT_FALSE(Camera::Main()->ShowSymbols);
}

}  // namespace
}  // namespace upshot::test

namespace upshot::test {
namespace {

/// The fault lines of the shipped data with the materials file replaced by `edit`'s result.
std::vector<std::string> FaultsWithMaterials(void (*edit)(nlohmann::json&)) {
    // Has to outlive the check below, which reads the edited file from this folder.
    TempDir dir;
    std::filesystem::create_directories(dir.Path() + "/scenes");
    std::ifstream in(std::string(UPSHOT_ASSETS_DIR) + "/scenes/materials.json");
    auto materials = nlohmann::json::parse(in);
    // The edit sees only the object under "Materials", keyed by material name, so a case can write
    // m["T"] directly.
    edit(materials["Materials"]);
    // The stream is a temporary that closes at the end of this statement, so the whole file is on
    // disk before the check reads it.
    std::ofstream(dir.Path() + "/scenes/materials.json") << materials.dump();
    DataSource source = DataSource::Shipped();
    source.overlayDir = dir.Path();
    return CheckSceneData(source);
}

TEST(AccessibilityAidsDataTest, EveryFigureNeedsAKnownSymbolOfItsOwn) {
    struct Case {
        void (*edit)(nlohmann::json&);
        std::string fault;  // the end of the expected line; "" for none
    } cases[] = {
        {[](nlohmann::json&) {}, ""},
        {[](nlohmann::json& m) { m["T"].erase("Symbol"); },
         "Figures[2].Material: material \"T\" has no Symbol (the colour-blind aid needs one)"},
        {[](nlohmann::json& m) { m["S"]["Symbol"] = "circle"; },
         "Figures[3].Material: material \"S\" has the Symbol of \"Line\" (Figures[0]); figures "
         "need different symbols"},
        {[](nlohmann::json& m) { m["L"]["Symbol"] = "star"; },
         "Materials.L.Symbol: unknown symbol \"star\" (circle, triangle, square, cross, diamond, "
         "plus or none)"},
        {[](nlohmann::json& m) { m["Drawing"]["Symbol"] = "plus"; }, ""},
    };
    for (const Case& c : cases) {
        const auto faults = FaultsWithMaterials(c.edit);
        if (c.fault.empty()) {
            // The message is evaluated only when the expectation fails, so front() is never called
            // on an empty list.
            EXPECT_TRUE(faults.empty()) << faults.front();
            continue;
        }
        bool found = false;
        // Compares the end of each line, so whatever stands before the field's path does not
        // matter. The length test comes first because the subtraction is unsigned and would wrap
        // for a line shorter than the expected one.
        for (const std::string& f : faults)
            found = found || (f.size() >= c.fault.size() &&
                              f.compare(f.size() - c.fault.size(), c.fault.size(), c.fault) == 0);
        EXPECT_TRUE(found) << c.fault << "\n first fault: " << (faults.empty() ? "" : faults[0]);
    }
}

}  // namespace
}  // namespace upshot::test
