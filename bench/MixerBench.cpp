// Processor time of the mixer per second of audio: the shipped sounds, eight voices playing at
// once and the music, rendered in the audio device's blocks of 1024 frames.

#include <benchmark/benchmark.h>

#include <vector>

#include "app/SceneData.h"
#include "effects/GameAudio.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/Synth.h"

namespace upshot {
namespace {

void BM_MixerSecondOfAudio(benchmark::State& state) {
    const int voices = int(state.range(0));
    const SceneData data = LoadSceneData(DataSource::Shipped());
    MixerDef def = data.Audio.Mixer;
    def.MaxVoices = 16;
    Mixer mixer(def);
    mixer.SetMusic(Synth::RenderMusic(data.Audio.Music, mixer.SampleRate()));
    // The long sounds, without cooldown or instance limit so that every voice asked for plays.
    std::vector<SoundId> sounds;
    for (GameSound s : {GameSound::MissionWon, GameSound::Lost, GameSound::Combo})
        sounds.push_back(mixer.AddSound(
            Synth::RenderSound(data.Audio.Sounds[size_t(s)].Sound, mixer.SampleRate()),
            {0.0f, 16}));
    constexpr int kBlock = 1024;
    std::vector<float> block(kBlock * Mixer::kChannels);
    const int blocks = mixer.SampleRate() / kBlock;
    for (auto _ : state) {
        for (int b = 0; b < blocks; ++b) {
            // Keep `voices` voices going: the long sounds, restarted as they end.
            for (int v = mixer.ActiveVoices(); v < voices; ++v)
                mixer.Play(sounds[size_t(v) % sounds.size()], 0.5f, 1.0f + 0.01f * float(v));
            mixer.Render(block.data(), kBlock);
        }
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["voices"] = double(voices);
}
BENCHMARK(BM_MixerSecondOfAudio)->Arg(0)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_RenderEverySoundAndTheMusic(benchmark::State& state) {
    const SceneData data = LoadSceneData(DataSource::Shipped());
    for (auto _ : state) {
        Mixer mixer(data.Audio.Mixer);
        benchmark::DoNotOptimize(GameSoundBank::Load(mixer, data.Audio));
        while (mixer.RenderPending()) {
        }
    }
}
BENCHMARK(BM_RenderEverySoundAndTheMusic)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace upshot
