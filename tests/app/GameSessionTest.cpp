// The assembled game of the app: setting the board safely and following the game's events
// across a restart.

#include <gtest/gtest.h>

#include <functional>

#include "app/GameSession.h"
#include "game/GameManager.h"
#include "support/TempDir.h"

namespace upshot::test {
namespace {

class GameSessionTest : public ::testing::Test {
protected:
    GameSessionTest() {
        GameSessionOptions o;
        o.saveDir = save.Path();
        o.seed = 11;
        o.data.settingsOverrides = {{"TutorialMode", "Never"}};
        session = std::make_unique<GameSession>(std::move(o));
        session->Start();
        session->GameEvents.Add(this, 0, [this](const GameEvent& e) { events.push_back(e.name); });
        EXPECT_TRUE(session->Settle());
    }
    static std::vector<std::string> Rows(std::vector<std::string> top) {
        top.resize(16, "........");
        return top;
    }
    TempDir save;
    std::unique_ptr<GameSession> session;
    std::vector<std::string> events;
};

TEST_F(GameSessionTest, ABoardThatDoesNotFitIsRefusedAndChangesNothing) {
    session->SetBoard(Rows({"1.2.3.4#"}));
    EXPECT_EQ(session->Board(), Rows({"1.2.3.4#"}));
    // Too few rows, a digit with no figure, a row too short.
    const std::vector<std::vector<std::string>> bad = {std::vector<std::string>(15, "........"),
                                                       Rows({"1......9"}), Rows({"1......"})};
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THROW(session->SetBoard(bad[i]), std::invalid_argument);
        EXPECT_EQ(session->Board(), Rows({"1.2.3.4#"}));
    }
    EXPECT_TRUE(events.empty());
}

TEST_F(GameSessionTest, EventsOfTheNewGameManagerAreFollowedAfterARestart) {
    const ObjectId first = session->gm().GetGameObject().Id();
    session->gm().Restart();
    session->Step();
    ASSERT_FALSE(session->gm().GetGameObject().Id() == first)
        << "the restart made a new game manager";
    ASSERT_TRUE(session->Settle());
    session->SetBoard(Rows({"11....11"}));
    session->Draw({{2, 1}, {3, 1}, {4, 1}, {5, 1}});
    ASSERT_TRUE(session->Settle());
    EXPECT_EQ(events, (std::vector<std::string>{"DrawnFigureEvent", "OnClearedLineEvent",
                                                "OnClearedAllCubesEvent"}));
    // The session's handler, the menus' (which count the turns of a game) and the hints'.
    EXPECT_EQ(session->gm().DrawnFigureEvent.Count(), 3u) << "subscribed once, not once per frame";
}

TEST_F(GameSessionTest, AFrameCapStopsEveryWayOfSteppingAtTheCap) {
    // Settle first: it needs a busy game, which the cut-off drawings after it may not leave.
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"Settle",
         [&] {
             session->SetBoard(Rows({"11....11"}));
             session->Draw({{2, 1}, {3, 1}, {4, 1}, {5, 1}});
             session->Settle();
         }},
        {"Steps", [&] { session->Steps(1000); }},
        {"Wait", [&] { session->Wait(1000.0); }},
        {"Draw", [&] { session->Draw(std::vector<Int2>(1000, Int2(3, 1))); }}};
    for (const auto& [name, step] : ways) {
        SCOPED_TRACE(name);
        const uint64_t before = session->engine().Time().FrameCount;
        session->LimitFrames(7);
        EXPECT_THROW(step(), std::runtime_error);
        EXPECT_EQ(session->engine().Time().FrameCount, before + 7);
    }
}

}  // namespace
}  // namespace upshot::test
