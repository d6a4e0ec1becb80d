// The built-in player: its legal drawings, its model of a turn against the game's own turn, and
// its choice.

#include <gtest/gtest.h>

#include "app/Bot.h"
#include "app/GameSession.h"
#include "game/GameManager.h"
#include "input/DrawingController.h"
#include "support/TempDir.h"

namespace upshot::test {
namespace {

std::vector<std::string> Rows(std::vector<std::string> top) {
    top.resize(16, "........");
    return top;
}

/// A started game on the shipped data, without the tutorial.
class BotGame {
public:
    BotGame() {
        GameSessionOptions o;
        o.saveDir = _save.Path();
        o.seed = 5;
        o.data.settingsOverrides = {{"TutorialMode", "Never"}};
        o.analytics = std::make_unique<NoAnalytics>();
        _session = std::make_unique<GameSession>(std::move(o));
        _session->Start();
        EXPECT_TRUE(_session->Settle());
    }
    GameSession& session() { return *_session; }
    Bot MakeBot() {
        return Bot(
            BotRules::From(*_session->gm().Configuration,
                           _session->gm().GetDrawingController()->DrawingCancellationZoneHeight));
    }

private:
    struct NoAnalytics final : AnalyticsSink {
        void GameStart() override {}
        void GameFinish(float) override {}
    };
    TempDir _save;
    std::unique_ptr<GameSession> _session;
};

bool Touches(Int2 a, Int2 b) {
    return std::abs(a.x - b.x) + std::abs(a.y - b.y) == 1;
}

TEST(BotTest, LegalDrawingsAreFreeConnectedInPointerOrderAndInTheDrawableRows) {
    BotGame game;
    Bot bot = game.MakeBot();
    Occupancy board = Occupancy::FromRows(Rows({}));
    board.Set({3, 2}, true);  // a block left in the drawing area
    const auto drawings = bot.LegalDrawings(board);
    ASSERT_FALSE(drawings.empty());
    for (const auto& d : drawings) {
        ASSERT_EQ(d.size(), 4u);
        for (size_t i = 0; i < d.size(); ++i) {
            EXPECT_GE(d[i].y, 1) << "row 0 cancels a drawing";
            EXPECT_LE(d[i].y, 4) << "row 5 is the lose row";
            EXPECT_NE(d[i], Int2(3, 2));
            bool touches = i == 0;
            for (size_t k = 0; k < i; ++k) touches = touches || Touches(d[k], d[i]);
            EXPECT_TRUE(touches) << "cell " << i << " must touch an earlier one";
        }
    }
    // With the tutorial's cells only the vertical line in column 3 is left.
    const std::vector<Int2>& allowed = game.session().gm().Configuration->TutorialAllowedDrawPoints;
    const auto tutorial = bot.LegalDrawings(Occupancy::FromRows(Rows({})), &allowed);
    ASSERT_EQ(tutorial.size(), 1u);
    EXPECT_EQ(tutorial[0], (std::vector<Int2>{{3, 1}, {3, 2}, {3, 3}, {3, 4}}));
}

// The model must be the game's turn: the same flight, clears and lift (and, without a clear,
// the descent before new figures come in).
TEST(BotTest, TheModelOfATurnMatchesTheGame) {
    struct Case {
        std::vector<std::string> top;
        std::vector<Int2> drawing;
        int rowsCleared;
    };
    const Case cases[] = {
        // Everything below the cleared row moves up, down to the row above the lose row.
        {{"11....11", "22....33", "........", "........", "........", "........", "........",
          "........", "........", "1......."},
         {{2, 1}, {3, 1}, {4, 1}, {5, 1}},
         1},
        // Two rows at once, the lower one with a block hanging below the gap.
        {{"111..111", "222..222", "3......."}, {{3, 1}, {4, 1}, {3, 2}, {4, 2}}, 2},
        // The flight stops under a block; the row below fills instead.
        {{"1111111.", "1.111111", "1.111111", "...4...."}, {{1, 1}, {1, 2}, {1, 3}, {1, 4}}, 2},
        {{"....1...", "....1..."}, {{0, 1}, {1, 1}, {2, 1}, {2, 2}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top[0]);
        BotGame game;
        const Bot bot = game.MakeBot();
        game.session().SetBoard(Rows(c.top));
        const DrawingOutcome predicted = bot.Simulate(Occupancy::FromRows(Rows(c.top)), c.drawing);
        EXPECT_EQ(predicted.rowsCleared, c.rowsCleared);
        EXPECT_FALSE(predicted.lost);

        int cleared = 0;
        game.session().GameEvents.Add(
            &cleared, 0, [&](const GameEvent& e) { cleared += e.name == "OnClearedLineEvent"; });
        game.session().Draw(c.drawing);
        ASSERT_TRUE(game.session().Settle());
        EXPECT_EQ(cleared, c.rowsCleared);
        const Occupancy actual = Occupancy::Of(game.session().gm().GridObjects);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x) {
                if (c.rowsCleared > 0) {
                    EXPECT_EQ(actual.At({x, y}), predicted.board.At({x, y}))
                        << "cell " << x << "," << y;
                } else if (predicted.board.At({x, y})) {
                    // New figures come in on top of the predicted board.
                    EXPECT_TRUE(actual.At({x, y})) << "cell " << x << "," << y;
                }
            }
    }
}

TEST(BotTest, ItCompletesARowWhenItCanAndAvoidsTheLoseRow) {
    BotGame game;
    const Bot bot = game.MakeBot();
    // A line up column 7 fills rows 13 and 14; nothing that clears nothing may win.
    const Occupancy board =
        Occupancy::FromRows(Rows({"11111...", "2222222.", "3333333.", "444444.."}));
    const std::vector<Int2> choice = bot.ChooseDrawing(board);
    ASSERT_EQ(choice.size(), 4u);
    const DrawingOutcome outcome = bot.Simulate(board, choice);
    EXPECT_GE(outcome.rowsCleared, 1);

    // A block right above the lose row: any turn that clears nothing loses, so it clears.
    std::vector<std::string> rows = {"1111.111"};
    rows.resize(9, "........");
    rows.push_back("...2....");
    const Occupancy danger = Occupancy::FromRows(Rows(rows));
    const DrawingOutcome saved = bot.Simulate(danger, bot.ChooseDrawing(danger));
    EXPECT_FALSE(saved.lost);
    EXPECT_GE(saved.rowsCleared, 1);
    EXPECT_TRUE(bot.Simulate(danger, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}).lost);
}

}  // namespace
}  // namespace upshot::test
