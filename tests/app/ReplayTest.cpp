// Replays: a game is recorded as it is played, plays back to the same result at any step rate,
// and a damaged, foreign or forged replay is refused with one line and its category.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/Bot.h"
#include "app/CommandLine.h"
#include "app/ReplayPlayer.h"
#include "app/ReplayRecorder.h"
#include "app/ReplayVerifier.h"
#include "app/Version.h"
#include "platform/KeyValueStore.h"
#include "platform/Storage.h"
#include "support/DataOverlay.h"
#include "support/FileText.h"
#include "support/RecordedReplays.h"
#include "support/TempDir.h"
#include "ui/GameMenuController.h"

namespace upshot::test {
namespace {

namespace fs = std::filesystem;

/// Plays a recorded session: free play on seed 5 whose drawings, up one edge column and then
/// the other, lose the first game after a few turns; play goes on past the summary. Returns the
/// replays the session kept (the lost game, then the game cut short by the session's end).
std::vector<std::string> RecordFreePlay(int turns) {
    // Declared outside the session's block so that the folder outlives the session, which keeps
    // its last, unfinished game when it ends.
    TempDir save;
    {
        GameSessionOptions o;
        o.saveDir = save.Path();
        o.seed = 5;
        o.tutorial = false;
        o.capabilities.RecordReplays = true;
        GameSession session(std::move(o));
        session.Start();
        for (int i = 0; i < turns; ++i) {
            // The board must be at rest before the menus are asked for a summary, and an open
            // summary must be continued before the next drawing. The menus are fetched anew every
            // turn, as going on may replace them.
            EXPECT_TRUE(session.Settle());
            if (GameMenuController* menus = session.Menus();
                menus && menus->OpenPanel() == PanelNameID::GameoverLose)
                menus->Continue();
            // Even turns draw in column 0 and odd turns in column 7: i = 3 gives 3 % 2 * 7 = 7.
            // The four cells run up rows 1 to 4.
            const int x = i % 2 * 7;
            session.Draw({{x, 1}, {x, 2}, {x, 3}, {x, 4}});
        }
        EXPECT_TRUE(session.Settle());
    }
    // The key-value store is one shared instance, so it is reset once the session is gone and
    // before the temporary folder is removed.
    KeyValueStore::ResetInstance();
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(save.Path() + "/replays"))
        files.push_back(e.path().string());
    // A directory is listed in no particular order. The numbers in the file names are padded with
    // zeros, so sorting by name gives the order in which the games were kept.
    std::sort(files.begin(), files.end());
    std::vector<std::string> texts;
    for (const auto& f : files) texts.push_back(ReadText(f));
    return texts;
}

TEST(ReplayTest, AGameAfterALossReplaysFromItsBoardsStartToItsOwnResult) {
    const std::vector<std::string> replays = RecordFreePlay(8);
    ASSERT_GE(replays.size(), 2u) << "the lost games and the one cut short";
    // Running total of turns played in the games before the current one. A replay's Turns also
    // holds those earlier drawings, while Result.Turns counts its own game alone. If the first
    // game took 5 of the 8 turns and the second the other 3, the second has FirstTurn 5,
    // Result.Turns 3 and 8 entries in Turns.
    int firstTurn = 0;
    for (size_t i = 0; i < replays.size(); ++i) {
        const Replay r = Replay::Parse(replays[i]);
        const bool last = i + 1 == replays.size();
        // Every game but the last ended in a loss; the last was cut short by the end of the
        // session.
        EXPECT_EQ(r.Result.Lost, !last) << i;
        EXPECT_EQ(r.FirstTurn, firstTurn) << "game " << i << " began after the ones before";
        EXPECT_EQ(r.Turns.size(), size_t(firstTurn + r.Result.Turns)) << i;
        firstTurn += r.Result.Turns;
    }
    // No drawing is lost or counted twice where one game gives way to the next.
    EXPECT_EQ(firstTurn, 8);
    for (const std::string& text : replays) {
        const VerifiedReplay v = VerifyReplay(text, ShippedVerifierData());
        EXPECT_TRUE(v.Matches) << Replay::ResultLine(v.Mode, v.Result) << " vs "
                               << Replay::ResultLine(v.Mode, v.Recorded);
    }
}

TEST(ReplayTest, OneReplayGivesTheSameFinalStateAtEveryStepRateWithReducedMotion) {
    const Replay replay = Replay::Parse(DailyReplay());
    ASSERT_EQ(replay.Turns.size(), 30u);
    struct Case {
        int hz;
        bool reducedMotion;
    };
    // Filled by the first case, 60 Hz with full motion, and then compared with every case.
    std::string reference;
    for (const Case c : {Case{60, false}, Case{30, false}, Case{120, false}, Case{144, false},
                         Case{60, true}, Case{144, true}}) {
        TempDir save;
        GameSessionOptions o;
        o.saveDir = save.Path();
        o.hz = c.hz;
        // Runs before the options are moved into the session, because it sets them up for the
        // replay's own game.
        ReplayPlayer::Prepare(o, replay);
        GameSession session(std::move(o));
        // Set before Start so that the whole game runs under it. The settings are a shared
        // instance, so the end of the loop turns it off again for whatever runs next.
        PlayerSettings::Instance().Set(PlayerSetting::ReducedMotion, c.reducedMotion);
        session.Start();
        ReplayPlayer player(session, replay);
        const ReplayResult result = player.PlayToEnd();
        // The board's rows are added to the result line, so two runs with equal scores but
        // different blocks left on the board still count as different.
        std::string state = Replay::ResultLine(replay.Mode, result);
        for (const std::string& row : session.Board()) state += "\n" + row;
        if (reference.empty()) reference = state;
        EXPECT_EQ(state, reference) << c.hz << " Hz, reduced motion " << c.reducedMotion;
        EXPECT_EQ(result, replay.Result) << c.hz << " Hz";
        PlayerSettings::Instance().Set(PlayerSetting::ReducedMotion, false);
        KeyValueStore::ResetInstance();
    }
}

// Changes the first occurrence only. A missing `from` fails the test, because the unchanged text
// would otherwise be tried as if it had been damaged.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(ReplayTest, DamagedForeignAndForgedReplaysAreRefusedWithTheirCategory) {
    const std::string good = DailyReplay();
    const Replay parsed = Replay::Parse(good);
    // The first turn as the file spells it, quotes included: cells (3,1) and (3,2) become "3,1
    // 3,2". The cases below use it to find that turn and swap it, or to append it once more.
    const std::string firstTurn = "\"" + [&] {
        std::string t;
        for (Int2 c : parsed.Turns[0])
            t += (t.empty() ? "" : " ") + std::to_string(c.x) + "," + std::to_string(c.y);
        return t;
    }() + "\"";
    struct Case {
        const char* name;
        std::string bytes;
        ReplayErrorKind kind;
        const char* message;
    };
    // Most cases spoil one place of a good replay, so the refusal can be traced to that edit;
    // `message` need only be part of the error. The seed 4294967296 is 2^32, one more than 32
    // unsigned bits hold. The daily game has 30 turns, so appending one makes turn 31, after its
    // end.
    const Case cases[] = {
        {"empty", "", ReplayErrorKind::Malformed, "not a replay: the file is empty"},
        {"cut short", good.substr(0, good.size() / 2), ReplayErrorKind::Malformed,
         "not JSON (cut short or damaged)"},
        {"not an object", "[1,2]", ReplayErrorKind::Malformed, "not a JSON object"},
        {"no format", "{}", ReplayErrorKind::Malformed, "no \"format\""},
        {"a later format", Replaced(good, "\"format\":1", "\"format\":2"),
         ReplayErrorKind::OtherFormat, "replay of format 2; this game reads format 1"},
        {"another game version", Replaced(good, Version(), "0.0.9"), ReplayErrorKind::OtherGame,
         "replay recorded by upshot 0.0.9"},
        {"other designer data",
         Replaced(good, ShippedVerifierData().Scene->RulesHash, "0123456789abcdef"),
         ReplayErrorKind::OtherData, "replay recorded with other designer data"},
        {"a daily seed that is not the date's", Replaced(good, "\"seed\":1302768831", "\"seed\":7"),
         ReplayErrorKind::WrongSeed, "not that day's 1302768831"},
        {"an unknown field", Replaced(good, "{", "{\"cheat\":1,"), ReplayErrorKind::Malformed,
         "unknown field \"cheat\""},
        {"a cell that is not one", Replaced(good, firstTurn, "\"3;1 3,2 3,3 3,4\""),
         ReplayErrorKind::Malformed, "turn 1: '3;1 3,2 3,3 3,4' is not cells"},
        {"a negative cell", Replaced(good, firstTurn, "\"-1,1 0,1 1,1 2,1\""),
         ReplayErrorKind::Malformed, "is not cells"},
        {"a seed out of range", Replaced(good, "\"seed\":1302768831", "\"seed\":4294967296"),
         ReplayErrorKind::Malformed, "\"seed\" is out of range"},
        {"an unknown mode", Replaced(good, "\"mode\":\"daily\"", "\"mode\":\"weekly\""),
         ReplayErrorKind::Malformed, "\"mode\" is neither"},
        {"a cell outside the board", Replaced(good, firstTurn, "\"99,1 98,1 97,1 96,1\""),
         ReplayErrorKind::RefusedDrawing, "turn 1: cell 99,1 is outside the board"},
        {"cells that are no figure", Replaced(good, firstTurn, "\"0,1 2,1 4,1 6,1\""),
         ReplayErrorKind::RefusedDrawing, "turn 1: the game refused the drawing 0,1 2,1 4,1 6,1"},
        {"a turn after the daily game's end",
         Replaced(good, "\"],\"result\"", "\"," + firstTurn + "],\"result\""),
         ReplayErrorKind::RefusedDrawing, "turn 31: the game had already ended"},
        {"more bytes than any game", good + std::string(Replay::kMaxBytes, ' '),
         ReplayErrorKind::TooLarge, "replay too large"},
        {"more turns than any game",
         Replaced(
             good, "\"turns\":[",
             "\"turns\":[" +
                 [] {
                     std::string many;
                     // These turns go in front of the recorded 30, so the total is 20000 + 30,
                     // over the limit. The comma after the last one joins the list to the recorded
                     // turns.
                     for (int i = 0; i < Replay::kMaxTurns; ++i) many += "\"0,1\",";
                     return many;
                 }()),
         ReplayErrorKind::TooLarge, "turns (at most 20000)"},
    };
    for (const Case& c : cases) {
        try {
            // A refusal comes as an exception, so returning at all means the replay was accepted.
            VerifyReplay(c.bytes, ShippedVerifierData());
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const ReplayError& e) {
            EXPECT_EQ(e.Kind(), c.kind) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.name << ": " << e.what();
            // The message is printed as a single line, so it must hold no line break even when it
            // quotes text from the file.
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << c.name;
        }
    }
}

