// The app around the board in the assembled game: the pause panel with the back key and focus
// loss, settings and back, restart from the pause (one game left, nothing leaked), the summary
// after a loss with the lasting stats, and what a script's dump tells of them.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/GameSession.h"
#include "app/SceneData.h"
#include "app/ScriptRunner.h"
#include "framework/gui/GUIPanel.h"
#include "framework/gui/GUISystem.h"
#include "framework/settings/PlayerSettings.h"
#include "game/GameInProgress.h"
#include "game/GameManager.h"
#include "game/GameStats.h"
#include "game/ShareLink.h"
#include "input/DrawingController.h"
#include "missions/MissionController.h"
#include "platform/Sharing.h"
#include "platform/Storage.h"
#include "platform/Ui.h"
#include "platform/UiCanvas.h"
#include "support/TempDir.h"
#include "ui/GameMenuController.h"

namespace upshot::test {
namespace {

// Fills a board up to its 16 rows with empty ones, the first string being the top row.
// Rows({"11....11"}) is a top row with a gap of four cells above 15 empty rows; strings past the
// sixteenth would be cut off.
std::vector<std::string> Rows(std::vector<std::string> top) {
    top.resize(16, "........");
    return top;
}

/// A block one row above the lose row: a turn that clears nothing brings it down into it.
std::vector<std::string> LosingBoard() {
    // Nine empty rows put the block at index 9 from the top, which is y = 15 - 9 = 6 counted from
    // the bottom.
    std::vector<std::string> rows(9, "........");
    rows.push_back("....1...");
    return Rows(rows);
}

// Runs the assembled game in a GameSession over a temporary save folder that lives as long as the
// test. Tests act through keys, focus events, drawings or the menu controller's own calls, then
// step frames and read the panel name, the texts and the stats. Calling Open() again stands for
// closing and reopening the app: the session is new, the folder is the same.
class GameMenuControllerTest : public ::testing::Test {
protected:
    GameMenuControllerTest() { Open(); }

    // A function of its own because ASSERT_TRUE returns from the function it stands in and cannot
    // be used in a constructor.
    void Open() {
        GameSessionOptions o;
        o.saveDir = save.Path();
        // The share link test expects this seed back from the decoded link.
        o.seed = 11;
        o.data.settingsOverrides = {{"TutorialMode", "Never"}};
        // Swaps in an edited copy of the configuration, leaving the object the data pointed to
        // unchanged. Two turns make a daily game short enough to play to its end in a test.
        o.editData = [](SceneData& d) {
            auto config = std::make_shared<GameConfiguration>(*d.Configuration);
            config->Rules.Daily.Turns = 2;
            d.Configuration = config;
        };
        // Destroys the old session before the new one is built. With the assignment alone both
        // would be alive for a while, sharing the save folder and the singletons.
        session.reset();
        session = std::make_unique<GameSession>(std::move(o));
        session->Start();
        ASSERT_TRUE(session->Settle());
    }
    // Asks the session on each call, so it stays right after Open() has replaced the session.
    // ASSERT_NE cannot be used in a function that returns a value, so a missing controller is
    // reported and then dereferenced.
    GameMenuController& Menus() {
        GameMenuController* m = session->Menus();
        EXPECT_NE(m, nullptr);
        return *m;
    }
    // Gives an empty string when no panel is open.
    std::string Panel() { return Menus().OpenPanelName(); }
    bool DrawingLocked() { return session->gm().GetDrawingController()->InputLocked; }
    float TimeScale() { return session->engine().Time().TimeScale; }
    /// Plays a drawing and reports whether the game took it.
    bool Drew(const std::vector<Int2>& cells) {
        int drawn = 0;
        // The handler counts into a local variable by reference, so it has to be removed before
        // this function returns.
        session->GameEvents.Add(this, 1, [&](const GameEvent& e) {
            if (e.name == "DrawnFigureEvent") ++drawn;
        });
        session->Draw(cells);
        session->GameEvents.Remove(this, 1);
        // Zero means the drawing was refused; a drawing reported twice counts as a failure too.
        return drawn == 1;
    }

