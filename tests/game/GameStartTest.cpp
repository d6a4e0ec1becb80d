// Start-up of a game from the shipped data: the creation order's visible results.

#include <gtest/gtest.h>

#include "missions/MissionController.h"
#include "platform/Ui.h"
#include "support/GameFixture.h"
#include "ui/UiController.h"

namespace upshot::test {
namespace {

TEST(GameStartTest, CreationPlacesFiguresSwitchesDrawingOnAndStartsTheFirstMission) {
    GameFixture game;
    GameManager& gm = game.gm();
    EXPECT_EQ(GameManager::Instance(), &gm);
    EXPECT_EQ(gm.GridObjects.Size(), Int2(8, 16));
    EXPECT_TRUE(game.drawing().CanDraw);
    EXPECT_FALSE(gm.IsTutorial());
    EXPECT_GT(game.CubeCount(), 0);
    ASSERT_NE(gm.MissionController(), nullptr);
    ASSERT_NE(gm.MissionController()->CurrentMission(), nullptr);
    EXPECT_FALSE(gm.TargetColumnsSpriteRenderer->GetGameObject().ActiveSelf());
    EXPECT_FALSE(gm.WarningAnimator->GetGameObject().ActiveSelf());
    EXPECT_FALSE(gm.WarningActive());
    // This is checked before settling, so the event has to be sent while the game is being
    // created, and just once.
    ASSERT_EQ(game.analytics().size(), 1u);
    EXPECT_EQ(game.analytics()[0].event, "game_start");
    EXPECT_TRUE(game.Settle());
    // An error logged during start-up or settling fails the test, and the first log line is shown
    // as a hint; the check for an empty log keeps the index valid.
    EXPECT_EQ(game.log().Count(LogLevel::Error), 0)
        << (game.log().Lines().empty() ? "" : game.log().Lines()[0].Text);
}

}  // namespace
}  // namespace upshot::test

namespace upshot::test {
namespace {

TEST(GameStartTest, TheRecordingHandStartsHiddenAndTheKeyFadesItIn) {
    GameFixture game;
    GameObject* hand = game.engine().FindObject("RecordingHand");
    ASSERT_NE(hand, nullptr);
    CanvasGroup* group = hand->GetComponent<CanvasGroup>();
    ASSERT_NE(group, nullptr);
    // One frame runs before the first check, so the hand must be hidden without any key press.
    game.Step();
    EXPECT_FLOAT_EQ(group->Alpha(), 0);
    game.engine().InputEvents().KeyDown(Key::H);
    // The key press is taken up in this frame; the half second after it must be enough for the
    // whole fade.
    game.Step();
    game.Wait(0.5f);
    EXPECT_FLOAT_EQ(group->Alpha(), 1);
}

}  // namespace
}  // namespace upshot::test
