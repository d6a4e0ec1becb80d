// A game left by a quit or a crash is rebuilt from the drawings saved with it: it plays on as
// the game that was never left (the same board after every later turn, the same replay), its
// rows count once in the lifetime stats, and a saved board that cannot be rebuilt is set aside
// with one warning while its record goes on on a fresh board.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "app/Bot.h"
#include "app/Replay.h"
#include "app/ReplayRecorder.h"
#include "app/Version.h"
#include "game/GameInProgress.h"
#include "game/GameStats.h"
#include "missions/MissionController.h"
#include "platform/Storage.h"
#include "support/GameFixture.h"
#include "ui/GameMenuController.h"

namespace upshot::test {
namespace {

namespace fs = std::filesystem;
using Drawings = std::vector<std::vector<Int2>>;

constexpr uint32_t kSeed = 4711;

/// What a player sees of the game after a turn: the board, the mission, the tally and the
/// app's record of the game.
std::string Transcript(GameFixture& game) {
    std::ostringstream t;
    for (const std::string& row : game.Board()) t << row << '\n';
    const GameManager& gm = game.gm();
    const MissionController* mc = gm.MissionController();
    const Mission* mission = mc ? mc->CurrentMission() : nullptr;
    t << "missions " << (mc ? mc->MissionsCompleted() : -1) << " goal "
      << (mission ? mission->Text : "-") << "\nturn " << gm.TurnsInScene() << " game from "
      << gm.CurrentGameFirstTurn() << " score " << gm.CurrentGame().Score << " rows "
      << gm.CurrentGame().Rows << " over " << gm.GameOver() << '\n';
    if (const GameMenuController* menus = game.session().Menus())
        t << "record rows " << menus->CurrentGame().Rows << " turns " << menus->CurrentGame().Turns
          << " combos " << menus->CurrentGame().Combos << " missions "
          << menus->ValueText("Progress") << '\n';
    return t.str();
}

/// A careless player for the first `careless` turns (the worst drawing, so free play loses a
/// game early), the built-in player's best after.
std::vector<Int2> Choose(GameFixture& game, int turn, int careless) {
    const Bot bot(BotRules::From(game.config(), game.drawing().DrawingCancellationZoneHeight));
    const Occupancy board = Occupancy::Of(game.gm().GridObjects);
    if (turn >= careless) return bot.ChooseDrawing(board, nullptr);
    std::vector<Int2> worst;
    double worstScore = 0;
    for (const auto& d : bot.LegalDrawings(board, nullptr)) {
        const double score = bot.Score(bot.Simulate(board, d));
        if (worst.empty() || score < worstScore) {
            worst = d;
            worstScore = score;
        }
    }
    return worst;
}

/// Plays turns [from, to): the given drawings, or the chooser's when `drawings` runs short
/// (they are added to it); returns the transcript after each.
std::vector<std::string> Play(GameFixture& game, Drawings& drawings, int from, int to,
                              int careless) {
    std::vector<std::string> after;
    for (int turn = from; turn < to && !game.gm().GameOver(); ++turn) {
        EXPECT_TRUE(game.Settle()) << "turn " << turn;
        if (int(drawings.size()) <= turn) drawings.push_back(Choose(game, turn, careless));
        game.Draw(drawings[size_t(turn)]);
        EXPECT_TRUE(game.Settle()) << "turn " << turn;
        after.push_back(Transcript(game));
    }
    return after;
}

/// The files of a save folder's replays, by name.
std::map<std::string, std::string> Replays(const std::string& saveDir) {
    std::map<std::string, std::string> files;
    const fs::path dir = fs::path(saveDir) / "replays";
    if (!fs::exists(dir)) return files;
    for (const auto& entry : fs::directory_iterator(dir))
        files[entry.path().filename().string()] = Storage::ReadAllText(entry.path().string());
    return files;
}

GameStats StatsIn(const std::string& saveDir) {
    Storage::SetPersistentDataPath(saveDir);
    return GameStats::Load();
}

GameOptions Options(const std::optional<GameMode>& mode, const std::string& saveDir) {
    GameOptions o = GameOptions().Seed(kSeed).SaveDir(saveDir).RecordReplays();
    if (mode) o.Mode(*mode);
    return o;
}

struct ResumeCase {
    const char* name;
    std::optional<GameMode> mode;
    int cutAfter;  ///< turns played before the game is left
    int turns;     ///< turns of the whole game
    int careless;  ///< turns of careless play at the start
};

TEST(GameSessionResumeTest, AGameLeftByAQuitOrACrashPlaysOnAsTheGameNeverLeft) {
    const ResumeCase cases[] = {
        // Free play loses a game early, so the board rebuilt holds an ended game before the
        // one in progress.
        {"free play", std::nullopt, 22, 30, 14},
        // A daily game is played to its end after the resume: its finished replay is whole.
        {"daily", GameMode::Daily(CalendarDate{2026, 12, 25}), 12, 1000, 0},
    };
    for (const ResumeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir referenceDir, quitDir, crashDir;
        Drawings drawings;
        std::vector<std::string> reference;
        {
            GameFixture game(Options(c.mode, referenceDir.Path()));
            reference = Play(game, drawings, 0, c.turns, c.careless);
            if (!c.mode) {
                ASSERT_GT(game.gm().CurrentGameFirstTurn(), 0)
                    << "the careless turns lose no game: the case tests less than it says";
            }
        }
        const int total = int(reference.size());
        ASSERT_GT(total, c.cutAfter);
        {
            GameFixture game(Options(c.mode, quitDir.Path()));
            Play(game, drawings, 0, c.cutAfter, c.careless);
            // A crash now keeps what the last turn saved, and nothing the end of the app saves.
            fs::copy(quitDir.Path(), crashDir.Path(), fs::copy_options::recursive);
            // The pause panel's Quit ends the app (the window closes); its next start resumes.
            game.session().Menus()->Pause();
            game.Steps(2);
            game.session().Menus()->Act("Quit");
            EXPECT_TRUE(game.engine().QuitRequested());
        }
        for (const std::string* dir : {&quitDir.Path(), &crashDir.Path()}) {
            SCOPED_TRACE(*dir == quitDir.Path() ? "after a quit" : "after a crash");
            GameFixture game(Options(c.mode, *dir).Resume());
            EXPECT_EQ(game.session().TurnsRebuilt(), c.cutAfter);
            EXPECT_TRUE(game.analytics().empty()) << "the rebuilt missions were reported before";
            EXPECT_EQ(game.log().Count(LogLevel::Warning), 0);
            EXPECT_EQ(Transcript(game), reference[size_t(c.cutAfter - 1)]);
            const std::vector<std::string> after = Play(game, drawings, c.cutAfter, total, 0);
            ASSERT_EQ(after.size(), size_t(total - c.cutAfter));
            for (size_t i = 0; i < after.size(); ++i)
                EXPECT_EQ(after[i], reference[size_t(c.cutAfter) + i])
                    << "turn " << c.cutAfter + int(i) + 1;
        }
        // The replays kept are the uninterrupted game's: the resumed game saved whole, once.
        const auto kept = Replays(referenceDir.Path());
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(Replays(quitDir.Path()), kept);
        EXPECT_EQ(Replays(crashDir.Path()), kept);
        // The rebuild counted nothing again.
        const GameStats stats = StatsIn(referenceDir.Path());
        for (const std::string* dir : {&quitDir.Path(), &crashDir.Path()}) {
            const GameStats again = StatsIn(*dir);
            EXPECT_EQ(again.TotalRows, stats.TotalRows) << *dir;
            EXPECT_EQ(again.GamesPlayed, stats.GamesPlayed) << *dir;
            EXPECT_EQ(again.BestRows, stats.BestRows) << *dir;
            EXPECT_EQ(again.BestScore, stats.BestScore) << *dir;
        }
    }
}

TEST(GameSessionResumeTest, ATutorialCutOffStartsAgainAndTheGameAfterItIsRebuiltWithIt) {
    {
        // Without its figures the tutorial's drawing clears nothing: the tutorial goes on.
        TempDir save;
        const auto options = [&] {
            return GameOptions()
                .Set("TutorialMode", "Once")
                .Seed(kSeed)
                .SaveDir(save.Path())
                .Edit([](SceneData& d) { d.Configuration->TutorialFigures.clear(); });
        };
        {
            GameFixture game(options());
            ASSERT_TRUE(game.gm().IsTutorial());
            ASSERT_TRUE(game.Settle());
            game.Draw(game.config().TutorialAllowedDrawPoints);
            ASSERT_TRUE(game.Settle());
            ASSERT_TRUE(game.gm().IsTutorial());
        }
        GameFixture game(options().Resume());
        EXPECT_EQ(game.session().TurnsRebuilt(), 0);
        EXPECT_TRUE(game.gm().IsTutorial()) << "the tutorial starts again";
        EXPECT_EQ(game.gm().TurnsInScene(), 0);
        EXPECT_EQ(game.log().Count(LogLevel::Warning), 0);
    }
    TempDir save;
    const auto options = [&] {
        return GameOptions().Set("TutorialMode", "Once").Seed(kSeed).SaveDir(save.Path());
    };
    Drawings drawings;
    std::string left;
    {
        GameFixture game(options());
        ASSERT_TRUE(game.gm().IsTutorial());
        drawings.push_back(game.config().TutorialAllowedDrawPoints);
        Play(game, drawings, 0, 3, 0);
        ASSERT_FALSE(game.gm().IsTutorial());
        left = Transcript(game);
    }
    GameFixture game(options().Resume());
    EXPECT_EQ(game.session().TurnsRebuilt(), 3);
    EXPECT_FALSE(game.gm().IsTutorial());
    EXPECT_EQ(Transcript(game), left);
}

// "Game resumed" is about the game that came back: a new game started while it is still up, or
// the next session in the same process, starts without it.
TEST(GameSessionResumeTest, TheWordThatAGameCameBackGoesWithThatGame) {
    struct Case {
        const char* name;
        bool newSession;  ///< the game ends with its session (otherwise a new game is started)
    };
    const Case cases[] = {{"a new game", false}, {"the next session", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir save;
        {
            Drawings drawings;
            GameFixture game(Options(std::nullopt, save.Path()));
            Play(game, drawings, 0, 1, 0);
        }
        auto game = std::make_unique<GameFixture>(Options(std::nullopt, save.Path()).Resume());
        ASSERT_EQ(game->session().TurnsRebuilt(), 1);
        game->Steps(1);
        const std::string resumed = game->data().Menus.ResumedNotice;
        ASSERT_EQ(game->session().Menus()->ValueText("Notice"), resumed);
        if (c.newSession) {
            game.reset();
            game = std::make_unique<GameFixture>(GameOptions().Seed(kSeed));
        } else {
            game->session().Menus()->Pause();
            game->Steps(2);
            game->session().Menus()->Act("Restart");
            game->Steps(2);
            ASSERT_EQ(game->session().Menus()->CurrentGame().Turns, 0) << "a new game";
        }
        game->Steps(1);
        EXPECT_EQ(GameMenuController::Notice(), "");
        EXPECT_EQ(game->session().Menus()->ValueText("Notice"), "");
    }
}

// A message waiting for the first scene (a link the page refused as it opened) is not put
// aside by the word that the saved game came back: the player learns why the link did not play.
TEST(GameSessionResumeTest, AWaitingMessageIsNotReplacedByTheWordThatTheGameCameBack) {
    TempDir save;
    {
        Drawings drawings;
        GameFixture game(Options(std::nullopt, save.Path()));
        Play(game, drawings, 0, 1, 0);
    }
    GameFixture game(Options(std::nullopt, save.Path()).Resume().Deferred());
    const std::string refused = "That link can't be played back: it is cut short";
    GameMenuController::ShowNotice(refused);
    game.Start();
    ASSERT_EQ(game.session().TurnsRebuilt(), 1);
    game.Steps(1);
    EXPECT_EQ(game.session().Menus()->ValueText("Notice"), refused);
}

/// game.json of a game with `turns` drawings of free play on kSeed, as this build saves it.
std::string SavedGame(const Drawings& turns, const std::string& dataHash,
                      const std::string& version, bool rebuilding = false) {
    GameInProgress game;
    game.Rebuilding = rebuilding;
    game.Result.Rows = 4;
    game.Result.Turns = int(turns.size());
    GameInProgress::SavedBoard board;
    board.Mode = GameMode::FreePlay(kSeed);
    board.DataHash = dataHash;
    board.GameVersion = version;
    board.Turns = turns;
    game.Board = board;
    return game.ToJson();
}

TEST(GameSessionResumeTest, ABoardThatCannotBeRebuiltIsSetAsideOnceAndTheRecordGoesOn) {
    // The fresh board of the session's own seed, and a good drawing on it.
    std::vector<std::string> fresh;
    std::string dataHash, version;
    Drawings good;
    {
        GameFixture game(GameOptions().Seed(kSeed));
        ASSERT_TRUE(game.Settle());
        fresh = game.Board();
        good.push_back(Choose(game, 0, 0));
        dataHash = game.data().RulesHash;
        version = Version();
    }
    const Drawings refused = {{{0, 0}, {0, 1}, {3, 3}, {5, 0}}};
    struct Case {
        const char* name;
        std::string text;
        bool setAside;
    };
    const Case cases[] = {
        {"an older file, without the board", R"({"version":1,"game":{"rows":4,"turns":3}})", false},
        {"a damaged board", R"({"version":1,"game":{"rows":4,"turns":3},"board":{"mode":"x"}})",
         true},
        {"a board of other data", SavedGame(good, "other", version), true},
        {"a board of another version", SavedGame(good, dataHash, "0.0.0-other"), true},
        {"a drawing the game refuses", SavedGame(refused, dataHash, version), true},
        // The process stopped in the middle of the last start's rebuild.
        {"a rebuild that never ended", SavedGame(good, dataHash, version, true), true},
        {"a good board", SavedGame(good, dataHash, version), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir save;
        Storage::SetPersistentDataPath(save.Path());
        Storage::WriteAllText(GameInProgress::FilePath(), c.text);
        GameFixture game(GameOptions().Seed(kSeed).SaveDir(save.Path()).Resume().RecordReplays());
        const bool rebuilt = !c.setAside && c.text.find("board") != std::string::npos;
        EXPECT_EQ(game.session().TurnsRebuilt(), rebuilt ? 1 : 0);
        // A game that comes back says so (the panels' data's words) for a few seconds; a
        // fresh board says nothing.
        game.Steps(1);
        EXPECT_EQ(game.session().Menus()->ValueText("Notice"), rebuilt ? "Game resumed" : "");
        ASSERT_TRUE(game.Settle());
        if (!rebuilt) {
            EXPECT_EQ(game.Board(), fresh) << "a fresh board of the session's seed";
        }
        EXPECT_EQ(game.session().Menus()->CurrentGame().Rows, 4) << "the record goes on";
        const auto left = GameInProgress::Load();
        ASSERT_TRUE(left.has_value());
        EXPECT_FALSE(left->Rebuilding) << "a rebuild that ended is not marked as running";
        const std::vector<std::string> warnings = game.log().Texts(LogLevel::Warning);
        if (c.setAside) {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find("cannot be rebuilt"), std::string::npos) << warnings[0];
            // Kept as it was, but for the mark of the rebuild tried.
            const auto unmarked = [](std::string text) {
                const std::string mark = R"(,"rebuilding":true)";
                if (const size_t at = text.find(mark); at != std::string::npos)
                    text.erase(at, mark.size());
                return text;
            };
            EXPECT_EQ(unmarked(Storage::ReadAllText(GameInProgress::CorruptCopyPath())),
                      unmarked(c.text));
            EXPECT_FALSE(left->Board.has_value()) << "set aside once, not tried again";
            EXPECT_EQ(left->Result.Rows, 4);
        } else {
            EXPECT_TRUE(warnings.empty());
        }
        game.Wait(game.data().Menus.ResumedNoticeSeconds + 0.5);
        EXPECT_EQ(game.session().Menus()->ValueText("Notice"), "") << "the word goes";
        EXPECT_TRUE(Replays(save.Path()).empty()) << "a rebuild cut off saves no replay";
    }
}

}  // namespace
}  // namespace upshot::test
