// The mission cycle, the texts, what counts toward each mission and the completion.

#include <gtest/gtest.h>

#include "missions/MissionController.h"
#include "support/GameFixture.h"
#include "support/ScriptedRandom.h"
#include "ui/UiController.h"

namespace upshot::test {
namespace {

using Type = Mission::MissionType;

TEST(MissionTextTest, TextsFollowTypeAndArgument) {
    struct Case {
        Type type;
        int argument;
        const char* text;
    };
    const Case cases[] = {{Type::ClearLevel, 0, "clear the level"},
                          {Type::ClearLevel, 7, "clear the level"},
                          {Type::CompleteCombo, 3, "get a triple line"},
                          {Type::CompleteCombo, 2, "get a double line"},
                          {Type::CompleteCombo, 4, "before"},
                          {Type::ClearLines, 1, "fill 1 line"},
                          {Type::ClearLines, 0, "fill 0 line"},
                          {Type::ClearLines, -2, "fill -2 line"},
                          {Type::ClearLines, 2, "fill 2 lines"},
                          {Type::ClearLines, 7, "fill 7 lines"}};
    for (const Case& c : cases) {
        Mission m;
        m.Text = "before";
        m.Type = c.type;
        m.Argument = c.argument;
        m.UpdateText();
        EXPECT_EQ(m.Text, c.text);
    }
    Mission unknown;
    unknown.Text = "before";
    unknown.Type = Type(7);
    unknown.UpdateText();
    EXPECT_EQ(unknown.Text, "before");
}

TEST(MissionTextTest, ProgressSaysHowFarEachKindOfMissionHasCome) {
    struct Case {
        Type type;
        int target, argument, bestAtOnce, blocksLeft;
        const char* progress;
    };
    const Case cases[] = {
        {Type::ClearLines, 5, 5, 0, 40, "0 of 5 lines filled"},
        {Type::ClearLines, 5, 3, 2, 40, "2 of 5 lines filled"},
        {Type::ClearLines, 1, 1, 0, 40, "0 of 1 line filled"},
        {Type::CompleteCombo, 3, 3, 0, 40, "best 0 of 3 rows at once"},
        {Type::CompleteCombo, 3, 3, 2, 40, "best 2 of 3 rows at once"},
        {Type::CompleteCombo, 2, 2, 1, 40, "best 1 of 2 rows at once"},
        {Type::ClearLevel, 0, 0, 3, 23, "23 blocks left"},
        {Type::ClearLevel, 0, 0, 0, 1, "1 block left"},
        {Type::ClearLevel, 0, 0, 0, 0, "0 blocks left"},
    };
    for (const Case& c : cases) {
        Mission m;
        m.Type = c.type;
        m.Target = c.target;
        m.Argument = c.argument;
        m.BestAtOnce = c.bestAtOnce;
        EXPECT_EQ(m.ProgressText(c.blocksLeft), c.progress);
    }
}

/// A game whose first mission is chosen by scripting the first draws: the mission type counter
/// (one int in [0, 3)) comes before the mission's argument.
class MissionTest : public ::testing::Test {
protected:
    void StartWith(Type first, int argument, GameOptions options = {}) {
        // Draws at creation: the opening placement's shuffles come first, so script by hooking
        // the mission controller's own draws instead: restart the mission cycle directly.
        game.reset();  // one game at a time: the scene's singletons belong to one
        game = std::make_unique<GameFixture>(std::move(options));
        ASSERT_TRUE(game->Settle());
        MissionController& mc = *game->gm().MissionController();
        // Advance the cycle until the next mission has the wanted type, completing none.
        while (mc.MissionTypeCounter() != int(first)) {
            ScopedScriptedRandom r;
            Task t = mc.StartNextMission();
        }
        std::deque<int> draws;
        if (first == Type::CompleteCombo) draws = {argument};
        if (first == Type::ClearLines) draws = {argument};
        ScopedScriptedRandom r(draws);
        Task t = mc.StartNextMission();
        ASSERT_NE(mc.CurrentMission(), nullptr);
        ASSERT_EQ(mc.CurrentMission()->Type, first);
        game->log().Clear();
    }
    Mission* current() { return game->gm().MissionController()->CurrentMission(); }
    const std::string& label() { return game->gm().UiController->MissionText->Text; }
    /// Rules with a mission turn limit (0: none, as when the data leaves it out).
    /// One turn that clears nothing and loses nothing: a line shot up a board with one block.
    void PlayQuietTurn() {
        game->SetBoard(RowsWith({{0, 14}}));
        game->Draw({{3, 1}, {3, 2}, {3, 3}, {3, 4}});
        ASSERT_TRUE(game->Settle());
    }
    std::string goal() {
        GameMenuController* menus = game->session().Menus();
        return menus ? menus->ValueText("GoalProgress") : "(no HUD)";
    }
    /// `outOfTurns`: what the popup says when a mission runs out of turns; empty: the shipped.
    static GameOptions TurnLimit(int turns, const std::string& outOfTurns = "") {
        return GameOptions().Edit([turns, outOfTurns](SceneData& d) {
            auto config = std::make_shared<GameConfiguration>(*d.Configuration);
            config->Rules.Missions.TurnLimit = turns;
            d.Configuration = config;
            if (!outOfTurns.empty()) d.PopupOutOfTurnsText = outOfTurns;
        });
    }
    std::unique_ptr<GameFixture> game;
};

TEST_F(MissionTest, AClearLinesMissionCountsDownAndCompletesWithTheLastText) {
    StartWith(Type::ClearLines, 3);
    EXPECT_EQ(label(), "fill 3 lines");
    GameManager& gm = game->gm();
    gm.OnClearedLineEvent.Raise(9);
    EXPECT_EQ(label(), "fill 2 lines");
    EXPECT_EQ(game->gm().UiController->PopupAnimation->CurrentState(), "MissionPopup");
    const int plays = game->gm().UiController->PopupAnimation->PlayCount();
    gm.OnClearedLineEvent.Raise(9);
    EXPECT_EQ(label(), "fill 1 line");
    EXPECT_EQ(game->gm().UiController->PopupAnimation->PlayCount(), plays)
        << "progress plays no popup";
    const Mission* filling = current();
    gm.OnClearedLineEvent.Raise(9);
    EXPECT_NE(current(), filling) << "completed: the next mission is current at once";
    EXPECT_TRUE(game->log().Contains("mission completed (fill 1 line)"));
    EXPECT_EQ(label(), "<b>CONGRATULATIONS</b>");
    EXPECT_EQ(game->gm().UiController->PopupAnimation->CurrentState(), "WinPopup");
    EXPECT_TRUE(game->gm().WinParticles->IsPlaying());
}

TEST_F(MissionTest, EveryRowOfAMultiRowClearCountsAndExtraRowsGoToNoOtherKindOfMission) {
    StartWith(Type::ClearLines, 5);
    for (int i = 0; i < 3; ++i) game->gm().OnClearedLineEvent.Raise(10 + i);
    EXPECT_EQ(label(), "fill 2 lines");
    StartWith(Type::ClearLines, 3);
    current()->Argument = 1;
    game->gm().OnClearedLineEvent.Raise(10);
    game->gm().OnClearedLineEvent.Raise(11);
    EXPECT_EQ(game->gm().MissionController()->MissionsCompleted(), 1);
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->Type, Type::CompleteCombo) << "the cycle goes on at the completion";
    const int asked = current()->Argument;
    game->gm().OnClearedLineEvent.Raise(12);
    EXPECT_EQ(current()->Argument, asked) << "a row is no combo";
}

TEST_F(MissionTest, CombosCompleteAtLeastTheAskedRows) {
    StartWith(Type::CompleteCombo, 2);
    EXPECT_EQ(label(), "get a double line");
    const Mission* combo = current();
    game->gm().OnComboEvent.Raise(3);
    EXPECT_NE(current(), combo);
    EXPECT_EQ(game->gm().MissionController()->MissionsCompleted(), 1);
    StartWith(Type::CompleteCombo, 3);
    game->gm().OnComboEvent.Raise(2);
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->Text, "get a triple line");
    game->gm().OnClearedLineEvent.Raise(5);
    game->gm().OnClearedAllCubesEvent.Raise();
    EXPECT_NE(current(), nullptr) << "other events do not count";
}