TEST(ReplayTest, AForgedResultIsReplayedToTheTrueOneAndTheCommandLineSaysSo) {
    const std::string good = DailyReplay();
    const Replay parsed = Replay::Parse(good);
    // Only the recorded score is changed. The turns stay as they were, so replaying them must
    // still give the true result.
    const std::string score = "\"score\":" + std::to_string(parsed.Result.Score);
    const std::string forged = Replaced(good, score, "\"score\":999999");
    const VerifiedReplay v = VerifyReplay(forged, ShippedVerifierData());
    EXPECT_FALSE(v.Matches);
    EXPECT_EQ(v.Result, parsed.Result) << "the rules' score, not the file's";
    EXPECT_EQ(v.Recorded.Score, 999999);
    EXPECT_EQ(v.Mode.Date.ToString(), "2026-12-25");

    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> extra;
        int code;
    };
    // Exit code 0 means the replay was played, 3 that --verify found another result than the
    // recorded one, and 2 that the file could not be read as a replay. Without --verify a forged
    // score still ends in 0.
    const Case cases[] = {{"as recorded", good, {"--verify"}, 0},
                          {"as recorded, not verified", forged, {}, 0},
                          {"a forged score", forged, {"--verify"}, 3},
                          {"cut short", good.substr(0, 40), {"--verify"}, 2}};
    for (const Case& c : cases) {
        const std::string file = dir.Path() + "/replay.json";
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the command line reads them. Opening it also empties the file left by the case
        // before.
        std::ofstream(file, std::ios::binary) << c.bytes;
        std::vector<std::string> args = {"--headless", "--replay", file};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        std::istringstream in;
        std::ostringstream out, err;
        EXPECT_EQ(RunCommandLine(args, in, out, err, {}), c.code) << c.name << err.str();
        if (c.code != 2) {
            // Even for the forged file the printed line is the replayed result, never the recorded
            // score.
            EXPECT_EQ(out.str(), Replay::ResultLine(parsed.Mode, parsed.Result) + "\n") << c.name;
        } else {
            EXPECT_EQ(out.str(), "") << c.name;
            EXPECT_NE(err.str().find("upshot: " + file + ": not a replay"), std::string::npos)
                << err.str();
        }
    }
}

