#include "platform/sdl/AudioDevice.h"

#include <SDL.h>

#include <string>

#include "platform/Log.h"

namespace upshot::sdl {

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
    if (_device) SDL_PauseAudioDevice(_device, paused ? 1 : 0);
}

void AudioDevice::Callback(void* self, uint8_t* stream, int bytes) {
    auto* device = static_cast<AudioDevice*>(self);
    const int frames = bytes / int(sizeof(float) * Mixer::kChannels);
    device->_mixer.Render(reinterpret_cast<float*>(stream), frames);
}

}  // namespace upshot::sdl
