// Writes the game's sounds as WAV files to listen to: each sound effect alone (the row burst
// also at its second and third row's pitch), the music loop played twice (its seam in the
// middle), and a stretch of headless play with everything the game sounded.
//
//   upshot_soundshot [--out FOLDER] [--turns N] [--seed N]
// Prints one line per file: name, seconds, peak, RMS, the largest step between two samples
// (a click shows as a large step in a quiet sound) and the first and last sample.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/HeadlessRunner.h"
#include "platform/audio/AudioCapture.h"
#include "platform/audio/Loudness.h"
#include "platform/audio/Synth.h"
#include "support/GameFixture.h"

using namespace upshot;

namespace {

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

void Report(const std::string& name, const std::vector<float>& s, int channels, int rate) {
    float peak = 0, step = 0;
    double sum = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        peak = std::max(peak, std::fabs(s[i]));
        sum += double(s[i]) * s[i];
        if (i >= size_t(channels)) step = std::max(step, std::fabs(s[i] - s[i - size_t(channels)]));
    }
    std::printf("%-28s %6.2f s  peak %.3f  rms %.3f  step %.3f  ends %.4f %.4f\n", name.c_str(),
                double(s.size()) / channels / rate, double(peak),
                std::sqrt(sum / double(std::max<size_t>(1, s.size()))), double(step),
                s.empty() ? 0.0 : double(s.front()), s.empty() ? 0.0 : double(s.back()));
}

void WriteMono(const std::string& folder, const std::string& name, const SoundBuffer& b) {
    Report(name, b.Samples, 1, b.SampleRate);
    Write(folder + "/" + name + ".wav",
          EncodeWav(b.Samples.data(), b.Samples.size(), 1, b.SampleRate));
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = "/tmp/audio";
    int turns = 30;
    uint32_t seed = 7;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--out")) out = argv[i + 1];
        if (!std::strcmp(argv[i], "--turns")) turns = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--seed")) seed = uint32_t(std::atoi(argv[i + 1]));
    }
    std::filesystem::create_directories(out);
    test::GameFixture game(test::GameOptions().Seed(seed).Audio());
    const GameAudioData& data = game.data().Audio;
    const int rate = data.Mixer.SampleRate;
    const float effects = data.Mixer.EffectsGain;
    for (size_t i = 0; i < kGameSoundCount; ++i) {
        const SoundBuffer b = Synth::RenderSound(data.Sounds[i].Sound, rate);
        WriteMono(out, GameSoundName(GameSound(i)), b);
        std::printf("%-28s played at %.1f LUFS\n", "",
                    MomentaryLoudnessOfMono(b.Samples, rate, data.Sounds[i].Gain * effects));
    }
    SoundBuffer music = Synth::RenderMusic(data.Music, rate);
    std::printf(
        "%-28s music played at %.1f LUFS (ducked %.1f)\n", "",
        MomentaryLoudnessOfMono(music.Samples, rate, data.Mixer.MusicGain * std::sqrt(2.0f)),
        MomentaryLoudnessOfMono(music.Samples, rate,
                                data.Mixer.MusicGain * data.Mixer.DuckedMusic * std::sqrt(2.0f)));
    SoundBuffer twice = music;
    twice.Samples.insert(twice.Samples.end(), music.Samples.begin(), music.Samples.end());
    WriteMono(out, "MusicLoopTwice", twice);

    // A stretch of play, as the mixer sounds it.
    HeadlessRunner runner(game.session());
    const AutoplayReport report = runner.Autoplay(turns, seed);
    AudioCapture& capture = *game.session().audioCapture();
    Report("Game", capture.Samples(), 2, rate);
    Write(out + "/Game.wav", capture.Wav());
    const MixerStats stats = game.session().mixer()->Stats();
    std::printf(
        "game: %d turns, %d rows, %d combos; %llu voices started, %llu dropped, "
        "%llu stolen, at most %d at once, peak %.3f\n",
        report.turns, report.rowsCleared, report.combos, (unsigned long long)stats.VoicesStarted,
        (unsigned long long)stats.PlaysDropped, (unsigned long long)stats.VoicesStolen,
        stats.MostVoices, double(stats.PeakOut));
    return 0;
}