TEST_F(MissionTest, ClearLevelCompletesOnAnyEmptyBoard) {
    StartWith(Type::ClearLevel, 0);
    EXPECT_EQ(label(), "clear the level");
    game->gm().OnComboEvent.Raise(3);
    const Mission* level = current();
    EXPECT_NE(level, nullptr);
    game->gm().OnClearedAllCubesEvent.Raise();
    EXPECT_NE(current(), level);
    EXPECT_EQ(game->gm().MissionController()->MissionsCompleted(), 1);
}

TEST_F(MissionTest, ALostGameDoesNotClearTheLevelButTheNextEmptyBoardDoes) {
    StartWith(Type::ClearLevel, 0);
    std::vector<std::string> events, popups;
    game->session().GameEvents.Add(this, 0, [&](const GameEvent& e) { events.push_back(e.name); });
    Animator& popup = *game->gm().UiController->PopupAnimation;
    auto play = [&](const std::vector<std::string>& rows, std::vector<Int2> drawing) {
        events.clear();
        popups.clear();
        game->SetBoard(rows);
        game->Draw(drawing);
        for (int frame = 0; frame < 1200 && (game->session().Busy() || frame < 2); ++frame) {
            game->Step();
            if (popups.empty() || popups.back() != popup.CurrentState())
                popups.push_back(popup.CurrentState());
        }
    };
    const std::vector<Int2> line = {{3, 1}, {3, 2}, {3, 3}, {3, 4}};

    // A block just above the lose row: the descent of a turn without a clear loses the game,
    // whose wipe empties the board.
    play(RowsWith({{0, 6}}), line);
    EXPECT_TRUE(game->log().Contains("end game, win: False"));
    EXPECT_NE(std::find(events.begin(), events.end(), "OnClearedAllCubesEvent"), events.end())
        << "the wiped board still raises the event";
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->Type, Type::ClearLevel);
    EXPECT_EQ(game->gm().MissionController()->MissionsCompleted(), 0);
    EXPECT_EQ(std::find(popups.begin(), popups.end(), "WinPopup"), popups.end())
        << "no congratulations after try again";

    // The next turn clears the last row of the board: that is the level cleared.
    std::vector<std::string> lastRow(16, "........");
    lastRow[0] = "11....11";
    play(lastRow, {{2, 1}, {3, 1}, {4, 1}, {5, 1}});
    EXPECT_EQ(game->gm().MissionController()->MissionsCompleted(), 1);
    EXPECT_NE(std::find(popups.begin(), popups.end(), "WinPopup"), popups.end());
    game->session().GameEvents.Remove(this, 0);
}