// The missions' turn limit is a rule: a replay verifies with the data it was played with, names
// it by its hash (data without the limit is other data), and the same drawings without it give
// another game.
TEST(ReplayTest, TheMissionsTurnLimitIsPartOfTheRulesAReplayIsVerifiedWith) {
    const std::string good = DailyReplay();
    const Replay parsed = Replay::Parse(good);
    // The rest of the test compares play with and without a limit, so it needs shipped data that
    // has one.
    ASSERT_GT(ShippedVerifierData().Scene->Configuration->Rules.Missions.TurnLimit, 0)
        << "the shipped limit";
    EXPECT_TRUE(VerifyReplay(good, ShippedVerifierData()).Matches);

    nlohmann::json rules = ShippedJson("scenes/rules.json");
    // With the section gone the limit loads as 0, and the rules' hash changes with it. Both are
    // checked before they are relied on.
    rules.erase("Missions");
    const VerifierData noLimit =
        VerifierData::Load(DataOverlay().Write("scenes/rules.json", rules).Source());
    ASSERT_EQ(noLimit.Scene->Configuration->Rules.Missions.TurnLimit, 0);
    ASSERT_NE(noLimit.Scene->RulesHash, ShippedVerifierData().Scene->RulesHash);
    try {
        VerifyReplay(good, noLimit);
        ADD_FAILURE() << "a replay under the limit accepted by data without it";
    } catch (const ReplayError& e) {
        EXPECT_EQ(e.Kind(), ReplayErrorKind::OtherData) << e.what();
    }
    // Forced to play without the limit, the same drawings give another game (one that may end
    // before they do, or refuse one of them on a board that went otherwise).
    try {
        // Writing the other data's hash into the replay gets it past the data check, so that its
        // drawings are really played under the rules without a limit.
        const VerifiedReplay v = VerifyReplay(
            Replaced(good, ShippedVerifierData().Scene->RulesHash, noLimit.Scene->RulesHash),
            noLimit);
        EXPECT_FALSE(v.Matches);
        // The number of missions must differ too, which ties the new result to the limit.
        EXPECT_NE(v.Result.Missions, parsed.Result.Missions);
    } catch (const ReplayError& e) {
        EXPECT_EQ(e.Kind(), ReplayErrorKind::RefusedDrawing) << e.what();
    }
}

