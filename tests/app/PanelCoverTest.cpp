// A panel hides the game: with the pause, settings or end-of-game panel open, everything of the
// game (the board, the popups, the HUD) is drawn before the panel, whatever ran before it (a
// restart reuses the old scene's slots), and the panel's frame lets nothing through.

#include <gtest/gtest.h>

#include <functional>

#include "platform/render/SceneCollector.h"
#include "support/GameFixture.h"

namespace upshot::test {
namespace {

// Exact float comparison works here because both draw lists are collected from the same frame,
// with no step between them, so an unchanged quad comes out with equal numbers.
bool SameVertex(const render::QuadVertex& a, const render::QuadVertex& b) {
    return a.position == b.position && a.uv == b.uv && a.color == b.color && a.params == b.params;
}

// The style travels in params.x as a float, so it is cut to an int before comparing. Popups and
// panel frames share this style, which is why the test uses it for both.
bool IsPanelArt(const render::QuadVertex& v) {
    return int(v.params.x) == int(render::QuadStyle::Panel);
}

// One frame is collected twice, with the "Panels" object active and then inactive. The game-only
// vertices must be an exact prefix of the full list, since what comes later in the list is drawn
// on top.
TEST(PanelCoverTest, NothingOfTheGameDrawsOverAnOpenPanelOrShowsThroughItsFrame) {
    render::FontAtlas font;
    ASSERT_TRUE(font.Load(UPSHOT_ASSETS_DIR "/fonts/DejaVuSans.ttf",
                          UPSHOT_ASSETS_DIR "/fonts/DejaVuSans-Bold.ttf"));
    std::vector<std::string> losing(16, "........");
    losing[9] = "....1...";  // one descent from the lose row
    struct Case {
        const char* what;
        std::function<void(GameFixture&)> open;
        const char* panel;
    };
    const Case cases[] = {
        {"the pause over the mission popup",
         [](GameFixture& g) {
             g.Steps(30);
             g.session().Menus()->Pause();
         },
         "Pause"},
        {"the settings over the mission popup",
         [](GameFixture& g) {
             g.Steps(30);
             g.session().Menus()->Pause();
             g.Steps(10);
             g.session().Menus()->OpenSettings();
         },
         "Settings"},
        {"the pause over the mission popup of a restarted game",
         [](GameFixture& g) {
             ASSERT_TRUE(g.Settle());
             g.session().Menus()->Restart();
             g.Steps(30);
             g.session().Menus()->Pause();
         },
         "Pause"},
        {"the summary over the popups of a lost game",
         [&losing](GameFixture& g) {
             ASSERT_TRUE(g.Settle());
             g.SetBoard(losing);
             g.Draw({{0, 1}, {1, 1}, {2, 1}, {3, 1}});
             // Ends as soon as the summary opens. The bound of 600 steps stops a game that never
             // loses from hanging the test, and the panel name check after the case then fails.
             for (int i = 0; i < 600 && g.session().Menus()->OpenPanelName() != "GameoverLose"; ++i)
                 g.Step();
         },
         "GameoverLose"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFixture game;
        // An ASSERT inside a case's lambda leaves only that lambda, so the panel name is checked
        // again here before anything is collected.
        c.open(game);
        game.Steps(60);  // the panel has come in
        ASSERT_EQ(game.session().Menus()->OpenPanelName(), c.panel);
        render::SceneCollector collector(&font, nullptr);
        render::DrawList withPanel, gameOnly;
        collector.Collect(game.engine(), {1080, 1920}, withPanel);
        GameObject* panels = game.engine().FindObject("Panels");
        ASSERT_NE(panels, nullptr);
        panels->SetActive(false);
        collector.Collect(game.engine(), {1080, 1920}, gameOnly);
        // Only the second collection needs the panels hidden.
        panels->SetActive(true);

        const auto& all = withPanel.ui.vertices;
        const auto& under = gameOnly.ui.vertices;
        // Without popup art under the panel, the order check below would pass with nothing to
        // hide.
        ASSERT_TRUE(std::any_of(under.begin(), under.end(), IsPanelArt))
            << "no popup showing: the case shows nothing";
        ASSERT_LT(under.size(), all.size());
        // Counts the matching leading vertices. The size check above keeps all[first] in range. A
        // quad has four vertices, so a first mismatch at vertex 42 is reported as quad 10.
        size_t first = 0;
        while (first < under.size() && SameVertex(all[first], under[first])) ++first;
        EXPECT_EQ(first, under.size())
            << "quad " << first / 4 << " of the game is drawn over the panel";
        float frameAlpha = 1;
        // Past the game's prefix only the panel's vertices remain. The lowest alpha among those in
        // panel style decides, so one translucent corner is enough to fail.
        for (size_t i = under.size(); i < all.size(); ++i)
            if (IsPanelArt(all[i])) frameAlpha = std::min(frameAlpha, all[i].color.w);
        EXPECT_GE(frameAlpha, 0.999f) << "the panel's frame lets the game through";
    }
}

}  // namespace
}  // namespace upshot::test