// The next mission is drawn and counts from the completion, so a player who draws during the win
// popup plays the same game as one who waits; its own popup follows the win popup.
TEST_F(MissionTest, TheNextMissionCountsFromTheCompletionAndItsPopupFollowsTheWinPopup) {
    StartWith(Type::ClearLevel, 0);
    const int reportsBefore = int(game->analytics().size());
    game->gm().OnClearedAllCubesEvent.Raise();
    game->gm().OnClearedAllCubesEvent.Raise();
    EXPECT_EQ(game->gm().MissionController()->MissionsCompleted(), 1);
    ASSERT_EQ(int(game->analytics().size()), reportsBefore + 1);
    EXPECT_EQ(game->analytics().back().event, "game_finish");
    EXPECT_FLOAT_EQ(game->analytics().back().score, 1.0f);
    const float win = game->gm().UiController->AnimationClipLengths().at("WinPopup");
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->Type, Type::ClearLines)
        << "the cycle goes on from ClearLevel to ClearLines, and the second empty board does "
           "not count for it";
    const Mission* next = current();
    const int asked = next->Argument;
    game->gm().OnClearedLineEvent.Raise(9);
    EXPECT_EQ(current()->Argument, asked - 1) << "a row during the win popup counts";
    game->Wait(win - 0.05f);
    EXPECT_EQ(game->gm().UiController->PopupAnimation->CurrentState(), "WinPopup");
    EXPECT_EQ(game->analytics().back().event, "game_finish");
    game->Wait(0.1f);
    EXPECT_EQ(current(), next);
    EXPECT_EQ(game->gm().UiController->PopupAnimation->CurrentState(), "MissionPopup");
    EXPECT_EQ(label(), current()->Text);
    EXPECT_EQ(game->analytics().back().event, "game_start");
}

