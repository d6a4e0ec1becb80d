#pragma once
/// The window's sound. On the desktop an SDL audio device whose callback, on SDL's audio thread,
/// pulls stereo frames from the mixer. In a page the browser's AudioWorklet plays the sound: the
/// page's frame loop renders the mixer ahead into the worklet's queue (Pump), since the page has
/// no threads to share the mixer with. Where no device opens (no sound card, a headless browser)
/// the game runs silent after one information line.

#include <cstdint>
#include <vector>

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
    /// Once a frame: in a page, tops the worklet's queue up to about 70 ms of sound once it has
    /// played a block of it (AudioFeed), and does nothing otherwise; nothing on the desktop,
    /// where the device pulls by itself.
    void Pump();
    /// In a page: while the window rests its frames come a few times a second, too seldom to
    /// keep the worklet's queue filled, so the worklet's own reports of what it played refill
    /// it instead (nothing on the desktop).
    void SetResting(bool resting);

private:
    static void Callback(void* self, uint8_t* stream, int bytes);

    Mixer& _mixer;
    uint32_t _device = 0;
    [[maybe_unused]] bool _initialised = false;  ///< SDL's audio started (desktop)
    bool _paused = false;
    /// The window rests: a longer queue, refilled by the worklet's reports (read in a page only).
    [[maybe_unused]] bool _resting = false;
#ifdef __EMSCRIPTEN__
    /// At rest with the music alone playing, the worklet loops it itself (HandOver) until
    /// something else is to be heard or the rest ends (TakeBack): no frames to send meanwhile.
    bool HandOver();
    void TakeBack();
    bool _handedOver = false;
    const SoundBuffer* _musicSent = nullptr;  ///< the music loop the worklet holds
    /// Before a worklet plays: frames of the game's time not yet rendered, and the clock
    /// (milliseconds) they were counted to.
    double _owed = 0, _clock = 0;
#endif
    std::vector<float> _block;  ///< the page's frames rendered for the worklet, reused
};

}  // namespace upshot::sdl
