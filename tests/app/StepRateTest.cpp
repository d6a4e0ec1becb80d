// A game's outcome depends only on its seed and the drawings: the same drawings give the same
// board after every turn at any step rate, with reduced motion on or off, and with pauses.

#include <gtest/gtest.h>

#include <sstream>

#include "app/Bot.h"
#include "framework/settings/PlayerSettings.h"
#include "missions/MissionController.h"
#include "support/GameFixture.h"
#include "ui/GameMenuController.h"

namespace upshot::test {
namespace {

struct StepCase {
    const char* name;
    int hz;
    bool reducedMotion;
    bool pauses;  ///< pause a second of real time in the middle of every turn
};

/// The drawings the built-in player makes in the reference game (60 Hz, no pause).
struct Played {
    std::vector<std::vector<Int2>> drawings;
    std::string transcript;  ///< the board, mission and events after every turn
};

constexpr uint32_t kSeed = 2031;
constexpr int kTurns = 40;

std::string Transcript(GameFixture& game, const std::vector<std::string>& events) {
    std::ostringstream t;
    for (const std::string& row : game.Board()) t << row << '\n';
    if (const MissionController* mc = game.gm().MissionController())
        t << "missions " << mc->MissionsCompleted() << '\n';
    for (const std::string& e : events) t << e << ' ';
    t << '\n';
    return t.str();
}

/// Plays `drawings` (or, when empty, the built-in player's choices) and returns what happened.
Played Play(const StepCase& c, const std::vector<std::vector<Int2>>& drawings) {
    GameFixture game(GameOptions().Seed(kSeed).Hz(c.hz));
    PlayerSettings::Instance().Set(PlayerSetting::ReducedMotion, c.reducedMotion);
    std::vector<std::string> events;
    game.session().GameEvents.Add(&events, 0, [&](const GameEvent& e) {
        events.push_back(e.name + (e.arg ? std::to_string(*e.arg) : ""));
    });
    const Bot bot(BotRules::From(game.config(), game.drawing().DrawingCancellationZoneHeight));
    Played played;
    for (int turn = 0; turn < kTurns; ++turn) {
        EXPECT_TRUE(game.Settle()) << c.name << " turn " << turn;
        std::vector<Int2> drawing =
            drawings.empty() ? bot.ChooseDrawing(Occupancy::Of(game.gm().GridObjects), nullptr)
                             : drawings[size_t(turn)];
        played.drawings.push_back(drawing);
        game.Draw(drawing);
        if (c.pauses) {
            game.Steps(3);
            GameMenuController* menus = game.session().Menus();
            EXPECT_NE(menus, nullptr);
            if (!menus) break;
            menus->Pause();
            game.session().Wait(1.0);
            menus->Resume();
        }
        EXPECT_TRUE(game.Settle()) << c.name << " turn " << turn;
        played.transcript += Transcript(game, events);
        events.clear();
    }
    game.session().GameEvents.Remove(&events, 0);
    PlayerSettings::Instance().Set(PlayerSetting::ReducedMotion, false);
    return played;
}

TEST(StepRateTest, TheSameDrawingsGiveTheSameGameAtEveryStepRateWithReducedMotionAndPauses) {
    const Played reference = Play({"60 Hz", 60, false, false}, {});
    ASSERT_EQ(reference.drawings.size(), size_t(kTurns));
    const StepCase cases[] = {
        {"30 Hz", 30, false, false},
        {"120 Hz", 120, false, false},
        {"144 Hz", 144, false, false},
        {"60 Hz reduced motion", 60, true, false},
        {"144 Hz reduced motion", 144, true, false},
        {"60 Hz with pauses", 60, false, true},
        {"30 Hz reduced motion with pauses", 30, true, true},
    };
    for (const StepCase& c : cases) {
        const Played again = Play(c, reference.drawings);
        EXPECT_EQ(again.transcript, reference.transcript) << c.name;
    }
}

}  // namespace
}  // namespace upshot::test