TEST_F(MissionTest, TheScoreOfTheNthCompletionIsN) {
    StartWith(Type::ClearLevel, 0);
    std::vector<float> scores;
    for (int n = 0; n < 3; ++n) {
        MissionController& mc = *game->gm().MissionController();
        // Complete whatever is current.
        Mission* m = mc.CurrentMission();
        ASSERT_NE(m, nullptr);
        if (m->Type == Type::ClearLevel) game->gm().OnClearedAllCubesEvent.Raise();
        if (m->Type == Type::CompleteCombo) game->gm().OnComboEvent.Raise(3);
        if (m->Type == Type::ClearLines)
            for (int i = 0; i < 7; ++i) game->gm().OnClearedLineEvent.Raise(6);
        scores.push_back(game->analytics().back().score);
        game->Wait(3.0f);
    }
    EXPECT_EQ(scores, (std::vector<float>{1, 2, 3}));
}

// A mission not done in the rules' turns gives way to the next one, not done; without a limit it
// stays the goal, however many turns pass.
TEST_F(MissionTest, AMissionNotDoneInItsTurnsGivesWayToTheNextAndOnlyWithALimit) {
    for (const int limit : {0, 3}) {
        SCOPED_TRACE(limit);
        StartWith(Type::CompleteCombo, 3, TurnLimit(limit, "<b>NO TURNS LEFT</b>"));
        MissionController& mc = *game->gm().MissionController();
        const Mission* triple = current();
        const int typeAfter = mc.MissionTypeCounter();
        EXPECT_EQ(goal(),
                  limit ? "best 0 of 3 rows at once   3 turns left" : "best 0 of 3 rows at once");
        for (int turn = 1; turn < 3; ++turn) PlayQuietTurn();
        ASSERT_EQ(current(), triple);
        EXPECT_EQ(current()->TurnsTaken, 2);
        if (limit) {
            EXPECT_EQ(goal(), "best 0 of 3 rows at once   1 turn left");
        }
        const int scoreBefore = game->gm().CurrentGame().Score;
        PlayQuietTurn();
        if (!limit) {
            for (int turn = 0; turn < 12; ++turn) PlayQuietTurn();
            EXPECT_EQ(current(), triple) << "no limit: the goal stays until it is done";
            EXPECT_EQ(mc.MissionsExpired(), 0);
            EXPECT_FALSE(game->log().Contains("mission expired (get a triple line)"));
            continue;
        }
        ASSERT_NE(current(), nullptr);
        EXPECT_NE(current(), triple);
        EXPECT_EQ(int(current()->Type), typeAfter) << "the cycle goes on";
        EXPECT_EQ(current()->TurnsTaken, 0);
        EXPECT_EQ(mc.MissionsExpired(), 1);
        EXPECT_EQ(mc.MissionsCompleted(), 0) << "given way is not done";
        EXPECT_EQ(game->gm().CurrentGame().Missions, 0);
        EXPECT_EQ(game->gm().CurrentGame().Score,
                  scoreBefore + game->config().Rules.Score.TurnSurvived)
            << "no mission points";
        EXPECT_TRUE(game->log().Contains("mission expired (get a triple line)"));
        EXPECT_FALSE(game->log().Contains("mission completed (get a triple line)"));
        // The player sees the goal change: the mission popup says so, the HUD shows the new one.
        EXPECT_EQ(game->gm().UiController->PopupAnimation->CurrentState(), "MissionPopup");
        EXPECT_EQ(label(), "<b>NO TURNS LEFT</b>\n" + current()->Text) << "the scene data's words";
        EXPECT_EQ(game->session().Menus()->ValueText("Mission"),
                  "<b>Goal: " + current()->Text + "</b>   Score " +
                      std::to_string(game->gm().CurrentGame().Score));
        EXPECT_NE(goal().find("   3 turns left"), std::string::npos) << goal();
        EXPECT_EQ(game->analytics().back().event, "game_start");
    }
}

