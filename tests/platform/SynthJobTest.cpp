// Synthesis in pieces: however the work is cut, the samples are those of one whole render, bit
// for bit (a page's idle-time synthesis must not change a sound, nor put a seam in the music).

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "app/SceneData.h"
#include "effects/GameAudio.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/SynthJob.h"

namespace upshot {
namespace {

/// The samples of `job` run in pieces of `piece`, and how many pieces it took.
SoundBuffer InPieces(SynthJob job, long piece, int& pieces) {
    pieces = 0;
    while (!job.Step(piece)) ++pieces;
    ++pieces;
    return job.Take();
}

bool SameBits(const SoundBuffer& a, const SoundBuffer& b) {
    // Two empty buffers may hold no storage at all, which memcmp must not be given.
    return a.SampleRate == b.SampleRate && a.Samples.size() == b.Samples.size() &&
           (a.Samples.empty() ||
            std::memcmp(a.Samples.data(), b.Samples.data(), a.Samples.size() * sizeof(float)) == 0);
}

TEST(SynthJobTest, TheShippedSoundsAndMusicAreTheSameWhateverPiecesTheyAreRenderedIn) {
    const SceneData data = LoadSceneData(DataSource::Shipped());
    const int rate = data.Audio.Mixer.SampleRate;
    const SoundBuffer music = Synth::RenderMusic(data.Audio.Music, rate);
    ASSERT_GT(music.Samples.size(), size_t(rate));
    // A piece of one sample cuts every tone, the echo's passes and the normalising anywhere.
    for (const long piece : {1L, 777L, 32768L}) {
        SCOPED_TRACE(piece);
        int pieces = 0;
        EXPECT_TRUE(
            SameBits(InPieces(SynthJob::Music(data.Audio.Music, rate), piece, pieces), music));
        // The loop's tones, its echo and its normalising are all cut: many short pieces.
        EXPECT_GT(double(pieces) * double(piece), 4.0 * double(music.Samples.size()));
    }
    for (size_t i = 0; i < kGameSoundCount; ++i) {
        SCOPED_TRACE(GameSoundName(GameSound(i)));
        const SoundDef& def = data.Audio.Sounds[i].Sound;
        const SoundBuffer whole = Synth::RenderSound(def, rate);
        for (const long piece : {1L, 100L, 4096L}) {
            int pieces = 0;
            EXPECT_TRUE(SameBits(InPieces(SynthJob::Sound(def, rate), piece, pieces), whole))
                << "in pieces of " << piece;
            if (piece == 100) {
                EXPECT_GT(pieces, int(def.Tones.size())) << "tones cut midway";
            }
        }
    }
}

TEST(SynthJobTest, AnEmptyMusicAndASilentSoundFinishAsTheWholeRenderDoes) {
    MusicDef none;  // no chords: no loop
    int pieces = 0;
    EXPECT_TRUE(SameBits(InPieces(SynthJob::Music(none, 8000), 16, pieces),
                         Synth::RenderMusic(none, 8000)));
    SoundDef silent;
    ToneDef tone;
    tone.Gain = 0;
    silent.Tones = {tone};
    const SoundBuffer whole = Synth::RenderSound(silent, 8000);
    EXPECT_FALSE(whole.Samples.empty());
    EXPECT_TRUE(SameBits(InPieces(SynthJob::Sound(silent, 8000), 16, pieces), whole));
}

TEST(SynthJobTest, TheMixerRendersTheBankInPiecesInOrderAndPlaysASoundOnlyOnceItIsWhole) {
    const SceneData data = LoadSceneData(DataSource::Shipped());
    Mixer mixer(data.Audio.Mixer);
    const GameSoundBank bank = GameSoundBank::Load(mixer, data.Audio);
    const SoundId first = bank.Ids[0];
    int pieces = 0;
    // The first sound is a few thousand samples: not finished after a piece of 64.
    ASSERT_TRUE(mixer.RenderPendingPiece(64));
    ++pieces;
    mixer.Play(first);
    std::vector<float> out(256 * Mixer::kChannels);
    mixer.Render(out.data(), 256);
    EXPECT_EQ(mixer.Stats().VoicesStarted, 0u) << "a play before its samples are whole";
    while (mixer.RenderPendingPiece(32768)) ++pieces;
    EXPECT_FALSE(mixer.SoundsPending());
    EXPECT_GT(pieces, 100) << "the music alone is hundreds of pieces";
    ASSERT_NE(mixer.MusicLoop(), nullptr);
    EXPECT_TRUE(
        SameBits(*mixer.MusicLoop(), Synth::RenderMusic(data.Audio.Music, mixer.SampleRate())));
    mixer.Render(out.data(), 256);  // past the sound's cooldown
    mixer.Play(first);
    mixer.Render(out.data(), 256);
    EXPECT_EQ(mixer.Stats().VoicesStarted, 1u);
}

TEST(SynthJobTest, ARecipeThatCannotBeCutIsRenderedWholeByAPiece) {
    Mixer mixer;
    int calls = 0;
    mixer.AddSoundLater([&] {
        ++calls;
        SoundBuffer b;
        b.Samples.assign(100000, 0.5f);
        return b;
    });
    EXPECT_TRUE(mixer.RenderPendingPiece(10));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(mixer.SoundsPending());
    EXPECT_FALSE(mixer.RenderPendingPiece(10));
}

}  // namespace
}  // namespace upshot
