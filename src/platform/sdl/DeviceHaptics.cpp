/*
 * Picks one way to vibrate and wraps it in a sink that the caller owns. In a page the sink holds
 * no state and forwards to the browser; on the desktop it holds one opened SDL device and the SDL
 * subsystems behind it, and its destructor gives both back. The devices are probed once per call
 * of OpenDeviceHaptics, so the sink does not switch to one plugged in later.
 */
#include "platform/sdl/DeviceHaptics.h"

#include <SDL.h>

#include <string>

#include "platform/Log.h"

namespace upshot::sdl {

#ifdef __EMSCRIPTEN__
// BrowserPage.js
extern "C" int upshot_can_vibrate();
extern "C" void upshot_vibrate(int milliseconds);

namespace {
class BrowserHaptics final : public HapticsSink {
public:
    void Vibrate(float strength, int milliseconds) override {
        // The browser's call has no strength; a weaker vibration is a shorter one.
        const int ms = int(float(milliseconds) * (0.5f + 0.5f * strength));
        // Strength 0.5 turns 100 ms into 75, and strength 0 still gives half; a length that
        // truncates to 0 is not sent.
        if (ms > 0) upshot_vibrate(ms);
    }
};
}  // namespace

std::unique_ptr<HapticsSink> OpenDeviceHaptics() {
    if (!upshot_can_vibrate()) return nullptr;
    return std::make_unique<BrowserHaptics>();
}

#else

namespace {

/// A game controller's rumble (both motors), or a haptic device's simple rumble.
class RumbleHaptics final : public HapticsSink {
public:
    // Takes over one opened handle, the other being null, and the caller's start of `subsystems`.
    RumbleHaptics(SDL_GameController* controller, SDL_Haptic* haptic, Uint32 subsystems)
        : _controller(controller), _haptic(haptic), _subsystems(subsystems) {}
    ~RumbleHaptics() override {
        if (_controller) SDL_GameControllerClose(_controller);
        if (_haptic) SDL_HapticClose(_haptic);
        // Last, since the handles closed above belong to these subsystems.
        SDL_QuitSubSystem(_subsystems);
    }
    void Vibrate(float strength, int milliseconds) override {
        if (_controller) {
            // Strength 0 to 1 spans the motors' 16-bit range: 0.5 becomes 32767.
            const auto level = Uint16(strength * 0xffff);
            SDL_GameControllerRumble(_controller, level, level, Uint32(milliseconds));
        } else if (_haptic) {
            SDL_HapticRumblePlay(_haptic, strength, Uint32(milliseconds));
        }
    }

private:
    SDL_GameController* _controller;
    SDL_Haptic* _haptic;
    Uint32 _subsystems;
};

}  // namespace

std::unique_ptr<HapticsSink> OpenDeviceHaptics() {
    const Uint32 subsystems = SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC;
    if (SDL_InitSubSystem(subsystems) != 0) return nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* controller = SDL_GameControllerOpen(i);
        if (!controller) continue;
        if (SDL_GameControllerHasRumble(controller)) {
            Log::Info(std::string("haptics: rumble of ") + SDL_GameControllerName(controller));
            return std::make_unique<RumbleHaptics>(controller, nullptr, subsystems);
        }
        SDL_GameControllerClose(controller);
    }
    for (int i = 0; i < SDL_NumHaptics(); ++i) {
        SDL_Haptic* haptic = SDL_HapticOpen(i);
        if (!haptic) continue;
        // SDL plays a simple rumble only on a device whose rumble was initialised, so one that
        // fails here is closed and the next is tried.
        if (SDL_HapticRumbleSupported(haptic) == SDL_TRUE && SDL_HapticRumbleInit(haptic) == 0) {
            Log::Info(std::string("haptics: rumble of ") + SDL_HapticName(i));
            return std::make_unique<RumbleHaptics>(nullptr, haptic, subsystems);
        }
        SDL_HapticClose(haptic);
    }
    // No sink took over the subsystems, so their start is undone here.
    SDL_QuitSubSystem(subsystems);
    return nullptr;
}

#endif

}  // namespace upshot::sdl
