// The panels as designer data: a switch lays out its caption and knob by the panels' Switch
// section, and a section that cannot fit its switches is refused; the turn prompt, the veils and
// the tutorial's lights take their sizes from it.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/Rendering.h"
#include "platform/Ui.h"
#include "support/DataOverlay.h"
#include "support/GameFixture.h"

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

// The turn prompt's text box and font, the reach of its veil and of the panels' dim, and the
// size of the tutorial's lights are the panels data's: the shipped values, and edited ones.
TEST(GameMenusTest, TheTurnPromptVeilsAndTutorialLightsAreSizedByThePanelsData) {
    struct Case {
        const char* what;
        std::function<void(MenuData&)> edit;
        Vec2 box;
        float fontSize;
        Vec2 veil, dim;
        float cell;
    };
    const Case cases[] = {
        {"shipped", [](MenuData&) {}, {1600, 400}, 72, {4320, 7680}, {3240, 5760}, 0.92f},
        {"edited",
         [](MenuData& m) {
             m.TurnPromptBox = {1200, 300};
             m.TurnPromptFontSize = 60;
             m.TurnPromptVeilReach = 2;
             m.PanelDimReach = 1.5f;
             m.TutorialCellSize = 0.5f;
         },
         {1200, 300},
         60,
         {2160, 3840},
         {1620, 2880},
         0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFixture game(GameOptions().Edit([&c](SceneData& d) { c.edit(d.Menus); }));
        ASSERT_TRUE(game.Settle());
        const GameObject* prompt = game.engine().FindObject("TurnPrompt");
        ASSERT_NE(prompt, nullptr);
        const Transform* text = prompt->GetTransform().Find("Text");
        const Transform* veil = prompt->GetTransform().Find("Veil");
        ASSERT_TRUE(text && veil);
        EXPECT_EQ(text->GetGameObject().GetComponent<RectTransform>()->SizeDelta, c.box);
        EXPECT_EQ(text->GetGameObject().GetComponent<Label>()->FontSize, c.fontSize);
        EXPECT_EQ(veil->GetGameObject().GetComponent<RectTransform>()->SizeDelta, c.veil);
        for (const char* panel : {"PanelPause", "PanelSettings"}) {
            const GameObject* root = game.engine().FindObject(panel);
            ASSERT_NE(root, nullptr) << panel;
            const Transform* dim = root->GetTransform().Find("View")->Find("Dim");
            ASSERT_NE(dim, nullptr) << panel;
            EXPECT_EQ(dim->GetGameObject().GetComponent<RectTransform>()->SizeDelta, c.dim)
                << panel;
        }
        const GameObject* cells = game.engine().FindObject("TutorialCells");
        ASSERT_NE(cells, nullptr);
        ASSERT_GT(cells->GetTransform().ChildCount(), 0u);
        for (size_t i = 0; i < cells->GetTransform().ChildCount(); ++i)
            EXPECT_EQ(cells->GetTransform()
                          .GetChild(i)
                          .GetGameObject()
                          .GetComponent<SpriteRenderer>()
                          ->Size,
                      Vec2(c.cell, c.cell))
                << i;
    }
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
        json panels = ShippedJson("scenes/panels.json");
        panels["Switch"] = c.section;
        const std::vector<std::string> faults =
            DataOverlay().Write("scenes/panels.json", panels).Faults();
        ASSERT_EQ(faults.size(), c.faults) << (faults.empty() ? "" : faults[0]);
        if (c.faults) {
            EXPECT_EQ(faults[0].substr(faults[0].find("panels.json: ") + 13), c.expected);
        }
    }
}

}  // namespace
}  // namespace upshot::test
