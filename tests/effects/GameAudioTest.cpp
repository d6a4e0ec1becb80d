// The game's sound: the sounds come in the frames of their events, the player's switches
// silence them at once, a triple clear stays within the voice cap and the limiter, the music
// ducks under popups and fades out while game time stands still, and recognition and row
// bursts vibrate where vibration is on.

#include <gtest/gtest.h>

#include <cmath>

#include "app/SceneData.h"
#include "effects/GameAudio.h"
#include "framework/settings/PlayerSettings.h"
#include "platform/audio/Haptics.h"
#include "platform/audio/Loudness.h"
#include "support/GameFixture.h"
#include "ui/GameMenuController.h"

namespace upshot::test {
namespace {

using Rows = std::vector<std::string>;

/// Rows 5 to 7 full but for column 3 and a block above it: a line drawn in column 3 clears
/// all three.
Rows TripleBoard() {
    // The strings run from the top row down, so row y stands at index 15 - y: the lone block of
    // row 8 is at index 7, and the full rows 5 to 7 are at indices 10 to 8. The block stops the
    // four cells of the line in rows 4 to 7, where they fill all three gaps.
    Rows rows(16, "........");
    rows[15 - 8] = "...1....";
    for (int y = 5; y <= 7; ++y) rows[size_t(15 - y)] = "111.1111";
    return rows;
}
const std::vector<Int2> kLineAt3 = {{3, 1}, {3, 2}, {3, 3}, {3, 4}};

/// Records every vibration.
class FakeHaptics final : public HapticsSink {
public:
    // The vector belongs to the test and has to outlive the sink.
    explicit FakeHaptics(std::vector<std::pair<float, int>>& out) : _out(out) {}
    void Vibrate(float strength, int ms) override { _out.emplace_back(strength, ms); }

private:
    std::vector<std::pair<float, int>>& _out;
};

/// Only `kept` sounds (and no music): what is heard comes from them alone.
GameOptions Only(std::vector<GameSound> kept) {
    // `kept` is captured by value because the edit is stored in the options and runs after this
    // function has returned. A sound with gain 0 starts no voice, which is what lets the tests
    // below tell from the voice count alone which sound was played.
    return GameOptions().Audio().Edit([kept](SceneData& d) {
        for (size_t i = 0; i < kGameSoundCount; ++i)
            if (std::find(kept.begin(), kept.end(), GameSound(i)) == kept.end())
                d.Audio.Sounds[i].Gain = 0;
        d.Audio.Mixer.MusicGain = 0;
    });
}

// Uses a mixer without a game. Loading only registers the sounds; each RenderPending call then
// synthesises one of them and returns false once nothing is left, so the owner decides when that
// time is spent.
TEST(GameAudioTest, LoadingTheSoundBankLeavesTheSynthesisToTheMixersOwner) {
    const SceneData data = LoadSceneData(DataSource::Shipped());
    Mixer mixer(data.Audio.Mixer);
    const GameSoundBank bank = GameSoundBank::Load(mixer, data.Audio);
    EXPECT_TRUE(mixer.SoundsPending()) << "a window's first frame does not wait for synthesis";
    size_t rendered = 0;
    while (mixer.RenderPending()) ++rendered;
    EXPECT_EQ(rendered, kGameSoundCount + 1) << "every sound and the music, once each";
    for (SoundId id : bank.Ids) EXPECT_NE(id, 0u);
}

TEST(GameAudioTest, RowBurstsSoundInTheFramesTheyBurstAndNotBefore) {
    GameFixture game(Only({GameSound::RowBurst}));
    ASSERT_TRUE(game.Settle());
    game.SetBoard(TripleBoard());
    std::vector<uint64_t> burstFrames;
    // Notes the frame number inside the event itself, so that it can be looked up in the capture,
    // which keeps the energy by frame.
    game.gm().RowBurstEvent.Add(
        &burstFrames, 1, [&](int, int) { burstFrames.push_back(game.engine().Time().FrameCount); });
    // Taken before the drawing: the frames from here to the first burst cover the flight and the
    // impact, and must be silent.
    const uint64_t before = game.engine().Time().FrameCount;
    game.Draw(kLineAt3);
    ASSERT_TRUE(game.Settle());
    ASSERT_EQ(burstFrames.size(), 3u);
    const AudioCapture& capture = *game.session().audioCapture();
    // Exactly zero is a fair demand, since the music and all other sounds have no gain in this
    // game.
    for (uint64_t f = before + 1; f < burstFrames[0]; ++f)
        ASSERT_EQ(capture.FrameEnergy(f), 0.0) << "frame " << f << " is before the first burst";
    for (uint64_t f : burstFrames) EXPECT_GT(capture.FrameEnergy(f), 1e-4) << "frame " << f;
    // One voice a row, also when bursts follow each other closely: neither a cooldown nor a merge
    // may swallow one.
    EXPECT_EQ(game.session().mixer()->Stats().VoicesStarted, 3u);
}

// Turns the switches in a running game, lets their fades end and then plays a triple clear. Voices
// tell whether effects were started, energy whether anything at all was heard.
TEST(GameAudioTest, ThePlayersSwitchesSilenceSoundsAndMusicAtOnce) {
    struct Case {
        const char* name;
        bool effects, music;
    };
    for (const Case& c : {Case{"effects off", false, true}, Case{"music off", true, false},
                          Case{"both off", false, false}}) {
        SCOPED_TRACE(c.name);
        GameFixture game(GameOptions().Audio());
        ASSERT_TRUE(game.Settle());
        game.Wait(3);  // the music has faded in, the first popup is gone
        PlayerSettings::Instance().Set(PlayerSetting::SoundEffects, c.effects);
        PlayerSettings::Instance().Set(PlayerSetting::Music, c.music);
        game.Wait(0.3f);  // the switches' fades
        const AudioCapture& capture = *game.session().audioCapture();
        // The capture holds two values for each position that Energy counts in, hence the half:
        // 1000 values are 500 positions. It is taken after the fades so that their tails do not
        // count.
        const size_t from = capture.Samples().size() / 2;
        const uint64_t voices = game.session().mixer()->Stats().VoicesStarted;
        game.SetBoard(TripleBoard());
        game.Draw(kLineAt3);
        ASSERT_TRUE(game.Settle());
        const double energy = capture.Energy(from, capture.Samples().size() / 2);
        // Effects that are switched off must not even start a voice; playing them silently would
        // fail here.
        EXPECT_EQ(game.session().mixer()->Stats().VoicesStarted > voices, c.effects);
        // With only the music on there is still energy. With both switches off the sum has to be
        // exactly zero.
        EXPECT_EQ(energy > 0, c.music || c.effects) << energy;
    }
}

TEST(GameAudioTest, ATripleClearStaysWithinTheVoiceCapAndTheLimiter) {
    // A small cap so the triple clear's sounds (shot, impact, three bursts, combo) overflow it.
    GameFixture game(GameOptions().Audio().Edit([](SceneData& d) { d.Audio.Mixer.MaxVoices = 2; }));
    ASSERT_TRUE(game.Settle());
    game.SetBoard(TripleBoard());
    game.Draw(kLineAt3);
    ASSERT_TRUE(game.Settle());
    const MixerStats s = game.session().mixer()->Stats();
    // A lower bound, as the figures run from the start of the game and include sounds made before
    // the drawing.
    EXPECT_GE(s.VoicesStarted, 5u);
    EXPECT_LE(s.MostVoices, 2);
    // Shows that the cap was really reached: sounds that fitted into two voices would leave the
    // check above without meaning.
    EXPECT_GT(s.VoicesStolen, 0u);
    // The small addition allows for float rounding at the limiter's threshold.
    EXPECT_LE(s.PeakOut, game.data().Audio.Mixer.LimiterThreshold + 1e-6f);
}

TEST(GameAudioTest, TheMusicDucksUnderAPopupAndPausesWithGameTime) {
    GameFixture game(GameOptions().Audio());
    Mixer& mixer = *game.session().mixer();
    game.Steps(2);
    EXPECT_TRUE(mixer.Ducked()) << "the first mission's popup shows at start";
    ASSERT_TRUE(game.Settle());
    game.Wait(3);
    EXPECT_FALSE(mixer.Ducked());

    // With game time standing still only frames pass, so the fade out has to run without game
    // time.
    game.engine().SetTimeScale(0);
    game.Steps(60);  // the fade out
    EXPECT_TRUE(mixer.Paused());
    const AudioCapture& capture = *game.session().audioCapture();
    // Marked after the fade, so that the 30 steps measured next have to be fully silent.
    const size_t from = capture.Samples().size() / 2;
    game.Steps(30);
    EXPECT_EQ(capture.Energy(from, capture.Samples().size() / 2), 0.0) << "no music on pause";
    game.engine().SetTimeScale(1);
    game.Steps(60);
    EXPECT_FALSE(mixer.Paused());
    // Looks at the latest frame alone: the music must be heard now, not just at some time since
    // the pause ended.
    EXPECT_GT(game.session().audioCapture()->FrameEnergy(game.engine().Time().FrameCount), 0.0);
}

// The pause's Restart reloads the scene while game time stands still: the next game has its
// music, not the old scene's pause.
TEST(GameAudioTest, ARestartFromThePauseLeavesTheNextGameWithItsMusic) {
    GameFixture game(GameOptions().Audio());
    // The reference is used across the restart: the mixer outlives the scene, and so could carry
    // the old scene's pause into the next game.
    Mixer& mixer = *game.session().mixer();
    ASSERT_TRUE(game.Settle());
    game.engine().SetTimeScale(0);
    game.Steps(60);
    ASSERT_TRUE(mixer.Paused());
    // Comes before the restart, so that the new scene starts with game time running.
    game.engine().SetTimeScale(1);  // as the pause does when its scene goes
    game.gm().Restart();
    game.Steps(2);
    EXPECT_FALSE(mixer.Paused());
    ASSERT_TRUE(game.Settle());
    game.Steps(30);
    EXPECT_GT(game.session().audioCapture()->FrameEnergy(game.engine().Time().FrameCount), 0.0);
}

TEST(GameAudioTest, RecognitionAndEachRowBurstVibrateWhenVibrationIsOn) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "vibration on" : "vibration off");
        std::vector<std::pair<float, int>> vibrations;
        // The sink writes into `vibrations`, which is declared first and therefore outlives the
        // game that vibrates.
        Haptics::SetSink(std::make_unique<FakeHaptics>(vibrations));
        GameFixture game(GameOptions().Audio());
        PlayerSettings::Instance().Set(PlayerSetting::Vibration, on);
        ASSERT_TRUE(game.Settle());
        game.SetBoard(TripleBoard());
        game.Draw(kLineAt3);
        ASSERT_TRUE(game.Settle());
        // Taken out before the vector goes out of scope at the end of this round, as it would
        // otherwise write into a destroyed one.
        Haptics::SetSink(nullptr);
        const GameAudioData& a = game.data().Audio;
        using V = std::pair<float, int>;
        // The expected values come from the data, so tuning strength or duration does not break
        // the test.
        const V shot{a.FigureShotVibration.Strength, a.FigureShotVibration.Milliseconds};
        const V row{a.RowBurstVibration.Strength, a.RowBurstVibration.Milliseconds};
        // The order counts as well: one vibration for the recognised figure, then one for each of
        // the three rows.
        if (on)
            EXPECT_EQ(vibrations, (std::vector<V>{shot, row, row, row}));
        else
            EXPECT_TRUE(vibrations.empty());
    }
}

