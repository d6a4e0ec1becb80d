#include "platform/sdl/AudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "platform/Log.h"
#include "platform/audio/AudioFeed.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#ifdef __EMSCRIPTEN__
// BrowserPage.js: the page's AudioWorklet and its queue of stereo frames.
extern "C" int upshot_audio_open(int sampleRate);
extern "C" int upshot_audio_queued_frames();
extern "C" void upshot_audio_push(const float* frames, int count);
extern "C" void upshot_audio_set_paused(int paused);
extern "C" void upshot_audio_close();
extern "C" void upshot_audio_refill_when_played(void (*refill)(void*), void* device,
                                                int reportFrames);
extern "C" int upshot_audio_running();
extern "C" void upshot_audio_send_music(const float* samples, int count);
extern "C" void upshot_audio_continue_music(double position, float gain, int reportFrames);
extern "C" int upshot_audio_take_back(int margin, int reportFrames);
#endif

namespace upshot::sdl {

#ifdef __EMSCRIPTEN__

namespace {
/// Frames between two reports of the worklet of what it played, while the game plays: the page
/// counts what was played since the last report by its own clock.
constexpr int kPlayReportFrames = 2048;
/// None while the worklet plays the music itself: nothing is consumed from its queue, and the
/// rest's ticks look for sounds to play (the take-back reads the audio clock, not reports).
constexpr int kHandedReportFrames = 0;
/// How far ahead of what the worklet has played of its own music the game's mix takes over
/// again: time enough for the message to reach it (about 46 ms).
constexpr int kTakeBackMarginFrames = 2048;
}  // namespace

AudioDevice::AudioDevice(Mixer& mixer) : _mixer(mixer) {
    if (!upshot_audio_open(mixer.SampleRate())) {
        Log::Info("audio: no sound (the browser has no AudioWorklet)");
        return;
    }
    _device = 1;
    Log::Info("audio: " + std::to_string(mixer.SampleRate()) + " Hz through an AudioWorklet");
}

AudioDevice::~AudioDevice() {
    if (_device) upshot_audio_close();
}

void AudioDevice::SetPaused(bool paused) {
    _paused = paused;
    if (_device) upshot_audio_set_paused(paused ? 1 : 0);
}

void AudioDevice::Pump() {
    if (!_device || _paused) return;
    if (_handedOver) {
        // Something to hear besides the music (a sound of a timer of the game): the mix
        // plays again.
        if (!_mixer.CommandsWaiting()) return;
        TakeBack();
    } else if (_resting && HandOver()) {
        return;
    }
    const bool running = upshot_audio_running();
    int queued = 0;
    if (running) {
        queued = upshot_audio_queued_frames();
    } else {
        // No worklet plays yet (the player has not touched the page): the mix keeps the
        // game's time as if the queue had been played, and what is rendered is dropped, so
        // that the sounds of that time do not all play at the first touch.
        const double now = emscripten_get_now();
        const int target = AudioFeed::QueueFrames(_resting);
        if (_clock > 0)
            _owed = std::min(_owed + (now - _clock) * _mixer.SampleRate() / 1000.0, double(target));
        _clock = now;
        queued = target - int(_owed);
    }
    const int frames = AudioFeed::FramesToSend(queued, _resting);
    if (frames <= 0) return;
    _block.resize(size_t(frames) * Mixer::kChannels);
    _mixer.Render(_block.data(), frames);
    if (running)
        upshot_audio_push(_block.data(), frames);
    else
        _owed = std::max(0.0, _owed - frames);
}

bool AudioDevice::HandOver() {
    float gain = 0;
    double position = 0;
    if (!_mixer.SteadyMusic(gain, position) || !upshot_audio_running()) return false;
    const SoundBuffer* music = _mixer.MusicLoop();
    if (gain > 0 && music != _musicSent) {
        _musicSent = music;
        upshot_audio_send_music(music->Samples.data(), int(music->Samples.size()));
    }
    upshot_audio_continue_music(position, gain, kHandedReportFrames);
    _handedOver = true;
    return true;
}

void AudioDevice::TakeBack() {
    _handedOver = false;
    const int played = upshot_audio_take_back(
        kTakeBackMarginFrames, _resting ? AudioFeed::kRestBlockFrames : kPlayReportFrames);
    _mixer.SkipMusic(uint64_t(std::max(played, 0)));
}

void AudioDevice::SetResting(bool resting) {
    if (!_device) return;
    _resting = resting;
    if (!resting && _handedOver) TakeBack();
    void (*refill)(void*) = [](void* device) { static_cast<AudioDevice*>(device)->Pump(); };
    upshot_audio_refill_when_played(resting ? refill : nullptr, this,
                                    resting ? AudioFeed::kRestBlockFrames : kPlayReportFrames);
    // A long queue filled now lets the worklet's reports come seldom from the start.
    if (resting) Pump();
}

void AudioDevice::Callback(void*, uint8_t*, int) {}

#else

AudioDevice::AudioDevice(Mixer& mixer) : _mixer(mixer) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Info(std::string("audio: no sound (") + SDL_GetError() + ")");
        return;
    }
    _initialised = true;
    SDL_AudioSpec want{};
    want.freq = mixer.SampleRate();
    want.format = AUDIO_F32SYS;
    want.channels = Mixer::kChannels;
    // About 23 ms at 44.1 kHz: short enough that a sound follows its event closely, long
    // enough for a busy phone's audio callback.
    want.samples = 1024;
    want.callback = &AudioDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The mixer's format is fixed; SDL converts to whatever the device wants.
    _device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (_device == 0) {
        Log::Info(std::string("audio: no sound (") + SDL_GetError() + ")");
        return;
    }
    Log::Info("audio: " + std::to_string(have.freq) + " Hz, " + std::to_string(have.samples) +
              " frames per callback, driver " + SDL_GetCurrentAudioDriver());
    SDL_PauseAudioDevice(_device, 0);
}

AudioDevice::~AudioDevice() {
    if (_device) SDL_CloseAudioDevice(_device);
    if (_initialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::SetPaused(bool paused) {
    _paused = paused;
    if (_device) SDL_PauseAudioDevice(_device, paused ? 1 : 0);
}

void AudioDevice::Pump() {}

void AudioDevice::SetResting(bool) {}

void AudioDevice::Callback(void* self, uint8_t* stream, int bytes) {
    auto* device = static_cast<AudioDevice*>(self);
    const int frames = bytes / int(sizeof(float) * Mixer::kChannels);
    device->_mixer.Render(reinterpret_cast<float*>(stream), frames);
}

#endif

}  // namespace upshot::sdl
