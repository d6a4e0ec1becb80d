// The replay viewer: a watched replay plays the recorded game to its result at every speed,
// through pauses and whatever the player's own pointer does, touches nothing of the player's
// saved data, and ends on the summary whose Play this board starts the same board as the
// player's own game. A file the game cannot play is refused with one line and a message in the
// window; a link plays the same game as its file, and a link of other data is refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/CommandLine.h"
#include "app/GameSession.h"
#include "app/ReplayPlayer.h"
#include "app/ReplayVerifier.h"
#include "app/ReplayViewer.h"
#include "app/Version.h"
#include "game/GameInProgress.h"
#include "game/GameManager.h"
#include "platform/KeyValueStore.h"
#include "support/FileText.h"
#include "support/RecordedReplays.h"
#include "support/TempDir.h"
#include "ui/GameMenuController.h"

namespace upshot::test {
namespace {

namespace fs = std::filesystem;

/// Every file below `dir` with its content.
std::map<std::string, std::string> FolderContent(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = ReadText(e.path());
    return files;
}

/// Free play on seed 11 from the tutorial on, played by the built-in player.
const std::string& FreeReplay() {
    static const std::string text =
        RecordedReplay({"--seed", "11", "--autoplay", "12"}, "game-000001.json");
    return text;
}

/// The player's own game in `saveDir`: free play on seed 3 without the tutorial.
GameSessionOptions OwnGame(const std::string& saveDir) {
    GameSessionOptions o;
    o.saveDir = saveDir;
    o.seed = 3;
    o.tutorial = false;
    return o;
}

/// A save folder with a player's history: a game in progress (its replay kept so far).
void PlayOwnGames(const std::string& saveDir) {
    GameSessionOptions o = OwnGame(saveDir);
    o.capabilities.RecordReplays = true;
    GameSession session(std::move(o));
    session.Start();
    for (int x : {0, 7}) {
        ASSERT_TRUE(session.Settle());
        session.Draw({{x, 1}, {x, 2}, {x, 3}, {x, 4}});
    }
    ASSERT_TRUE(session.Settle());
    KeyValueStore::ResetInstance();
}

/// A session over the save folder `saveDir` watching `replay`, started and one frame on; with
/// `resume` the player's game in progress waits under the replay, as in the window.
std::unique_ptr<GameSession> Watch(const Replay& replay, const std::string& saveDir, bool resume,
                                   bool recordReplays) {
    GameSessionOptions o;
    o.saveDir = saveDir;
    o.resume = resume;
    o.capabilities.RecordReplays = recordReplays;
    auto session = std::make_unique<GameSession>(std::move(o));
    ReplayViewer::WatchNext(*session, replay);
    session->Start();
    session->Step();
    return session;
}

/// Plays the watched replay out at 4x, a window's frames of the viewer's steps each.
void WatchToEnd(GameSession& session) {
    session.Menus()->Act("WatchSpeed4");
    const ReplayViewer* viewer = ReplayViewer::Of(session.engine());
    for (int frame = 0; viewer && !viewer->Done() && frame < 60000; ++frame)
        for (int i = 0, n = session.engine().StepsPerFrame(); i < n; ++i) session.Step();
}

TEST(ReplayViewerTest, PlaysTheRecordedGameAtEverySpeedThroughPausesAndThePlayersPointer) {
    struct Case {
        const char* what;
        const std::string& replay;
        const char* speed;
        bool playerPresses;
        bool pauses;
    };
    const Case cases[] = {
        {"daily at 1x", DailyReplay(), "WatchSpeed1", false, false},
        {"daily at 4x, the player pressing over the board, paused", DailyReplay(), "WatchSpeed4",
         true, true},
        {"free play at 2x, the player pressing over the board", FreeReplay(), "WatchSpeed2", true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VerifiedReplay expected = VerifyReplay(c.replay, ShippedVerifierData());
        ASSERT_TRUE(expected.Matches);
        TempDir save;
        PlayOwnGames(save.Path());
        const auto before = FolderContent(save.Path());
        ASSERT_TRUE(before.count("replays/game-000001.json")) << "the player's own replay";
        ASSERT_TRUE(before.count("game.json"));
        ASSERT_NE(before.at("game.json").find("\"board\""), std::string::npos)
            << "the player's game in progress, which the window would resume: "
            << before.at("game.json");

        const Replay replay = Replay::Parse(c.replay);
        const auto watching = Watch(replay, save.Path(), /*resume=*/true, /*recordReplays=*/true);
        GameSession& session = *watching;
        Engine& engine = session.engine();
        ReplayViewer* viewer = ReplayViewer::Of(engine);
        ASSERT_NE(viewer, nullptr);
        GameMenuController* menus = session.Menus();
        ASSERT_NE(menus, nullptr);
        EXPECT_TRUE(menus->Watching());
        menus->Act(c.speed);
        const int speed = c.speed[10] - '0';
        EXPECT_EQ(engine.StepsPerFrame(), speed);
        int pausedAtTurn = -1;
        for (int frame = 0; !viewer->Done() && frame < 60000; ++frame) {
            // A window runs the frame's steps, the player's events before them.
            if (c.playerPresses) {
                const Int2 cell(frame / 5 % 8, 1 + frame / 40 % 3);
                if (frame % 5 == 0) engine.InputEvents().PointerDown(session.CellToScreen(cell));
                if (frame % 5 == 2)
                    engine.InputEvents().PointerMove(session.CellToScreen(cell + Int2(0, 1)));
                if (frame % 5 == 3) engine.InputEvents().PointerUp(session.CellToScreen(cell));
            }
            if (c.pauses && frame == 400) {
                menus->Act("WatchPause");
                pausedAtTurn = session.gm().TurnsInScene();
            }
            if (c.pauses && frame > 400 && frame < 700) {
                ASSERT_EQ(session.gm().TurnsInScene(), pausedAtTurn) << "paused at frame " << frame;
            }
            if (c.pauses && frame == 700) menus->Act("WatchPause");
            for (int i = 0, n = engine.StepsPerFrame(); i < n; ++i) session.Step();
        }
        ASSERT_TRUE(viewer->Done());
        EXPECT_EQ(viewer->Problem(), "");
        EXPECT_EQ(viewer->ResultLine(), Replay::ResultLine(expected.Mode, expected.Result));
        EXPECT_EQ(session.gm().TurnsInScene(), int(replay.Turns.size()));
        EXPECT_EQ(menus->OpenPanel(), PanelNameID::GameoverLose) << "it ends on the summary";
        // The summary tells the watched game's figures, none of the player's own (their bests,
        // their day and streak, which this save folder has).
        const std::string summary = menus->ValueText("Summary");
        EXPECT_NE(summary.find("Score: <b>" + std::to_string(expected.Result.Score) + "</b>"),
                  std::string::npos)
            << summary;
        EXPECT_NE(summary.find("Rows cleared: <b>" + std::to_string(expected.Result.Rows)),
                  std::string::npos)
            << summary;
        if (replay.Mode.IsDaily()) {
            EXPECT_NE(summary.find("(a replay)"), std::string::npos);
        }
        for (const char* own : {"(best", "Best this day", "Days in a row"}) {
            EXPECT_EQ(summary.find(own), std::string::npos) << own << " in: " << summary;
        }
        EXPECT_EQ(menus->LastGame().DataHash, Replay::DataHashNumber(session.data().RulesHash))
            << "its link names the data";
        session.Steps(30);
        EXPECT_EQ(FolderContent(save.Path()), before)
            << "no stats, game in progress, daily record, replay or flag of the player changed";
    }
}

TEST(ReplayViewerTest, PlayThisBoardStartsTheSameBoardAsThePlayersOwnGame) {
    const Replay replay = Replay::Parse(FreeReplay());
    TempDir save;
    const auto watching = Watch(replay, save.Path(), /*resume=*/false, /*recordReplays=*/true);
    GameSession& session = *watching;
    ReplayViewer* viewer = ReplayViewer::Of(session.engine());
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(replay.Tutorial) << "the free game began with the tutorial";
    WatchToEnd(session);
    ASSERT_TRUE(viewer->Done());
    // The player's pointer drew nothing while the replay was watched.
    EXPECT_TRUE(session.engine().BoardInputSeparate());

    session.Menus()->Act("PlayBoard");
    session.Steps(2);
    ASSERT_TRUE(session.Settle());
    EXPECT_EQ(ReplayViewer::Of(session.engine()), nullptr);
    EXPECT_FALSE(session.gm().Watched());
    EXPECT_EQ(session.gm().Mode().Seed, replay.Mode.Seed);
    EXPECT_FALSE(session.engine().BoardInputSeparate());
    EXPECT_EQ(session.engine().StepsPerFrame(), 1);
    EXPECT_FALSE(session.Menus()->Watching());
    // The same board: the recorded first drawing is taken and gives the recorded first turn.
    session.Draw(replay.Turns[0]);
    ASSERT_TRUE(session.Settle());
    EXPECT_EQ(session.gm().TurnsInScene(), 1) << "the player's own pointer draws again";
    KeyValueStore::ResetInstance();
}

// A replay asked for while the player's own game with progress is on the board (the page's
// leaderboard row, a link opened in the running page) asks first: no keeps the game as it was,
// running again; yes watches, the game saved to come back. Without progress it watches at once.
TEST(ReplayViewerTest, AReplayOverThePlayersGameAsksFirstAndNoKeepsTheGame) {
    const Replay replay = Replay::Parse(FreeReplay());
    // A game the rules have just ended (lost, its lose popup still running) is not at stake.
    {
        TempDir save;
        GameSession session(OwnGame(save.Path()));
        session.Start();
        ASSERT_TRUE(session.Settle());
        std::vector<std::string> losing(16, "........");
        losing[9] = "....1...";  // one descent from the lose row
        session.SetBoard(losing);
        session.Draw({{0, 1}, {0, 2}, {0, 3}, {0, 4}});
        for (int frame = 0; frame < 600 && !session.gm().LastGame().Lost; ++frame) session.Step();
        ASSERT_TRUE(session.gm().LastGame().Lost);
        ASSERT_EQ(session.Menus()->OpenPanel(), std::nullopt) << "the lose popup runs";
        EXPECT_FALSE(session.Menus()->OwnGameAtStake());
        ReplayViewer::AskToWatch(session, replay);
        session.Steps(2);
        EXPECT_NE(ReplayViewer::Of(session.engine()), nullptr) << "watched at once";
        KeyValueStore::ResetInstance();
    }
    for (bool progress : {false, true}) {
        SCOPED_TRACE(progress ? "a game with progress" : "a game not begun");
        TempDir save;
        GameSession session(OwnGame(save.Path()));
        session.Start();
        ASSERT_TRUE(session.Settle());
        if (progress) {
            session.Draw({{0, 1}, {0, 2}, {0, 3}, {0, 4}});
            ASSERT_TRUE(session.Settle());
        }
        GameMenuController* menus = session.Menus();
        const std::vector<std::string> board = session.Board();
        EXPECT_EQ(menus->OwnGameAtStake(), progress);
        ReplayViewer::AskToWatch(session, replay);
        session.Steps(2);
        if (!progress) {
            ASSERT_NE(ReplayViewer::Of(session.engine()), nullptr) << "watched at once";
            KeyValueStore::ResetInstance();
            continue;
        }
        EXPECT_EQ(ReplayViewer::Of(session.engine()), nullptr);
        EXPECT_EQ(menus->OpenPanel(), PanelNameID::ConfirmWatch);
        EXPECT_EQ(session.engine().Time().TimeScale, 0) << "the game waits for the answer";
        session.Steps(30);  // the panel fades in on real time
        menus->Act("Back");
        session.Steps(30);
        EXPECT_EQ(menus->OpenPanel(), std::nullopt);
        EXPECT_EQ(session.engine().Time().TimeScale, 1);
        EXPECT_EQ(session.Menus(), menus) << "the same scene";
        EXPECT_EQ(session.Board(), board);
        EXPECT_EQ(menus->CurrentGame().Turns, 1);
        session.Draw({{7, 1}, {7, 2}, {7, 3}, {7, 4}});
        ASSERT_TRUE(session.Settle());
        EXPECT_EQ(menus->CurrentGame().Turns, 2) << "the game plays on";

        // A second request is answered yes: the replay plays, the player's game saved.
        ReplayViewer::AskToWatch(session, replay);
        session.Steps(30);
        ASSERT_EQ(menus->OpenPanel(), PanelNameID::ConfirmWatch);
        menus->Act("Confirm");
        session.Steps(2);
        ASSERT_NE(ReplayViewer::Of(session.engine()), nullptr);
        EXPECT_TRUE(session.Menus()->Watching());
        const auto left = GameInProgress::Load();
        ASSERT_TRUE(left.has_value());
        EXPECT_EQ(left->Result.Turns, 2) << "the player's game waits in the save";
        KeyValueStore::ResetInstance();
    }
}

// A new game of the player's from a watched replay (Play this board, the pause's Restart or
// mode button) ends their own game waiting in the save, so it asks first: Keep my game leaves
// the save as it was and the watched game's panel open.
TEST(ReplayViewerTest, ANewGameFromAWatchedReplayAsksBeforeItEndsThePlayersSavedGame) {
    const Replay replay = Replay::Parse(FreeReplay());
    const char* ways[] = {"PlayBoard", "AskRestart", "Mode"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        TempDir save;
        PlayOwnGames(save.Path());
        const std::string saved = ReadText(save.Path() + "/game.json");
        ASSERT_NE(saved.find("\"board\""), std::string::npos) << saved;
        const auto watching = Watch(replay, save.Path(), /*resume=*/true, /*recordReplays=*/false);
        GameSession& session = *watching;
        ReplayViewer* viewer = ReplayViewer::Of(session.engine());
        ASSERT_NE(viewer, nullptr);
        GameMenuController* menus = session.Menus();
        PanelNameID from = PanelNameID::Pause;
        if (std::string(way) == "PlayBoard") {
            WatchToEnd(session);
            ASSERT_TRUE(viewer->Done());
            from = PanelNameID::GameoverLose;
        } else {
            menus->Pause();
        }
        session.Steps(30);
        ASSERT_EQ(menus->OpenPanel(), from);
        menus->Act(way);
        session.Steps(30);
        EXPECT_EQ(menus->OpenPanel(), PanelNameID::ConfirmNewGame);
        menus->Act("Back");
        session.Steps(30);
        EXPECT_EQ(menus->OpenPanel(), from) << "back where the player was";
        EXPECT_EQ(ReplayViewer::Of(session.engine()), viewer);
        EXPECT_EQ(ReadText(save.Path() + "/game.json"), saved) << "the saved game is kept";

        menus->Act(way);
        session.Steps(30);
        ASSERT_EQ(menus->OpenPanel(), PanelNameID::ConfirmNewGame);
        menus->Act("Confirm");
        session.Steps(2);
        ASSERT_TRUE(session.Settle());
        EXPECT_EQ(ReplayViewer::Of(session.engine()), nullptr);
        EXPECT_FALSE(session.Menus()->Watching());
        EXPECT_EQ(session.Menus()->CurrentGame().Turns, 0) << "a fresh game, no old record";
        EXPECT_FALSE(GameInProgress::Load().has_value()) << "the saved game has ended";
        KeyValueStore::ResetInstance();
    }
}

TEST(ReplayViewerTest, TheWindowRefusesAFileItCannotPlayWithOneLineAndAMessage) {
    const std::string good = DailyReplay();
    std::string otherData = good;
    const size_t at = otherData.find("\"data\":\"");
    ASSERT_NE(at, std::string::npos);
    otherData[at + 8] = otherData[at + 8] == '0' ? '1' : '0';
    struct Case {
        const char* what;
        std::optional<std::string> content;  ///< none: no file
        const char* line;                    ///< in the one line; "" for a file that plays
    };
    const Case cases[] = {
        {"a good replay", good, ""},
        {"cut short", good.substr(0, good.size() / 2), "not a replay"},
        {"of other designer data", otherData, "other designer data"},
        {"missing", std::nullopt, "cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string file = dir.Path() + "/r.json";
        if (c.content) std::ofstream(file, std::ios::binary) << *c.content;
        GameMenuController::ShowNotice("");
        WindowBackend backend;
        backend.displayAvailable = [] { return true; };
        bool watching = false;
        std::string notice;
        backend.runWindowed = [&](Engine& engine, const std::string&, Mixer*) {
            for (int i = 0; i < 5; ++i) engine.Step(1.0f / 60);
            watching = ReplayViewer::Of(engine) != nullptr;
            notice = GameMenuController::Notice();
            return 0;
        };
        std::istringstream in;
        std::ostringstream out, err;
        const int code = RunCommandLine({"--replay", file, "--save-dir", dir.Path() + "/save"}, in,
                                        out, err, backend);
        KeyValueStore::ResetInstance();
        EXPECT_EQ(code, 0) << "the window ran";
        const bool refused = *c.line != '\0';
        EXPECT_EQ(watching, !refused);
        if (!refused) {
            EXPECT_EQ(err.str().find("upshot:"), std::string::npos) << err.str();
            EXPECT_EQ(notice, "");
            continue;
        }
        const std::string e = err.str();
        ASSERT_NE(e.find("upshot: "), std::string::npos) << e;
        const std::string line = e.substr(e.find("upshot: "));
        EXPECT_NE(line.find(c.line), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
        EXPECT_NE(notice.find("can't be played back"), std::string::npos) << notice;
    }
    GameMenuController::ShowNotice("");
}

TEST(ReplayViewerTest, ALinkPlaysItsFilesGameAndALinkOfOtherDataIsRefusedAsAFileIs) {
    const Replay file = Replay::Parse(DailyReplay());
    const std::string hash = ShippedVerifierData().Scene->RulesHash;
    const int width = ShippedVerifierData().Scene->Configuration->GridSize.x;
    const SharedGame link = file.ToLink(width);
    ASSERT_EQ(link.DataHash, Replay::DataHashNumber(hash));
    ASSERT_NE(link.DataHash, 0u);
    std::string problem;
    const auto decoded = ShareLink::Decode(ShareLink::Encode(link), problem);
    ASSERT_TRUE(decoded) << problem;
    {
        const Replay fromLink = Replay::FromLink(*decoded, Version(), hash, width);
        TempDir save;
        GameSessionOptions o;
        o.saveDir = save.Path();
        ReplayPlayer::Prepare(o, fromLink);
        GameSession session(std::move(o));
        session.Start();
        ReplayPlayer player(session, fromLink);
        EXPECT_EQ(player.PlayToEnd(), file.Result);
        KeyValueStore::ResetInstance();
    }
    SharedGame otherData = link, otherWidth = link, wrongSeed = link, unnamed = link;
    otherData.DataHash ^= 1;
    otherWidth.GridWidth = width + 1;
    wrongSeed.Seed ^= 1;
    unnamed.DataHash = 0;
    struct Case {
        const char* what;
        const SharedGame& game;
        std::optional<ReplayErrorKind> refused;
    };
    const Case cases[] = {
        {"other designer data", otherData, ReplayErrorKind::OtherData},
        {"a board of another width", otherWidth, ReplayErrorKind::OtherData},
        {"a daily board on another seed", wrongSeed, ReplayErrorKind::WrongSeed},
        {"made before links named their data", unnamed, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            const Replay r = Replay::FromLink(c.game, Version(), hash, width);
            EXPECT_FALSE(c.refused) << "accepted";
            EXPECT_EQ(r.Turns, file.Turns);
        } catch (const ReplayError& e) {
            ASSERT_TRUE(c.refused) << e.what();
            EXPECT_EQ(e.Kind(), *c.refused) << e.what();
        }
    }
}

}  // namespace
}  // namespace upshot::test