// A lost turn counts; the loss's popup comes at once and ends on the new goal, with no popup of
// the expiry before it (its chime would sound over the loss).
TEST_F(MissionTest, AMissionWhoseLastTurnLosesGivesWayBehindTheLosePopup) {
    StartWith(Type::CompleteCombo, 3, TurnLimit(1));
    const Mission* triple = current();
    std::vector<std::string> labels;
    Label& text = *game->gm().UiController->MissionText;
    game->SetBoard(RowsWith({{0, 6}}));
    game->Draw({{3, 1}, {3, 2}, {3, 3}, {3, 4}});
    for (int frame = 0; frame < 1200 && (game->session().Busy() || frame < 2); ++frame) {
        game->Step();
        if (labels.empty() || labels.back() != text.Text) labels.push_back(text.Text);
    }
    ASSERT_TRUE(game->log().Contains("end game, win: False"));
    ASSERT_NE(current(), nullptr);
    EXPECT_NE(current(), triple);
    EXPECT_EQ(game->gm().MissionController()->MissionsExpired(), 1);
    EXPECT_EQ(labels,
              (std::vector<std::string>{"get a triple line", "try again", current()->Text}));
    EXPECT_EQ(game->gm().UiController->PopupAnimation->CurrentState(), "MissionPopup");
}

// A mission done in its last turn is done; the mission that follows it began in that turn and
// has all its turns still.
TEST_F(MissionTest, AMissionDoneInItsLastTurnIsDoneAndTheNextBeginsWithAllItsTurns) {
    StartWith(Type::ClearLines, 1, TurnLimit(1));
    std::vector<std::string> lastRow(16, "........");
    lastRow[0] = "11....11";
    game->SetBoard(lastRow);
    game->Draw({{2, 1}, {3, 1}, {4, 1}, {5, 1}});
    ASSERT_TRUE(game->Settle());
    MissionController& mc = *game->gm().MissionController();
    EXPECT_EQ(mc.MissionsCompleted(), 1);
    EXPECT_EQ(mc.MissionsExpired(), 0);
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->Type, Type::CompleteCombo);
    EXPECT_EQ(current()->TurnsTaken, 0);
    EXPECT_EQ(mc.TurnsLeft(), 1);
}

// The best rows at once of a combo mission: the most rows one turn cleared while it was the goal.
TEST_F(MissionTest, AComboMissionKeepsTheMostRowsOneTurnCleared) {
    StartWith(Type::CompleteCombo, 3, TurnLimit(0));
    GameManager& gm = game->gm();
    auto turn = [&](int rows) {
        gm.TurnTakenEvent.Raise({});
        for (int i = 0; i < rows; ++i) gm.OnClearedLineEvent.Raise(5 + i);
        if (rows > 1) gm.OnComboEvent.Raise(rows);
    };
    turn(1);
    EXPECT_EQ(current()->BestAtOnce, 1);
    turn(2);
    EXPECT_EQ(current()->BestAtOnce, 2);
    turn(1);
    turn(0);
    EXPECT_EQ(current()->BestAtOnce, 2) << "rows of separate turns do not add up";
    game->Step();
    EXPECT_EQ(goal(), "best 2 of 3 rows at once");
}

TEST(MissionCycleTest, TheFirstTypeIsRandomAndTheTypesCycle) {
    GameFixture game;
    MissionController& mc = *game.gm().MissionController();
    const int first = int(mc.CurrentMission()->Type);
    std::vector<int> types{first};
    for (int i = 0; i < 5; ++i) {
        Task t = mc.StartNextMission();
        types.push_back(int(mc.CurrentMission()->Type));
    }
    for (size_t i = 1; i < types.size(); ++i) EXPECT_EQ(types[i], (types[i - 1] + 1) % 3);
    // Arguments lie in their ranges.
    for (int i = 0; i < 30; ++i) {
        Task t = mc.StartNextMission();
        const Mission& m = *mc.CurrentMission();
        if (m.Type == Type::ClearLines) {
            EXPECT_GE(m.Argument, 3);
            EXPECT_LE(m.Argument, 7);
        }
        if (m.Type == Type::CompleteCombo) {
            EXPECT_GE(m.Argument, 2);
            EXPECT_LE(m.Argument, 3);
        }
        if (m.Type == Type::ClearLevel) {
            EXPECT_EQ(m.Argument, 0);
        }
    }
}

}  // namespace
}  // namespace upshot::test
