// The guided first game: overlay and hand, the restricted drawing, completion on a triple.

#include <gtest/gtest.h>

#include "missions/MissionController.h"
#include "platform/KeyValueStore.h"
#include "support/GameFixture.h"
#include "ui/UiController.h"

namespace upshot::test {
namespace {

// Plays a first game from its tutorial to the first mission on a complete game built by the
// fixture. The constructor does not settle the game, so a test that needs a board at rest calls
// Settle itself. Some tests draw the allowed cells and let the turn produce the combo, while
// others raise OnComboEvent directly and reach completion without a turn. Completion ends the
// tutorial and stores its key first, then the tutorial popup plays, and the mission popup comes
// after it.
class TutorialTest : public ::testing::Test {
protected:
    TutorialTest() : game(GameOptions().Set("TutorialMode", "Once")) {}
    GameManager& gm() { return game.gm(); }
    SpriteRenderer& overlay() { return *gm().TutorialOverlay->GetComponent<SpriteRenderer>(); }
    const std::vector<Int2>& allowed() { return game.config().TutorialAllowedDrawPoints; }
    GameFixture game;
};

TEST_F(TutorialTest, TheShippedTutorialIsCompletedWithTheAllowedCellsAndStartsTheFirstMission) {
    ASSERT_TRUE(gm().IsTutorial());
    ASSERT_TRUE(game.Settle());
    EXPECT_EQ(gm().MissionController()->CurrentMission(), nullptr);
    // The only drawing the allowed cells permit.
    game.Draw(allowed());
    // The popup that ends it says something: the label held no text before it.
    std::string tutorialPopupText;
    // Settling would run on into the mission popup, so the text is caught frame by frame while the
    // tutorial popup is the current state. The limit of 600 frames ends the loop if that popup
    // never comes.
    for (int frame = 0; frame < 600 && tutorialPopupText.empty(); ++frame) {
        game.Step();
        if (gm().UiController->PopupAnimation->CurrentState() == "TutorialPopup")
            tutorialPopupText = gm().UiController->MissionText->Text;
    }
    EXPECT_FALSE(tutorialPopupText.empty());
    EXPECT_EQ(tutorialPopupText, game.data().PopupTutorialText);
    ASSERT_TRUE(game.Settle(30));
    EXPECT_FALSE(gm().IsTutorial());
    EXPECT_TRUE(KeyValueStore::Instance().HasKey("Tutorial"));
    EXPECT_EQ(gm().UiController->PopupAnimation->CurrentState(), "MissionPopup");
    ASSERT_NE(gm().MissionController()->CurrentMission(), nullptr);
    EXPECT_EQ(game.log().Count(LogLevel::Error), 0);
}

TEST_F(TutorialTest, TheFirstDrawingHidesTheHandAndFadesTheOverlayOverHalfASecond) {
    ASSERT_TRUE(game.Settle());
    const float startAlpha = overlay().Color.a;
    // With a start alpha of 0, both the expected value and the tolerance below would be 0, and a
    // missing fade would pass.
    ASSERT_GT(startAlpha, 0);
    game.Press(allowed()[0]);
    for (size_t i = 1; i < allowed().size(); ++i) game.Move(allowed()[i]);
    EXPECT_TRUE(gm().TutorialHand->ActiveSelf()) << "until the drawing is handed over";
    game.Release();
    EXPECT_FALSE(gm().TutorialHand->ActiveSelf());
    EXPECT_TRUE(gm().TutorialOverlay->ActiveSelf());
    game.Wait(0.25f);
    EXPECT_NEAR(overlay().Color.a, startAlpha * 0.5f, startAlpha * 0.1f);
    // The waits add up to 0.55 s, just past the half second of the fade.
    game.Wait(0.3f);
    EXPECT_FALSE(gm().TutorialOverlay->ActiveSelf());
    // Later drawings do not show or fade them again.
    ASSERT_TRUE(game.Settle(30));
    gm().TutorialOverlay->SetActive(false);
    // Column 0 lies outside the allowed cells, so this drawing is possible only because the first
    // one ended the tutorial.
    game.Draw({{0, 1}, {0, 2}, {0, 3}, {0, 4}});
    EXPECT_FALSE(gm().TutorialHand->ActiveSelf());
    EXPECT_FALSE(gm().TutorialOverlay->ActiveSelf());
}

TEST_F(TutorialTest, OnlyATripleCompletesIt) {
    for (int combo : {2, 4}) {
        gm().OnComboEvent.Raise(combo);
        EXPECT_TRUE(gm().IsTutorial()) << combo;
    }
    gm().OnComboEvent.Raise(3);
    EXPECT_FALSE(gm().IsTutorial());
    EXPECT_TRUE(KeyValueStore::Instance().HasKey("Tutorial")) << "written before the popup";
    EXPECT_EQ(gm().UiController->PopupAnimation->CurrentState(), "TutorialPopup");
    ASSERT_NE(gm().MissionController()->CurrentMission(), nullptr)
        << "the first mission counts from the tutorial's end, not from its popup's";
    EXPECT_TRUE(game.analytics().empty()) << "its start is reported when its popup shows";
    // A second triple does not complete it again (the handler unsubscribed).
    gm().OnComboEvent.Raise(3);
    // Waits just past the end of the tutorial popup, when the mission popup starts and reports the
    // mission.
    game.Wait(gm().UiController->AnimationClipLengths().at("TutorialPopup") + 0.05f);
    ASSERT_NE(gm().MissionController()->CurrentMission(), nullptr);
    EXPECT_EQ(game.analytics().size(), 1u) << "one first mission";
}

TEST_F(TutorialTest, DrawingIsRestrictedUntilCompletionEvenDuringThePopup) {
    ASSERT_TRUE(game.Settle());
    // On an empty board no cube can be the reason for refusing a cell, which leaves only the
    // tutorial's restriction.
    game.SetBoard(std::vector<std::string>(16, "........"));
    game.Press({0, 1});
    game.Move({0, 2});
    EXPECT_TRUE(game.drawing().DrawnPoints().empty()) << "outside the allowed cells";
    game.Release();
    gm().OnComboEvent.Raise(3);  // completes; the popup plays
    game.Press({0, 1});
    game.Move({0, 2});
    // Two cells are too few for a turn, so the release below starts none.
    EXPECT_EQ(game.drawing().DrawnPoints().size(), 2u);
    game.Release();
}

TEST_F(TutorialTest, ARestartDuringThePopupDoesNotRunTheTutorialAgain) {
    // The key is stored at completion, so a restart one frame into the popup already finds the
    // tutorial done.
    gm().OnComboEvent.Raise(3);
    game.Step();
    gm().Restart();
    game.Step();
    EXPECT_FALSE(gm().IsTutorial());
    EXPECT_NE(gm().MissionController()->CurrentMission(), nullptr);
}

TEST_F(TutorialTest, ALossDuringTheTutorialShowsNoMissionPopupAndTheGameGoesOn) {
    ASSERT_TRUE(game.Settle());
    const int dah = game.config().DrawingAreaHeight;
    std::vector<std::string> rows(16, "........");
    // Rows are listed from the top, so height y has index 15 - y: y = 5 would be index 10. The
    // cube stands in column 0, out of the way of the shot.
    rows[size_t(15 - (dah + 1))] = "1.......";
    game.SetBoard(rows);
    game.Draw(allowed());
    ASSERT_TRUE(game.Settle(30));
    EXPECT_TRUE(game.log().Contains("end game, win: False"));
    EXPECT_TRUE(gm().IsTutorial());
    EXPECT_EQ(gm().UiController->MissionText->Text, "try again");
    EXPECT_TRUE(game.drawing().CanDraw);
    EXPECT_GT(game.CubeCount(), 0);
    EXPECT_EQ(game.log().Count(LogLevel::Error), 0);
}

}  // namespace
}  // namespace upshot::test