TEST(GameAudioTest, DrawingSoundsFollowTheCellsAddedRefusedAndACancelledDrawing) {
    GameFixture game(GameOptions().Audio());
    ASSERT_TRUE(game.Settle());
    std::vector<std::string> heard;
    DrawingController& dc = game.drawing();
    dc.CellAddedEvent.Add(&heard, 1,
                          [&](Int2, int n) { heard.push_back("added" + std::to_string(n)); });
    dc.CellRefusedEvent.Add(&heard, 2, [&](Int2) { heard.push_back("refused"); });
    dc.DrawingCancelledEvent.Add(&heard, 3, [&] { heard.push_back("cancelled"); });
    // Earlier sounds, such as those of the game's start, are left out by counting from here.
    const uint64_t voices = game.session().mixer()->Stats().VoicesStarted;
    // (too short: released with two cells)
    game.SetBoard(RowsWith({{4, 3}}));
    game.Press({3, 2});
    game.Move({3, 3});
    game.Move({3, 3});  // the same cell again: nothing new
    game.Move({4, 3});  // a block stands in it
    game.Move({4, 3});  // told once
    game.Release();     // two cells: too short
    game.Steps(2);
    // Five moves and presses give only three events: the second visit to (3, 3) adds nothing, and
    // the block at (4, 3) refuses once although it is touched twice. The release then cancels the
    // two cells.
    EXPECT_EQ(heard, (std::vector<std::string>{"added1", "added2", "refused", "cancelled"}));
    // One voice for each of the four events, the last being the sound of the release.
    EXPECT_EQ(game.session().mixer()->Stats().VoicesStarted, voices + 4);
}

