#pragma once
/// The window's sound: an SDL audio device whose callback, on SDL's audio thread (the browser's
/// audio callback in a page), pulls stereo frames from the mixer. Where no device opens (no
/// sound card, a headless browser) the game runs silent after one information line.

#include <cstdint>

#include "platform/audio/Mixer.h"

namespace upshot::sdl {

class AudioDevice {
public:
    /// Opens the default output device for `mixer`, which must outlive the device.
    explicit AudioDevice(Mixer& mixer);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    bool Ok() const { return _device != 0; }
    /// Stops pulling (the window is hidden) or starts again; the mixer keeps its state.
    void SetPaused(bool paused);

private:
    static void Callback(void* self, uint8_t* stream, int bytes);

    Mixer& _mixer;
    uint32_t _device = 0;
    bool _initialised = false;
};

}  // namespace upshot::sdl
