// The panels as designer data: a switch lays out its caption and knob by the panels' Switch
// section, and a section that cannot fit its switches is refused.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/Ui.h"
#include "support/GameFixture.h"
#include "support/TempDir.h"

namespace upshot::test {
namespace {

using nlohmann::json;

TEST(GameMenusTest, EverySwitchIsLaidOutByTheSwitchSection) {
    GameFixture game(GameOptions().Edit([](SceneData& d) {
        d.Menus.Switch = {240, 0.5f, 30, 0.5f};
    }));
    game.Start();
    ASSERT_TRUE(game.Settle());
    // The shipped Music switch: 760 x 120 reference pixels, its caption at 48.
    const GameObject* music = game.engine().FindObject("Switch:Music");
    ASSERT_NE(music, nullptr);
    const Transform* knob = music->GetTransform().Find("Knob");
    const Transform* caption = music->GetTransform().Find("Caption");
    ASSERT_TRUE(knob && caption);
    const RectTransform* k = knob->GetGameObject().GetComponent<RectTransform>();
    const RectTransform* c = caption->GetGameObject().GetComponent<RectTransform>();
    EXPECT_EQ(k->SizeDelta, Vec2(240, 60));
    EXPECT_EQ(k->AnchoredPosition, Vec2(-150, 0)) << "a padding in from the right end";
    // From a padding after the left end to a padding before the knob.
    EXPECT_EQ(c->SizeDelta, Vec2(760 - 240 - 90, 120));
    EXPECT_EQ(c->AnchoredPosition, Vec2(-135, 0));
    const Transform* state = knob->Find("State");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetGameObject().GetComponent<Label>()->FontSize, 24);
}

TEST(GameMenusTest, ASwitchSectionOutOfBoundsOrTooWideForItsSwitchesIsRefused) {
    struct Case {
        json section;
        const char* expected;  // the first fault after "panels.json: "
        size_t faults;
    };
    const Case cases[] = {
        {{{"KnobWidth", 200}, {"Padding", 10}}, "", 0},
        {{{"KnobHeight", 2}}, "Switch.KnobHeight: must be between 0.1 and 1", 1},
        {{{"Knob", 2}}, "Switch.Knob: unknown field", 1},
        // The settings' switches are 760 wide: no room for a 700 knob and three paddings.
        {{{"KnobWidth", 700}},
         "Panels[1].Elements[1].Size: a Switch must be wider than its knob and three paddings "
         "(760, the Switch section)",
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section.dump());
        std::ifstream in(std::string(UPSHOT_ASSETS_DIR) + "/scenes/panels.json");
        json panels = json::parse(in);
        panels["Switch"] = c.section;
        TempDir dir;
        std::filesystem::create_directories(dir.Path() + "/scenes");
        std::ofstream(dir.Path() + "/scenes/panels.json") << panels.dump(2);
        DataSource source = DataSource::Shipped();
        source.overlayDir = dir.Path();
        const std::vector<std::string> faults = CheckSceneData(source);
        ASSERT_EQ(faults.size(), c.faults) << (faults.empty() ? "" : faults[0]);
        if (c.faults) {
            EXPECT_EQ(faults[0].substr(faults[0].find("panels.json: ") + 13), c.expected);
        }
    }
}

}  // namespace
}  // namespace upshot::test