    // Declared before the session, so it is destroyed after it: the folder is still there while
    // the session closes.
    TempDir save;
    std::unique_ptr<GameSession> session;
};

TEST_F(GameMenuControllerTest, TheBackKeyOpensThePauseGoesBackThroughSettingsAndResumesAtTheTop) {
    EXPECT_EQ(Panel(), "");
    EXPECT_FALSE(DrawingLocked());
    session->PressKey(Key::Escape);
    // Read after the key press, when the pause has already stopped the clock, so the two times can
    // be compared for exact equality.
    const double before = session->engine().Time().GameTime;
    EXPECT_EQ(Panel(), "Pause");
    EXPECT_TRUE(Menus().Paused());
    EXPECT_EQ(TimeScale(), 0.0f);
    session->Wait(1.0);  // real time while paused: the panel fades in, game time stands still
    EXPECT_EQ(session->engine().Time().GameTime, before);
    EXPECT_TRUE(DrawingLocked());
    EXPECT_FALSE(Drew({{2, 1}, {3, 1}, {4, 1}, {5, 1}})) << "drawing is locked under a panel";

    Menus().OpenSettings();
    // Gives the settings panel half a second at 60 frames a second to arrive before the next key.
    session->Steps(30);
    EXPECT_EQ(Panel(), "Settings");
    session->PressKey(Key::Escape);
    EXPECT_EQ(Panel(), "Pause") << "back goes one step down the history";
    EXPECT_TRUE(Menus().Paused());
    session->Steps(30);
    session->PressKey(Key::Back);
    EXPECT_EQ(Panel(), "") << "at the top of the history back resumes";
    EXPECT_FALSE(Menus().Paused());
    EXPECT_EQ(TimeScale(), 1.0f);
    // The drawing lock is read one frame after the resume, whereas the time scale is back at once.
    session->Step();
    EXPECT_FALSE(DrawingLocked());
    EXPECT_TRUE(Drew({{2, 1}, {3, 1}, {4, 1}, {5, 1}}));
}

TEST_F(GameMenuControllerTest, OnlyThePauseAtTheTopOfTheMenusIsWhereBackWouldLeave) {
    // Where the page's back button lets the player leave instead of going back in the game.
    EXPECT_FALSE(Menus().AtPauseTop()) << "playing: back opens the pause";
    session->PressKey(Key::Back);
    EXPECT_TRUE(Menus().AtPauseTop());
    // With the settings open the history is two panels deep, so back still has somewhere to go
    // inside the game.
    Menus().OpenSettings();
    session->Steps(30);
    EXPECT_FALSE(Menus().AtPauseTop()) << "in the settings back returns to the pause";
    session->PressKey(Key::Back);
    EXPECT_EQ(Panel(), "Pause");
    EXPECT_TRUE(Menus().AtPauseTop());
    session->PressKey(Key::Back);
    EXPECT_FALSE(Menus().AtPauseTop()) << "resumed";
}

TEST_F(GameMenuControllerTest, LosingFocusPausesAndTheGameKeepsStepping) {
    session->engine().InputEvents().SetFocused(false);
    session->Step();
    EXPECT_EQ(Panel(), "Pause");
    // Focus lost and back before the next frame (a page hidden between two animation frames).
    session->PressKey(Key::Escape);
    EXPECT_EQ(Panel(), "");
    // The game was resumed while the focus was still away. Getting the focus back must not bring
    // the pause up again.
    session->engine().InputEvents().SetFocused(true);
    session->Step();
    EXPECT_EQ(Panel(), "");
    // Both changes arrive before the next step, and at that step the focus is already back.
    // Reading only the current state once a frame would miss the loss, so the change itself has to
    // be noticed.
    session->engine().InputEvents().SetFocused(false);
    session->engine().InputEvents().SetFocused(true);
    session->Step();
    EXPECT_EQ(Panel(), "Pause");
}

TEST_F(GameMenuControllerTest, ThePausePanelIsDrawnAndTakesTapsWhateverTheOrderAndSpeedOfTaps) {
    // Pause, Resume, pause again, then Resume and a second pause (a tap, or a focus loss) after
    // a short while: the game is paused and its panel is drawn and working.
    const auto pausePanel = [] {
        for (GUIPanel* p : GUISystem::instance()->allGuiPanels)
            if (p->nameID == PanelNameID::Pause) return p;
        // The cast gives both return statements the same type, which the lambda's deduced return
        // type requires.
        return static_cast<GUIPanel*>(nullptr);
    };
    struct Case {
        double delay;  ///< seconds from the second Resume to the second pause
        bool byFocus;
    };
    // The delays run from none to 0.6 s, so the second pause meets the panel at different moments
    // after the Resume that hides it.
    for (const Case& c : {Case{0.05, false}, Case{0.1, false}, Case{0.3, false}, Case{0.6, false},
                          Case{0.0, true}, Case{0.05, true}}) {
        SCOPED_TRACE(std::to_string(c.delay) +
                     (c.byFocus ? " s, by a focus loss" : " s, by a tap"));
        Menus().Pause();
        session->Wait(0.3);
        Menus().Resume();
        session->Wait(0.1);
        Menus().Pause();
        session->Wait(0.2);
        Menus().Resume();
        session->Wait(c.delay);
        if (c.byFocus) {
            session->engine().InputEvents().SetFocused(false);
            session->Step();
            // Focus is given back so that the loss in the next case is a change again.
            session->engine().InputEvents().SetFocused(true);
        } else {
            Menus().Pause();
        }
        // Long enough for anything the earlier Resume left running to finish. A late hide would
        // otherwise take the panel away after the checks had passed.
        session->Wait(1.0);
        ASSERT_TRUE(Menus().Paused());
        EXPECT_EQ(Panel(), "Pause");
        GUIPanel* panel = pausePanel();
        ASSERT_NE(panel, nullptr);
        // Asked of the panel itself, because the controller could report a pause and name its
        // panel while nothing is drawn.
        EXPECT_TRUE(panel->IsPanelActiveAndVIsible()) << "the panel is drawn";
        EXPECT_TRUE(panel->View()->Interactable) << "and takes taps";
        // Each case has to end unpaused, since the next one begins with a Pause of its own.
        Menus().Resume();
        session->Wait(1.0);
        EXPECT_FALSE(Menus().Paused());
        EXPECT_FALSE(panel->IsPanelActiveAndVIsible());
    }
}

TEST_F(GameMenuControllerTest, APanelTakesATapWithinAFractionOfASecondOfShowing) {
    Menus().Pause();
    GUIPanel* panel = nullptr;
    for (GUIPanel* p : GUISystem::instance()->allGuiPanels)
        if (p->nameID == PanelNameID::Pause) panel = p;
    ASSERT_NE(panel, nullptr);
    // Much shorter than the full second the test above allows, so a panel that took taps only
    // after a long fade would fail here.
    session->Wait(0.1);
    EXPECT_TRUE(panel->View()->Interactable);
}

TEST_F(GameMenuControllerTest, ATapNeverLandsOnThePanelThatReplacesTheOneTapped) {
    // The pause's Settings button lies over the settings panel's Vibration switch. The tap that
    // opens the settings, however long it is held, wherever it drifts and is let go, changes no
    // switch there, nor does a second tap in the same frame; the next tap does.
    Engine& engine = session->engine();
    // Looks a control up by its object's name and gives null when there is none. The Vibration
    // switch is found the same way because its object carries a UiButton too.
    const auto named = [&](const std::string& name) -> GameObject* {
        UiButton* b = engine.FindComponent<UiButton>(
            [&](const UiButton& x) { return x.GetGameObject().Name() == name; });
        return b ? &b->GetGameObject() : nullptr;
    };
    GameObject* settingsButton = named("Button:SettingsSettings");
    GameObject* vibrationSwitch = named("Switch:Vibration");
    ASSERT_NE(settingsButton, nullptr);
    ASSERT_NE(vibrationSwitch, nullptr);
    const Vec2 screen = engine.Input().ScreenSize;
    const Vec2 at = UiCanvas::TouchRectOf(*settingsButton, screen).center;
    // The test proves something only while the two controls overlap, so a changed layout stops it
    // here instead of letting it pass without meaning.
    ASSERT_TRUE(UiCanvas::TouchRectOf(*vibrationSwitch, screen).Contains(at))
        << "the panels' layout no longer puts the two controls over each other";
    const Vec2 drift = UiCanvas::TouchRectOf(*vibrationSwitch, screen).center;
    struct Case {
        const char* name;
        int heldFrames;   ///< frames the finger stays down after the press
        bool secondTap;   ///< a second press and release within the press's frame
        bool driftsOver;  ///< moves to the switch's centre before it is let go
    };
    const Case cases[] = {
        {"a quick tap", 0, false, false},
        {"a tap held while the settings arrive", 40, false, false},
        {"a tap that drifts over the switch", 20, false, true},
        {"two taps in one frame", 0, true, false},
    };
    PlayerSettings& settings = PlayerSettings::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Menus().Pause();
        session->Wait(0.5);
        ASSERT_EQ(Panel(), "Pause");
        // Kept as the value that must survive the first tap, must change with the second, and is
        // put back at the end of the case.
        const bool vibration = settings.Vibration();
        engine.InputEvents().PointerDown(at);
        // With a second tap the frame receives down, up, down before it is stepped, and the
        // release below ends the second press one frame later. The first tap may already have
        // asked for the settings by then.
        if (c.secondTap) {
            engine.InputEvents().PointerUp(at);
            engine.InputEvents().PointerDown(at);
        }
        session->Step();
        for (int i = 0; i < c.heldFrames; ++i) {
            // The finger drifts only after the step that handled the press, so the press itself
            // began on the Settings button.
            if (c.driftsOver) engine.InputEvents().PointerMove(drift);
            session->Step();
        }
        engine.InputEvents().PointerUp(c.driftsOver ? drift : at);
        session->Wait(1.0);
        EXPECT_EQ(Panel(), "Settings");
        EXPECT_EQ(settings.Vibration(), vibration) << "the tap reached the panel that replaced";
        // A new tap is the settings panel's.
        engine.InputEvents().PointerDown(at);
        // Press and release fall in separate frames, as in a slower tap.
        session->Step();
        engine.InputEvents().PointerUp(at);
        session->Step();
        EXPECT_NE(settings.Vibration(), vibration) << "the settings panel takes the next tap";
        // Puts the switch back so that the next case starts from the same value.
        settings.Set(PlayerSetting::Vibration, vibration);
        // Leaves from the settings, one level above the pause, in a single call. The next case
        // relies on it when it pauses and expects the Pause panel.
        Menus().Resume();
        session->Wait(1.0);
    }
}

TEST_F(GameMenuControllerTest, RestartFromThePauseLeavesOneFreshGameAndCountsThePlayedOne) {
    // One of each of the game's parts, however many restarts: nothing of an old game is left.
    auto objectsBesideCubes = [&] {
        size_t parts = 0;
        // The search is used as a walk: the predicate always says no, so it is asked about each
        // component and nothing is ever found.
        session->engine().FindComponent<Component>([&](const Component& c) {
            // The chain yields one bool, so a component adds at most one to the count.
            parts += dynamic_cast<const GameManager*>(&c) || dynamic_cast<const GUISystem*>(&c) ||
                     dynamic_cast<const GUIPanel*>(&c) ||
                     dynamic_cast<const GameMenuController*>(&c) ||
                     dynamic_cast<const DrawingController*>(&c);
            return false;
        });
        return parts;
    };
    std::vector<size_t> counts;
    // Each round plays one drawing and restarts, so after round n the stats must tell of n games
    // played.
    for (int game = 1; game <= 3; ++game) {
        ASSERT_TRUE(Drew({{2, 1}, {3, 1}, {4, 1}, {5, 1}}));
        ASSERT_TRUE(session->Settle());
        // Keeps the id and not a pointer: an id can still be resolved, to nothing, once its object
        // is gone.
        const ObjectId played = session->gm().GetGameObject().Id();
        session->PressKey(Key::Escape);
        ASSERT_EQ(Panel(), "Pause");
        Menus().Restart();
        session->Steps(2);
        ASSERT_TRUE(session->Settle());
        EXPECT_FALSE(session->engine().Resolve(played)) << "the old game is gone";
        EXPECT_EQ(Panel(), "");
        EXPECT_EQ(TimeScale(), 1.0f);
        EXPECT_EQ(Menus().Stats().GamesPlayed, game);
        EXPECT_EQ(Menus().CurrentGame().Turns, 0);
        counts.push_back(objectsBesideCubes());
    }
    // 1 + 1 + 1 + 1 + 7 = 11. A new panel in the data or another part of these types changes this
    // number.
    EXPECT_EQ(counts[0], 11u)
        << "a game manager, its drawing, the menus, the panel system, 7 panels";
    EXPECT_EQ(counts[1], counts[0]) << "no second game left over";
    EXPECT_EQ(counts[2], counts[0]);
}

TEST_F(GameMenuControllerTest, ALossShowsTheSummaryAndTheStatsLastAcrossARestartOfTheApp) {
    // The drawing in columns 0 to 3 clears nothing, so the block comes down into the lose row on
    // the first turn.
    session->SetBoard(LosingBoard());
    ASSERT_TRUE(Drew({{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
    ASSERT_TRUE(session->Settle());
    EXPECT_EQ(Panel(), "GameoverLose");
    EXPECT_FALSE(Menus().Paused()) << "the fresh board is placed behind the summary";
    EXPECT_TRUE(DrawingLocked());
    const std::string summary = Menus().ValueText("Summary");
    // The losing turn itself is counted: one drawing was played, and both the count and the best
    // read 1.
    EXPECT_NE(summary.find("Turns without a loss: <b>1</b>  (best 1)"), std::string::npos)
        << summary;
    const GameStats& stats = Menus().Stats();
    EXPECT_EQ(stats.GamesPlayed, 1);
    EXPECT_EQ(stats.BestTurns, 1);
    EXPECT_GT(stats.TimePlayed, 0.0);

    session->PressKey(Key::Escape);  // the summary's top: play goes on
    EXPECT_EQ(Panel(), "");
    // One frame after the summary closes, so that the drawing lock is off before the next drawing.
    session->Step();
    EXPECT_TRUE(Drew({{2, 1}, {3, 1}, {4, 1}, {5, 1}}));
    ASSERT_TRUE(session->Settle());

    // Loaded from the save folder and not asked of the menus, to show that the stats were already
    // written before the app closes.
    const GameStats saved = GameStats::Load();
    EXPECT_EQ(saved.GamesPlayed, 1);
    Open();  // closing and opening the app
    EXPECT_EQ(Menus().Stats().GamesPlayed, 1);
    EXPECT_EQ(Menus().Stats().BestTurns, 1);
    // Not an exact match, because closing the old session may add play time to what was loaded
    // above.
    EXPECT_GE(Menus().Stats().TimePlayed, saved.TimePlayed);
}

TEST_F(GameMenuControllerTest, TheSummaryShowsTheGamesScoreBesideTheBestAndTheStatsKeepTheBest) {
    // The block in the second row keeps the board from being emptied. The drawing fills the gap
    // for 10 and the turn adds 1, giving 11; an emptied board would add 100 more, as in the HUD
    // test below.
    session->SetBoard(Rows({"11....11", "2......."}));
    ASSERT_TRUE(Drew({{2, 1}, {3, 1}, {4, 1}, {5, 1}}));
    ASSERT_TRUE(session->Settle());
    session->Step();
    EXPECT_NE(Menus().ValueText("Mission").find("   Score 11"), std::string::npos)
        << "a row (10) and a turn survived (1): " << Menus().ValueText("Mission");
    session->SetBoard(LosingBoard());
    ASSERT_TRUE(Drew({{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
    ASSERT_TRUE(session->Settle());
    ASSERT_EQ(Panel(), "GameoverLose");
    const std::string summary = Menus().ValueText("Summary");
    // A position of 0 means the summary begins with this line. The score is still 11 after the
    // lost turn, so that turn added no point.
    EXPECT_EQ(summary.find("Score: <b>11</b>  (best 11)\n"), 0u) << summary;
    EXPECT_EQ(Menus().Stats().BestScore, 11);
    EXPECT_EQ(Menus().CurrentGame().Score, 0) << "the next game starts from nothing";
    Open();  // closing and opening the app
    EXPECT_EQ(Menus().Stats().BestScore, 11);
}

TEST_F(GameMenuControllerTest, AGameCutShortKeepsItsRowsAndGoesOnWhetherQuitOrCrashed) {
    session->SetBoard(Rows({"11....11"}));
    ASSERT_TRUE(Drew({{2, 1}, {3, 1}, {4, 1}, {5, 1}}));
    ASSERT_TRUE(session->Settle());
    session->Step();
    EXPECT_NE(Menus().ValueText("Stats").find("Rows cleared: 1\n"), std::string::npos)
        << Menus().ValueText("Stats");
    // Saved after the turn itself: a crash now (no quit, no pause) loses nothing of it.
    EXPECT_EQ(GameStats::Load().TotalRows, 1);
    const auto left = GameInProgress::Load();
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(left->Result.Rows, 1);
    EXPECT_EQ(left->Result.Turns, 1);
    EXPECT_GT(left->Result.Seconds, 0.0);

    Menus().Quit();
    Open();
    EXPECT_NE(Menus().ValueText("Stats").find("Rows cleared: 1\n"), std::string::npos)
        << "a quit takes no row back: " << Menus().ValueText("Stats");
    EXPECT_EQ(Menus().CurrentGame().Rows, 1) << "the game's record goes on";
    EXPECT_EQ(Menus().CurrentGame().Turns, 1);
    EXPECT_EQ(Menus().Stats().GamesPlayed, 0) << "a game counts when it ends";

    // Called directly, so the question that the pause's own Restart button asks does not come up.
    Menus().Restart();
    session->Steps(2);
    ASSERT_TRUE(session->Settle());
    EXPECT_EQ(Menus().Stats().GamesPlayed, 1);
    EXPECT_EQ(Menus().Stats().BestRows, 1);
    // Total rows grow with the turn, while games played and best rows grow when the game ends.
    // Adding the rows again at the end would make this 2.
    EXPECT_EQ(Menus().Stats().TotalRows, 1) << "its rows were counted once, as they were cleared";
    EXPECT_FALSE(GameInProgress::Load().has_value()) << "the ended game is not resumed";
}

TEST_F(GameMenuControllerTest, TheSummarySharesTheGameAsALinkThatHoldsItsDrawings) {
    std::vector<std::string> sent;
    // Takes the place of the platform's sharing and records one share as two entries, the text and
    // then the link. Its return value is what the summary shows afterwards. It refers to a local
    // list, so it is taken out again before the test ends.
    Sharing::SetHandler([&](const std::string& text, const std::string& link) {
        sent.push_back(text);
        sent.push_back(link);
        return std::string("Link copied");
    });
    const std::vector<Int2> first = {{2, 1}, {3, 1}, {4, 1}, {5, 1}};
    // Drawn from right to left on purpose: the link has to keep the order of the cells, not just
    // which cells were drawn.
    const std::vector<Int2> second = {{3, 1}, {2, 1}, {1, 1}, {0, 1}};
    ASSERT_TRUE(Drew(first));
    ASSERT_TRUE(session->Settle());
    // Replaces the board in the middle of the game. The link holds only the drawings, so this does
    // not appear in it.
    session->SetBoard(LosingBoard());
    ASSERT_TRUE(Drew(second));
    ASSERT_TRUE(session->Settle());
    ASSERT_EQ(Panel(), "GameoverLose");
    Menus().Act("Share");
    Sharing::SetHandler(nullptr);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Menus().ValueText("Shared"), "Link copied") << "the summary says what happened";
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with these lines. There are two marks for two turns.
    EXPECT_EQ(sent[0].rfind("Upshot: 0 rows in 2 turns\n\u25A1\u2715\n", 0), 0u) << sent[0];
    EXPECT_EQ(sent[0].substr(sent[0].size() - sent[1].size()), sent[1])
        << "the text ends with the link";
    const auto fragment = ShareLink::Fragment(sent[1]);
    ASSERT_TRUE(fragment.has_value()) << sent[1];
    std::string problem;
    // On a link that cannot be read the result is empty and the reason is left in problem, which
    // the next check prints.
    const auto game = ShareLink::Decode(*fragment, problem);
    ASSERT_TRUE(game.has_value()) << problem;
    EXPECT_EQ(game->Seed, 11u);
    EXPECT_FALSE(game->Daily);
    EXPECT_EQ(game->Drawings, (std::vector<std::vector<Int2>>{first, second}));

    session->PressKey(Key::Escape);
    Menus().Act("Share");
    EXPECT_EQ(sent.size(), 2u) << "Share belongs to the summary";
}

TEST_F(GameMenuControllerTest, TheDailyBoardCountsItsFirstGameOfTheDayAndSharesItsPicture) {
    // Today's board from the pause, in games of two turns.
    session->PressKey(Key::Escape);
    ASSERT_EQ(Panel(), "Pause");
    EXPECT_EQ(Menus().ValueText("ModeSwitch"), "Daily board");
    EXPECT_EQ(Menus().ValueText("Mode"), "") << "free play says no day";
    // The day is read once and used for each text, seed and record compared below.
    const CalendarDate today = CalendarDate::TodayUtc();
    std::vector<std::string> sent;
    Sharing::SetHandler([&](const std::string& text, const std::string&) {
        sent.push_back(text);
        return std::string("Link copied");
    });
    const std::vector<Int2> line = {{2, 1}, {3, 1}, {4, 1}, {5, 1}};
    // Plays one whole daily game. Open() set the day's length to two turns, so the label goes from
    // "2 turns left" to "1 turn left", in the singular, and the second drawing ends the game. It
    // serves both the counted game and the practice one.
    auto playDailyGame = [&] {
        session->Steps(2);
        ASSERT_TRUE(session->Settle());
        ASSERT_TRUE(session->gm().Mode().IsDaily());
        EXPECT_EQ(Menus().ValueText("Mode"), "Daily " + today.ToString() + "  2 turns left");
        ASSERT_TRUE(Drew(line));
        ASSERT_TRUE(session->Settle());
        EXPECT_EQ(Menus().ValueText("Mode"), "Daily " + today.ToString() + "  1 turn left");
        ASSERT_TRUE(Drew(line));
        ASSERT_TRUE(session->Settle());
        EXPECT_EQ(Panel(), "GameoverLose") << "the day's turns are played: its summary shows";
    };
    Menus().Act("Mode");
    playDailyGame();
    // Taken from the game that ended, since the current record starts over for the next one.
    const int score = session->gm().LastGame().Score;
    EXPECT_NE(Menus().ValueText("Summary").find("(the day's game)"), std::string::npos)
        << Menus().ValueText("Summary");
    // There is a record for a day only once it has been played, so the pointer is checked before
    // it is used.
    ASSERT_NE(Menus().Stats().DailyOf(today), nullptr);
    EXPECT_EQ(Menus().Stats().DailyOf(today)->Score, score);
    EXPECT_EQ(Menus().Stats().DailyStreak(today), 1);
    Menus().Act("Share");
    ASSERT_EQ(sent.size(), 1u);
    const std::string title =
        "Upshot daily " + today.ToString() + ": " + std::to_string(score) + " points\n";
    EXPECT_EQ(sent[0].rfind(title, 0), 0u) << sent[0];
    EXPECT_EQ(Menus().ValueText("Shared").rfind(title, 0), 0u) << "the summary shows the text";
    // The link is the last line of the shared text, so it is whatever follows the last line break.
    const auto link = ShareLink::Fragment(sent[0].substr(sent[0].rfind('\n') + 1));
    ASSERT_TRUE(link.has_value());
    std::string problem;
    const auto shared = ShareLink::Decode(*link, problem);
    ASSERT_TRUE(shared.has_value()) << problem;
    EXPECT_TRUE(shared->Daily);
    EXPECT_EQ(shared->Date, today);
    // A daily game takes its seed from the date and not the 11 given in Open().
    EXPECT_EQ(shared->Seed, DailySeed(today));
    EXPECT_EQ(shared->Drawings.size(), 2u);

    // Another try the same day is practice: the day keeps its first score.
    session->PressKey(Key::Escape);
    session->PressKey(Key::Escape);
    ASSERT_EQ(Panel(), "Pause");
    EXPECT_EQ(Menus().ValueText("ModeSwitch"), "Free play");
    // A restart keeps the mode: the helper checks again that the new game is a daily one.
    Menus().Restart();
    playDailyGame();
    Sharing::SetHandler(nullptr);
    EXPECT_NE(Menus().ValueText("Summary").find("(practice"), std::string::npos)
        << Menus().ValueText("Summary");
    EXPECT_FALSE(Menus().LastDailyCounted());
    // The second try raises the number of games to 2 but leaves the day's score as the first game
    // set it.
    EXPECT_EQ(Menus().Stats().DailyOf(today)->Score, score);
    EXPECT_EQ(Menus().Stats().DailyOf(today)->Games, 2);
    EXPECT_EQ(GameStats::Load().DailyOf(today)->Games, 2) << "saved at once";
}

TEST_F(GameMenuControllerTest, TheHudTellsTheLiveMissionAndTheSwitchesFollowTheSettings) {
    const Mission* mission = session->gm().MissionController()->CurrentMission();
    ASSERT_NE(mission, nullptr);
    // The label is compared whole, spaces included, so a change in its wording has to be made here
    // too.
    EXPECT_EQ(Menus().ValueText("Mission"), "<b>Goal: " + mission->Text + "</b>   Score 0");
    EXPECT_EQ(Menus().ValueText("Progress"), "Missions 0   Rows 0");

    session->SetBoard(Rows({"11....11"}));
    ASSERT_TRUE(Drew({{2, 1}, {3, 1}, {4, 1}, {5, 1}}));
    ASSERT_TRUE(session->Settle());
    EXPECT_NE(Menus().ValueText("Progress").find("Rows 1"), std::string::npos)
        << Menus().ValueText("Progress");
    // The label follows the mission's live text ("fill 3 lines", then "fill 2 lines"...) and
    // the score: the row (10), the emptied board's "clear the level" (100), the turn (1).
    if (const Mission* now = session->gm().MissionController()->CurrentMission()) {
        EXPECT_EQ(Menus().ValueText("Mission"), "<b>Goal: " + now->Text + "</b>   Score 111");
    }

    PlayerSettings& settings = PlayerSettings::Instance();
    const bool music = settings.Music();
    settings.Toggle(PlayerSetting::Music);
    session->Step();
    bool found = false;
    // Goes through the controller's own list of switches and skips an entry whose label is gone.
    // The text must show the new value, so a setting that was on now reads OFF.
    for (const auto& s : Menus().Switches)
        if (s.Setting == PlayerSetting::Music && s.State.Get()) {
            found = true;
            EXPECT_EQ(s.State->Text, music ? "<b>OFF</b>" : "<b>ON</b>");
        }
    EXPECT_TRUE(found) << "the settings panel has a music switch";
    // Puts the setting back, since the singleton is not part of this fixture.
    settings.Toggle(PlayerSetting::Music);
}

TEST_F(GameMenuControllerTest, AFullDiskIsShownKeptInMemoryAndSavedOnceThereIsRoom) {
    EXPECT_EQ(Menus().ValueText("SaveNotice"), "");
    // The handler returns an error number for the operation, 0 meaning it goes ahead. Only writes
    // fail here, so reading and looking for files still work.
    Storage::SetFault([](Storage::Operation op, const std::string&) {
        return op == Storage::Operation::Write ? ENOSPC : 0;
    });
    session->SetBoard(Rows({"11....11"}));
    ASSERT_TRUE(Drew({{2, 1}, {3, 1}, {4, 1}, {5, 1}}));
    ASSERT_TRUE(session->Settle());
    Menus().Pause();
    session->Step();
    EXPECT_EQ(Menus().ValueText("SaveNotice"), "progress can't be saved: storage full");
    const bool music = PlayerSettings::Instance().Music();
    PlayerSettings::Instance().Toggle(PlayerSetting::Music);
    Menus().Restart();  // the played game is counted, in memory
    ASSERT_TRUE(session->Settle());
    EXPECT_EQ(Menus().Stats().GamesPlayed, 1);
    // Shows that the count above came from memory alone: no stats file has been written at all.
    EXPECT_FALSE(Storage::Exists(GameStats::FilePath()));

    // Space returns: within a few seconds the game writes what it kept, and the notice goes.
    Storage::SetFault({});
    // Allows up to 300 frames, five seconds at 60 a second, and stops as soon as the notice is
    // gone.
    for (int i = 0; i < 60 * 5 && !Menus().ValueText("SaveNotice").empty(); ++i) session->Step();
    EXPECT_EQ(Menus().ValueText("SaveNotice"), "");
    EXPECT_EQ(GameStats::Load().GamesPlayed, 1);
    // Drops the settings held in memory, so the next read has to come from what was saved.
    PlayerSettings::ResetInstance();
    EXPECT_EQ(PlayerSettings::Instance().Music(), !music) << "the switch was not saved later";
    PlayerSettings::Instance().Toggle(PlayerSetting::Music);
}

TEST_F(GameMenuControllerTest, RestartAsksFirstOnceTheGameHasProgressAndBackKeepsIt) {
    // No drawing yet: nothing to lose, the restart is at once.
    session->PressKey(Key::Escape);
    ASSERT_EQ(Panel(), "Pause");
    // The game object's id tells a new game from the old one: it changes with a restart and stays
    // the same while the game goes on.
    const ObjectId fresh = session->gm().GetGameObject().Id();
    Menus().Act("AskRestart");
    session->Steps(2);
    ASSERT_TRUE(session->Settle());
    EXPECT_FALSE(session->gm().GetGameObject().Id() == fresh) << "restarted without a question";

    // One drawing taken: the pause's Restart asks, and "Keep playing" leaves the game as it was.
    session->SetBoard(Rows({"11....11"}));
    ASSERT_TRUE(Drew({{2, 1}, {3, 1}, {4, 1}, {5, 1}}));
    ASSERT_TRUE(session->Settle());
    const ObjectId played = session->gm().GetGameObject().Id();
    session->PressKey(Key::Escape);
    Menus().Act("AskRestart");
    session->Steps(2);
    EXPECT_EQ(Panel(), "ConfirmRestart");
    EXPECT_TRUE(session->gm().GetGameObject().Id() == played);
    Menus().Act("Back");
    session->Steps(2);
    EXPECT_EQ(Panel(), "Pause");
    EXPECT_EQ(Menus().CurrentGame().Turns, 1) << "the game goes on";

    // The same request asked again after going back. This time it is confirmed with the action
    // Restart, which does not ask any more.
    Menus().Act("AskRestart");
    session->Steps(2);
    Menus().Act("Restart");
    session->Steps(2);
    ASSERT_TRUE(session->Settle());
    EXPECT_FALSE(session->gm().GetGameObject().Id() == played) << "confirmed: a fresh game";
    EXPECT_EQ(Panel(), "");
}

TEST_F(GameMenuControllerTest, AShownLabelFollowsEverythingItsTextShowsWithinAFrame) {
    // Whatever a text depends on, its label has it by the next frame: here a mission's own
    // words, which no count of the game changes.
    Mission* mission = session->gm().MissionController()->CurrentMission();
    ASSERT_NE(mission, nullptr);
    Label* goal = nullptr;
    // Finds the label bound to the "Mission" text, so that the test reads what is on screen and
    // not what ValueText() would work out on request.
    for (const auto& v : Menus().Values)
        if (v.Value == "Mission") goal = v.Target.Get();
    ASSERT_NE(goal, nullptr);
    // Written straight into the mission, with no turn played and no event raised. A label
    // refreshed only when a count or score changes would keep the old words.
    mission->Text = "reworded";
    session->Step();
    EXPECT_EQ(goal->Text, "<b>Goal: reworded</b>   Score 0");
}

TEST_F(GameMenuControllerTest, TheDumpTellsThePanelTheHudAndTheStats) {
    std::ostringstream out;
    ScriptRunner runner(*session, out);
    // Takes a dump before the pause, during it and after it, with the same key opening and closing
    // the panel.
    std::istringstream script("dump\nkey Escape\ndump\nkey Escape\ndump\n");
    runner.Run(script);
    std::istringstream lines(out.str());
    std::vector<nlohmann::json> dumps;
    // Each dump is one line of JSON. The parser throws on anything else, so the runner may print
    // nothing but dumps for this script.
    for (std::string line; std::getline(lines, line);) dumps.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(dumps.size(), 3u);
    // In a dump the absence of a panel is null, not the empty string that OpenPanelName() gives.
    EXPECT_TRUE(dumps[0]["panel"].is_null());
    EXPECT_EQ(dumps[1]["panel"], "Pause");
    EXPECT_EQ(dumps[1]["paused"], true);
    EXPECT_TRUE(dumps[2]["panel"].is_null());
    EXPECT_EQ(dumps[0]["hud"]["progress"], "Missions 0   Rows 0");
    EXPECT_EQ(dumps[0]["hud"]["tutorial"], "");
    EXPECT_EQ(dumps[0]["hud"]["saveNotice"], "");
    EXPECT_EQ(dumps[0]["stats"]["gamesPlayed"], 0);
}

}  // namespace
}  // namespace upshot::test

namespace upshot::test {
namespace {

TEST(GameMenuDataTest, PanelDataTheGameCannotUseIsRefusedWithItsField) {
    struct Case {
        const char* what;
        std::function<void(nlohmann::json&)> edit;
        const char* fault;
    };
    // Cases that use numbers depend on the order of the shipped file: Panels[0] is the pause, and
    // its removal is what the second case reports, while Panels[1].Elements[1] is a Switch. Cases
    // that look a panel up by name do not depend on the order.
    const std::vector<Case> cases = {
        {"an unknown action",
         [](nlohmann::json& j) { j["Panels"][0]["Elements"][1]["Action"] = "Fly"; },
         "panels.json: Panels[0].Elements[1].Action: must be one of"},
        {"no pause panel", [](nlohmann::json& j) { j["Panels"].erase(0); },
         "panels.json: Panels: needs a panel named Pause"},
        {"a summary that cannot be left",
         [](nlohmann::json& j) {
             // Turns the summary's only way on into a restart, so the panel keeps its button but
             // lacks the action it must have.
             for (auto& p : j["Panels"])
                 if (p["Name"] == "GameoverLose")
                     for (auto& e : p["Elements"])
                         if (e.value("Action", "") == "Continue") e["Action"] = "Restart";
         },
         "the panel GameoverLose needs a Button with the Action Continue"},
        {"a share address that is no web address",
         [](nlohmann::json& j) { j["ShareAddress"] = "file:///etc/passwd"; },
         "panels.json: ShareAddress: must be an http:// or https:// address"},
        {"a switch of no setting",
         [](nlohmann::json& j) { j["Panels"][1]["Elements"][1]["Setting"] = "Loudness"; },
         "Panels[1].Elements[1].Setting: must be one of"},
        {"a switch laid out for another size beside the board",
         [](nlohmann::json& j) {
             // The nested braces build the object {"Size": [500, 120]}: a list of pairs that start
             // with a string becomes an object, and a plain list of numbers becomes an array.
             j["Panels"][1]["Elements"][1]["Beside"] = {{"Size", {500, 120}}};
         },
         "Panels[1].Elements: Beside: a Switch keeps its Size beside the board"},
        {"a panel of no size beside the board",
         [](nlohmann::json& j) {
             j["Panels"][0]["Beside"] = {{"Size", {0, 700}}};
         },
         "Panels[0].Beside.Size: must be positive"},
        {"a panel's place beside the board of an unknown kind",
         [](nlohmann::json& j) {
             j["Panels"][0]["Beside"] = {{"Position", {0, 0}}};
         },
         "Panels[0].Beside.Position: unknown field"},
        {"a hint of nothing the game knows",
         [](nlohmann::json& j) { j["Hints"]["Rainbow"] = "Look up"; },
         "Hints.Rainbow: unknown field"},
        {"an empty hint", [](nlohmann::json& j) { j["Hints"]["Combo"] = ""; },
         "Hints.Combo: must not be empty"},
        {"a resumed game that says nothing", [](nlohmann::json& j) { j["ResumedNotice"] = ""; },
         "panels.json: ResumedNotice: must not be empty"},
        {"a resumed game's word that never goes",
         [](nlohmann::json& j) { j["ResumedNoticeSeconds"] = 600; },
         "panels.json: ResumedNoticeSeconds: must lie within 1 .. 30 s"},
        {"a restart that asks with no panel to ask",
         [](nlohmann::json& j) {
             auto& panels = j["Panels"];
             // The size is read again on each pass, so the index stays in range after the panel
             // has been erased.
             for (size_t i = 0; i < panels.size(); ++i)
                 if (panels[i]["Name"] == "ConfirmRestart") panels.erase(i);
         },
         "Panels: needs a panel named ConfirmRestart"},
        {"a replay over the player's game with no panel to ask",
         [](nlohmann::json& j) {
             auto& panels = j["Panels"];
             for (size_t i = 0; i < panels.size(); ++i)
                 if (panels[i]["Name"] == "ConfirmWatch") panels.erase(i);
         },
         "Panels: needs a panel named ConfirmWatch"},
        {"a new game from a replay that cannot say yes",
         [](nlohmann::json& j) {
             // Only the action is changed and the button stays, so the fault must come from what
             // the button does and not from a missing element.
             for (auto& p : j["Panels"])
                 if (p["Name"] == "ConfirmNewGame")
                     for (auto& e : p["Elements"])
                         if (e.value("Action", "") == "Confirm") e["Action"] = "Resume";
         },
         "the panel ConfirmNewGame needs a Button with the Action Confirm"},
        {"how to play with no panel to show it",
         [](nlohmann::json& j) {
             auto& panels = j["Panels"];
             for (size_t i = 0; i < panels.size(); ++i)
                 if (panels[i]["Name"] == "HowToPlay") panels.erase(i);
         },
         "Panels: needs a panel named HowToPlay"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::filesystem::create_directories(dir.Path() + "/scenes");
        std::ifstream in(std::string(UPSHOT_ASSETS_DIR) + "/scenes/panels.json");
        // Parsed anew for each case, so the edits never add up and each fault comes from one
        // change alone.
        auto panels = nlohmann::json::parse(in);
        c.edit(panels);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the check reads it.
        std::ofstream(dir.Path() + "/scenes/panels.json") << panels.dump();
        DataSource source = DataSource::Shipped();
        source.overlayDir = dir.Path();
        const std::vector<std::string> faults = CheckSceneData(source);
        bool found = false;
        // The expected words may stand anywhere in a line and other faults may come along with
        // them; one matching line is enough.
        for (const std::string& f : faults) found = found || f.find(c.fault) != std::string::npos;
        EXPECT_TRUE(found) << c.what << ": " << testing::PrintToString(faults);
    }
    // Without this, a fault already in the shipped data could satisfy a case that its own edit did
    // not cause.
    EXPECT_TRUE(CheckSceneData(DataSource::Shipped()).empty()) << "the shipped panels are sound";
}

}  // namespace
}  // namespace upshot::test
