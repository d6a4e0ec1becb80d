// The mixer and the synthesis: bursts are tamed (cooldown, voice cap, limiter), the switches
// silence what they switch, the music ducks and pauses, and rendered sounds start and end
// silent so nothing clicks.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/Mixer.h"
#include "platform/audio/Synth.h"

namespace upshot {
namespace {

constexpr int kRate = 8000;

/// A loud square wave of `seconds`, full scale.
SoundBuffer Loud(float seconds) {
    SoundBuffer b;
    b.SampleRate = kRate;
    b.Samples.resize(size_t(seconds * kRate));
    for (size_t i = 0; i < b.Samples.size(); ++i) b.Samples[i] = (i / 10) % 2 ? 1.0f : -1.0f;
    return b;
}

/// Renders `frames` stereo frames and returns them.
std::vector<float> Render(Mixer& mixer, int frames) {
    std::vector<float> out(size_t(frames) * Mixer::kChannels);
    mixer.Render(out.data(), frames);
    return out;
}

float Peak(const std::vector<float>& s) {
    float p = 0;
    for (float v : s) p = std::max(p, std::fabs(v));
    return p;
}

MixerDef Def() {
    MixerDef d;
    d.SampleRate = kRate;
    d.EffectsGain = 1;
    d.MaxVoices = 4;
    return d;
}

TEST(MixerTest, ABurstOfPlaysIsLimitedByCooldownInstancesVoicesAndTheLimiter) {
    Mixer mixer(Def());
    const SoundId cooled = mixer.AddSound(Loud(0.5f), {0.1f, 8});
    const SoundId twoAtOnce = mixer.AddSound(Loud(0.5f), {0.0f, 2});
    const SoundId free = mixer.AddSound(Loud(0.5f), {0.0f, 16});
    // One frame of a triple clear and worse: each sound many times.
    for (int i = 0; i < 5; ++i) {
        mixer.Play(cooled);
        mixer.Play(twoAtOnce);
        mixer.Play(free);
    }
    const std::vector<float> out = Render(mixer, kRate / 10);
    const MixerStats s = mixer.Stats();
    EXPECT_EQ(s.VoicesStarted, 1u + 5u + 5u) << "the cooldown lets one play of `cooled` through";
    EXPECT_EQ(s.PlaysDropped, 4u);
    EXPECT_LE(s.MostVoices, Def().MaxVoices);
    EXPECT_GT(s.VoicesStolen, 0u) << "the older voices gave way";
    EXPECT_LE(Peak(out), Def().LimiterThreshold + 1e-6f) << "four full-scale voices, not clipped";
    EXPECT_GT(Peak(out), 0.5f * Def().LimiterThreshold);

    // After the cooldown the sound plays again.
    Render(mixer, 16);
    mixer.Play(cooled);
    Render(mixer, 16);
    EXPECT_EQ(mixer.Stats().VoicesStarted, s.VoicesStarted + 1);
}

TEST(MixerTest, ASoundRegisteredForLaterIsRenderedOnlyWhenAskedAndHeardOnlyThen) {
    Mixer mixer(Def());
    int rendered = 0;
    const SoundId later = mixer.AddSoundLater([&] {
        ++rendered;
        return Loud(0.5f);
    });
    mixer.SetMusicLater([&] {
        ++rendered;
        return Loud(1.0f);
    });
    ASSERT_NE(later, 0u);
    EXPECT_EQ(rendered, 0) << "registering synthesises nothing";
    EXPECT_TRUE(mixer.SoundsPending());

    // Before its samples are there, a play is dropped and no music sounds.
    mixer.Play(later);
    EXPECT_EQ(Peak(Render(mixer, 64)), 0.0f);
    EXPECT_EQ(mixer.Stats().PlaysDropped, 1u);

    EXPECT_TRUE(mixer.RenderPending());
    EXPECT_TRUE(mixer.RenderPending());
    EXPECT_FALSE(mixer.RenderPending()) << "each recipe is rendered once";
    EXPECT_EQ(rendered, 2);
    EXPECT_FALSE(mixer.SoundsPending());
    EXPECT_FALSE(mixer.SetMusicLater([] { return Loud(1.0f); })) << "the music is set once";

    mixer.Play(later);
    Render(mixer, 64);
    EXPECT_EQ(mixer.Stats().VoicesStarted, 1u);
    EXPECT_GT(Peak(Render(mixer, 64)), 0.0f);
}

TEST(MixerTest, TheBackgroundRendererRendersEverySoundOffTheCallingThread) {
    Mixer mixer(Def());
    std::vector<SoundId> ids;
    for (int i = 0; i < 8; ++i) ids.push_back(mixer.AddSoundLater([] { return Loud(0.2f); }));
    mixer.SetMusicLater([] { return Loud(0.5f); });
    mixer.RenderPendingInBackground();
    // Waits for the worker without a clock: it takes the recipes one by one, and the calling
    // thread may help with what is left.
    while (mixer.SoundsPending()) mixer.RenderPending();
    for (SoundId id : ids) mixer.Play(id);
    Render(mixer, 64);
    EXPECT_EQ(mixer.Stats().VoicesStarted, uint64_t(ids.size()))
        << "every sound was there (the oldest gave way to the cap, none was dropped)";
    EXPECT_EQ(mixer.Stats().PlaysDropped, 0u);
}

TEST(MixerTest, ADelayedPlayStartsThatManySamplesLater) {
    for (const float delay : {0.0f, 0.01f}) {
        SCOPED_TRACE(delay);
        Mixer mixer(Def());
        const SoundId sound = mixer.AddSound(Loud(0.1f), {0.0f, 1});
        mixer.Play(sound, 1, 1, 0, delay);
        const std::vector<float> out = Render(mixer, kRate / 20);
        size_t first = 0;
        while (first < out.size() / 2 && out[2 * first] == 0) ++first;
        EXPECT_EQ(first, size_t(delay * kRate));
    }
}

TEST(MixerTest, EachSwitchSilencesItsPartAtOnce) {
    struct Case {
        const char* name;
        bool effects, music;
        bool effectsHeard, musicHeard;
    };
    for (const Case& c :
         {Case{"both on", true, true, true, true}, Case{"effects off", false, true, false, true},
          Case{"music off", true, false, true, false},
          Case{"both off", false, false, false, false}}) {
        SCOPED_TRACE(c.name);
        Mixer mixer(Def());
        const SoundId sound = mixer.AddSound(Loud(2.0f), {0, 1});
        mixer.SetMusic(Loud(1.0f));
        mixer.Play(sound);
        Render(mixer, kRate);  // the music has faded in
        mixer.SetEffectsOn(c.effects);
        mixer.SetMusicOn(c.music);
        mixer.Play(sound);     // refused while off
        Render(mixer, kRate);  // the switch's fade, the limiter's release
        const float peak = Peak(Render(mixer, kRate / 10));
        const float expected = (c.effectsHeard ? 1.0f : 0.0f) + (c.musicHeard ? 0.3f : 0.0f);
        if (expected == 0)
            EXPECT_EQ(peak, 0.0f);
        else
            EXPECT_NEAR(peak, std::min(expected, Def().LimiterThreshold), 0.05f);
    }
}

TEST(MixerTest, TheMusicDucksUnderPopups) {
    MixerDef def = Def();
    def.DuckSeconds = 0.1f;
    Mixer mixer(def);
    SoundBuffer steady;
    steady.SampleRate = kRate;
    steady.Samples.assign(kRate, 0.5f);
    mixer.SetMusic(steady);
    Render(mixer, kRate);
    const float full = Peak(Render(mixer, 10));
    EXPECT_NEAR(full, def.MusicGain * 0.5f, 1e-4f);
    mixer.SetDucked(true);
    EXPECT_NEAR(Peak(Render(mixer, 10)), full, 0.01f) << "a fade, not a jump";
    Render(mixer, kRate / 5);
    EXPECT_NEAR(Peak(Render(mixer, 10)), full * def.DuckedMusic, 1e-4f);
    mixer.SetDucked(false);
    Render(mixer, kRate / 5);
    EXPECT_NEAR(Peak(Render(mixer, 10)), full, 1e-4f);
}

TEST(MixerTest, ThePausedMusicFadesOutAndResumesWhereItStopped) {
    MixerDef def = Def();
    def.PauseFadeSeconds = 0.1f;  // 800 samples
    Mixer mixer(def);
    SoundBuffer ramp;  // each sample tells its place in the loop
    ramp.SampleRate = kRate;
    for (int i = 0; i < kRate; ++i) ramp.Samples.push_back(0.5f + 0.5f * float(i) / kRate);
    mixer.SetMusic(ramp);
    auto levelAt = [&](int position) {
        return def.MusicGain * (0.5f + 0.5f * float(position) / kRate);
    };
    Render(mixer, 2000);
    EXPECT_NEAR(Peak(Render(mixer, 10)), levelAt(2010), 0.002f);
    mixer.SetPaused(true);
    Render(mixer, 800);  // the fade out
    EXPECT_EQ(Peak(Render(mixer, kRate / 2)), 0.0f) << "silent while paused";
    mixer.SetPaused(false);
    Render(mixer, 800);  // the fade in
    // Had the paused half second run on, the music would be 4000 samples further.
    EXPECT_NEAR(Peak(Render(mixer, 10)), levelAt(3620), 0.003f);
}

// A player that loops the music itself while the game rests (a page's audio worklet) plays
// exactly what the mixer would have, and the mixer carries on from where that player stopped.
TEST(MixerTest, SteadyMusicCanBePlayedElsewhereAndSkippedWithoutASeam) {
    MixerDef def = Def();
    def.PauseFadeSeconds = 0.05f;
    def.LimiterReleaseSeconds = 0.01f;
    SoundBuffer ramp;  // each sample tells its place in the loop
    ramp.SampleRate = kRate;
    for (int i = 0; i < kRate; ++i) ramp.Samples.push_back(0.5f + 0.5f * float(i) / kRate);
    Mixer played(def), skipped(def);
    played.SetMusic(ramp);
    skipped.SetMusic(ramp);
    Render(played, kRate / 2);  // past the music's fade in
    Render(skipped, kRate / 2);
    float gain = 0;
    double position = 0;
    ASSERT_TRUE(skipped.SteadyMusic(gain, position));
    EXPECT_FLOAT_EQ(gain, def.MusicGain);
    EXPECT_EQ(position, double(kRate / 2));
    // Longer than what is left of the loop, so the other player wraps around as Render does.
    const int away = kRate * 3 / 4;
    const std::vector<float> mixed = Render(played, away);
    for (int k = 0; k < away; k += 97) {
        const float elsewhere = ramp.Samples[size_t((int(position) + k) % kRate)] * gain;
        ASSERT_FLOAT_EQ(mixed[2 * size_t(k)], elsewhere) << "frame " << k;
        ASSERT_FLOAT_EQ(mixed[2 * size_t(k) + 1], elsewhere) << "frame " << k;
    }
    // A command that came meanwhile (the page was hidden: a pause) waits for the next Render.
    played.SetPaused(true);
    skipped.SetPaused(true);
    skipped.SkipMusic(uint64_t(away));
    EXPECT_EQ(skipped.Stats().FramesRendered, played.Stats().FramesRendered);
    EXPECT_EQ(Render(skipped, 500), Render(played, 500)) << "no seam after the skip";
}

TEST(MixerTest, MusicIsNotSteadyWhileAnythingElseSoundsOrChanges) {
    MixerDef def = Def();
    def.DuckSeconds = 0.1f;
    Mixer mixer(def);
    SoundBuffer quiet;
    quiet.SampleRate = kRate;
    quiet.Samples.assign(kRate, 0.5f);
    mixer.SetMusic(quiet);
    const SoundId sound = mixer.AddSound(Loud(0.2f), {0.0f, 4});
    float gain = 0;
    double position = 0;
    EXPECT_FALSE(mixer.SteadyMusic(gain, position)) << "the music's fade in";
    Render(mixer, kRate);
    ASSERT_TRUE(mixer.SteadyMusic(gain, position));
    mixer.Play(sound);
    EXPECT_FALSE(mixer.SteadyMusic(gain, position)) << "a play waits";
    Render(mixer, 10);
    EXPECT_FALSE(mixer.SteadyMusic(gain, position)) << "a voice plays";
    Render(mixer, kRate);
    ASSERT_TRUE(mixer.SteadyMusic(gain, position));
    mixer.SetDucked(true);
    Render(mixer, 10);
    EXPECT_FALSE(mixer.SteadyMusic(gain, position)) << "the duck fades";
    Render(mixer, kRate);
    ASSERT_TRUE(mixer.SteadyMusic(gain, position));
    EXPECT_FLOAT_EQ(gain, def.MusicGain * def.DuckedMusic);
    mixer.SetMusicOn(false);
    Render(mixer, kRate);
    ASSERT_TRUE(mixer.SteadyMusic(gain, position));
    EXPECT_EQ(gain, 0.0f) << "music off: silence, nothing to play";
    // Music loud enough for the limiter is never handed over.
    MixerDef loud = Def();
    loud.MusicGain = 1;
    loud.LimiterThreshold = 0.3f;
    Mixer limited(loud);
    limited.SetMusic(quiet);
    Render(limited, kRate);
    EXPECT_FALSE(limited.SteadyMusic(gain, position));
}

TEST(SynthTest, SoundsStartAndEndSilentAndReachTheirPeak) {
    struct Case {
        const char* name;
        Waveform wave;
        float attack, release;
    };
    for (const Case& c : {Case{"sine", Waveform::Sine, 0.005f, 0.05f},
                          Case{"square, no attack", Waveform::Square, 0.0f, 0.05f},
                          Case{"saw", Waveform::Saw, 0.01f, 0.1f},
                          Case{"noise, low-passed", Waveform::Noise, 0.002f, 0.02f}}) {
        SCOPED_TRACE(c.name);
        SoundDef def;
        ToneDef tone;
        tone.Wave = c.wave;
        tone.Attack = c.attack;
        tone.Release = c.release;
        tone.FrequencyStart = 300;
        tone.FrequencyEnd = 900;
        tone.LowPass = c.wave == Waveform::Noise ? 2000.0f : 0.0f;
        def.Tones = {tone};
        def.Peak = 0.7f;
        const SoundBuffer b = Synth::RenderSound(def, 44100);
        ASSERT_GT(b.Samples.size(), 1000u);
        EXPECT_NEAR(Peak(b.Samples), 0.7f, 1e-5f);
        EXPECT_LT(std::fabs(b.Samples.front()), 0.05f);
        EXPECT_EQ(b.Samples.back(), 0.0f);
    }
}

TEST(SynthTest, TheMusicLoopHasItsLengthAndNoSeam) {
    MusicDef def;
    def.Tempo = 120;
    def.BeatsPerChord = 2;
    def.Chords = {{60, 64, 67}, {57, 60, 64}};
    def.Pad.Wave = Waveform::Triangle;
    def.Pad.Release = 0.8f;
    def.Arpeggio.Duration = 0.1f;
    def.Arpeggio.Release = 0.3f;
    const SoundBuffer loop = Synth::RenderMusic(def, 8000);
    ASSERT_EQ(loop.Samples.size(), 2u * 8000u) << "two chords of two beats at 120 bpm";
    float step = 0;
    for (size_t i = 1; i < loop.Samples.size(); ++i)
        step = std::max(step, std::fabs(loop.Samples[i] - loop.Samples[i - 1]));
    // Where the loop wraps round, the pad and the echoes go on: no jump bigger than inside it.
    EXPECT_LE(std::fabs(loop.Samples.front() - loop.Samples.back()), step);
}

}  // namespace
}  // namespace upshot