/// The mixer's voices started so far.
uint64_t Voices(GameFixture& game) {
    return game.session().mixer()->Stats().VoicesStarted;
}

// Plays each way of giving up a drawing in two games: in one only the expected sound can be heard,
// in the other only its counterpart. The voice count does not name the sound, so one voice in the
// first and none in the second is what tells them apart.
TEST(GameAudioTest, ACancelledDrawingAndATooShortOneSoundApart) {
    struct Case {
        const char* name;
        bool intoTheStrip;
        GameSound heard, notHeard;
    };
    for (const Case& c :
         {Case{"released early", false, GameSound::TooShort, GameSound::DrawingCancelled},
          Case{"into the strip", true, GameSound::DrawingCancelled, GameSound::TooShort}}) {
        SCOPED_TRACE(c.name);
        for (GameSound only : {c.heard, c.notHeard}) {
            GameFixture game(Only({only}));
            ASSERT_TRUE(game.Settle());
            const uint64_t before = Voices(game);
            game.Press({3, 2});
            game.Move({3, 3});
            // Row 0 lies in the strip that cancels a drawing, so this one ends for its place and
            // not for its two cells.
            if (c.intoTheStrip) game.Move({3, 0});
            game.Release();
            game.Steps(2);
            EXPECT_EQ(Voices(game) - before, only == c.heard ? 1u : 0u) << GameSoundName(only);
        }
    }
}