TEST(ReplayRecorderTest, KeepsTheLastTwentyGamesAndEachDaysBest) {
    TempDir save;
    // The recorder works out its folder from this path, so it is set before Folder or Save is
    // called.
    Storage::SetPersistentDataPath(save.Path());
    Replay r = Replay::Parse(DailyReplay());
    const std::string folder = ReplayRecorder::Folder();
    auto score = [&](const std::string& name) {
        return Replay::Parse(ReadText(folder + "/" + name)).Result.Score;
    };
    for (int i = 1; i <= 23; ++i) {
        // The fifth game is the best of the day. The eighteen lower scores saved after it must
        // leave the daily file alone.
        r.Result.Score = i == 5 ? 1000 : i;
        ReplayRecorder::Save(r);
    }
    std::vector<std::string> names = Storage::ListFiles(folder);
    // 23 games less the 20 kept leaves numbers 4 to 23, and the daily best is an extra file
    // outside that count. Its name sorts before the games' names.
    ASSERT_EQ(names.size(), 21u) << "20 games and the day's best";
    EXPECT_EQ(names.front(), "daily-2026-12-25.json");
    EXPECT_EQ(names[1], "game-000004.json") << "the three oldest went";
    EXPECT_EQ(names.back(), "game-000023.json");
    EXPECT_EQ(score("daily-2026-12-25.json"), 1000) << "a lower score later does not replace it";

    // A board of more turns than a replay may hold writes nothing that would be refused.
    Replay endless = r;
    // Keeps the 30 recorded turns and fills up with copies of the first until there is one turn
    // too many.
    endless.Turns.resize(size_t(Replay::kMaxTurns) + 1, r.Turns[0]);
    ReplayRecorder::Save(endless);
    // Comparing the whole list shows that the refused save added no file and also pushed out none
    // of the twenty.
    EXPECT_EQ(Storage::ListFiles(folder), names);

    // An unreadable best is kept aside, not lost, and replaced.
    Storage::WriteAllText(folder + "/daily-2026-12-25.json", "{\"format\":1,");
    // A score of 3 is far below the earlier 1000, yet it becomes the day's best, because the
    // cut-off file has no readable score to beat.
    r.Result.Score = 3;
    ReplayRecorder::Save(r);
    EXPECT_EQ(score("daily-2026-12-25.json"), 3);
    // The damaged bytes are found unchanged under the added .corrupt ending.
    EXPECT_EQ(ReadText(folder + "/daily-2026-12-25.json.corrupt"), "{\"format\":1,");
}

}  // namespace
}  // namespace upshot::test