TEST(GameAudioTest, EachPlayVariesWithinItsJitterAndNoneWithoutIt) {
    // Two shots of the same figure: with jitter their sounds differ, within the jitter's
    // bounds of level; without it they are the same samples.
    for (const float jitter : {0.0f, 1.0f}) {
        SCOPED_TRACE(jitter);
        GameFixture game(GameOptions().Audio().Edit([jitter](SceneData& d) {
            // Silences everything first; the shot gets its gain back below, so the order of the
            // two must stay.
            for (auto& s : d.Audio.Sounds) s.Gain = 0;
            GameSoundData& shot = d.Audio.Sounds[size_t(GameSound::FigureShot)];
            shot.Gain = 0.5f;
            // Without a cooldown the second play cannot be held back for following the first too
            // soon.
            shot.Options.Cooldown = 0;
            // One factor drives all three variations: 0 switches them off together, while 1 allows
            // a pitch jitter of 1, a gain jitter of 3 dB and a delay of up to 0.01 s.
            shot.PitchJitter = jitter;
            shot.GainJitter = 3 * jitter;
            shot.DelayJitter = 0.01f * jitter;
            d.Audio.Mixer.MusicGain = 0;
        }));
        ASSERT_TRUE(game.Settle());
        GameObject& object = *game.engine().FindObject("Audio");
        GameAudio& audio = *object.GetComponent<GameAudio>();
        AudioCapture& capture = *game.session().audioCapture();
        std::vector<std::vector<float>> plays;
        for (int i = 0; i < 2; ++i) {
            // Each recording starts empty and covers the same waiting time, so the two can be
            // compared sample by sample.
            capture.Clear();
            audio.Play(GameSound::FigureShot);
            game.Wait(0.5f);
            plays.push_back(capture.Samples());
        }
        ASSERT_EQ(plays[0].size(), plays[1].size());
        auto energy = [](const std::vector<float>& v) {
            double sum = 0;
            for (float x : v) sum += double(x) * x;
            return sum;
        };
        // The ratio below divides by this energy, and its logarithm needs a positive value.
        ASSERT_GT(energy(plays[0]), 0.0);
        const double ratioDb = 10 * std::log10(energy(plays[1]) / energy(plays[0]));
        if (jitter == 0) {
            EXPECT_EQ(plays[0], plays[1]);
        } else {
            EXPECT_NE(plays[0], plays[1]);
            // Each play may be 3 dB up or down, so a loud one and a soft one can be 6 dB apart,
            // which is about four times the energy. The extra 0.5 leaves room for the energy that
            // pitch and delay change.
            EXPECT_LE(std::fabs(ratioDb), 6.0 + 0.5) << "two plays at most twice the jitter apart";
        }
    }
}

// Loses a game twice, once with only the loss sound audible and once with only the mission chime,
// so that the voice count shows each of them by itself.
TEST(GameAudioTest, TheLostGamesSummaryHearsNoMissionChime) {
    // The lose popup shows the mission again as it ends, while the summary is up: the loss
    // sounds, the mission's chime does not. The next mission popup chimes again.
    for (GameSound only : {GameSound::Lost, GameSound::MissionPopup}) {
        SCOPED_TRACE(GameSoundName(only));
        GameFixture game(Only({only}));
        ASSERT_TRUE(game.Settle());
        const int dah = game.config().DrawingAreaHeight;
        std::vector<std::string> rows(16, "........");
        rows[size_t(15 - (dah + 1))] = "1.......";  // descends into the lose row
        game.SetBoard(rows);
        // Counted after the start has settled, which keeps the chime of the first mission popup
        // out of the result.
        const uint64_t before = Voices(game);
        game.Draw({{3, 1}, {3, 2}, {3, 3}, {3, 4}});
        ASSERT_TRUE(game.Settle());
        // Makes sure that the game was really lost; without it the missing chime would prove
        // nothing.
        ASSERT_TRUE(game.log().Contains("end game, win: False"));
        // Long enough for the lose popup to end and show the mission again, the moment at which a
        // chime could slip through.
        game.Wait(4);
        EXPECT_EQ(Voices(game) - before, only == GameSound::Lost ? 1u : 0u);
        if (only == GameSound::MissionPopup) {
            // Asked for directly, to show that the silence belongs to that one popup and does not
            // last.
            game.gm().UiController->ShowMissionPopup(nullptr);
            game.Steps(2);
            EXPECT_EQ(Voices(game) - before, 1u) << "later popups chime";
        }
    }
}

TEST(GameAudioTest, TheWarningPulsesSoftlyWhileItLastsAndHoldsWhilePaused) {
    GameFixture game(Only({GameSound::Warning, GameSound::WarningPulse}));
    ASSERT_TRUE(game.Settle());
    const float every = game.data().Audio.WarningPulseSeconds;
    // An interval of zero would turn the waits below into nothing and the expected pulses into
    // nonsense.
    ASSERT_GT(every, 0);
    std::vector<std::string> rows(16, "........");
    rows[size_t(15 - 7)] = ".......1";  // just above the danger zone: the descent warns
    game.SetBoard(rows);
    game.Draw({{3, 1}, {3, 2}, {3, 3}, {3, 4}});
    ASSERT_TRUE(game.Settle());
    ASSERT_TRUE(game.gm().WarningActive());
    // The baseline includes the warning sound and any pulse up to now, so the next difference
    // counts pulses alone.
    const uint64_t atWarning = Voices(game);
    EXPECT_GE(atWarning, 1u) << "the warning itself";
    // The extra 0.1 s keeps the third pulse from being missed by a rounded step. With pulses 2 s
    // apart the wait would be 6.1 s, short of a fourth.
    game.Wait(every * 3 + 0.1f);
    EXPECT_EQ(Voices(game) - atWarning, 3u) << "a pulse every " << every << " s";

    game.engine().SetTimeScale(0);
    const uint64_t paused = Voices(game);
    // As many frames as three intervals take at 60 steps a second, a span in which three pulses
    // sounded before.
    game.Steps(int(every * 3 * 60));
    EXPECT_EQ(Voices(game), paused) << "no pulse while game time stands still";
    game.engine().SetTimeScale(1);

    // An empty board leaves nothing near the danger zone, but the warning is judged again in a
    // turn, hence the drawing.
    game.SetBoard(std::vector<std::string>(16, "........"));
    game.Draw({{3, 1}, {3, 2}, {3, 3}, {3, 4}});
    ASSERT_TRUE(game.Settle());
    ASSERT_FALSE(game.gm().WarningActive());
    const uint64_t after = Voices(game);
    game.Wait(every * 2);
    EXPECT_EQ(Voices(game), after) << "silent once the warning is gone";
}

// Covers three sounds with one count, taken as the difference from before the first tap. The
// switches are flipped with the pause menu open, so these sounds must also play while the game is
// paused.
TEST(GameAudioTest, PanelButtonsAndSwitchesSoundSoftly) {
    GameFixture game(Only({GameSound::ButtonTap, GameSound::SwitchOn, GameSound::SwitchOff}));
    ASSERT_TRUE(game.Settle());
    GameMenuController& menus = *game.session().Menus();
    const uint64_t before = Voices(game);
    menus.Act("Pause");
    game.Steps(2);
    EXPECT_EQ(Voices(game) - before, 1u) << "the pause button";
    // Flipped twice, which plays one sound each way and leaves the setting as it was found.
    menus.ToggleSetting(PlayerSetting::ColourBlindSymbols);
    game.Steps(6);
    menus.ToggleSetting(PlayerSetting::ColourBlindSymbols);
    game.Steps(6);
    // The total runs from before the pause: one tap and two switches make three.
    EXPECT_EQ(Voices(game) - before, 3u) << "on, then off";
}

}  // namespace
}  // namespace upshot::test
