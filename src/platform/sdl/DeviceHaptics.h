#pragma once
/// The vibration of the device the game runs on: in a page, the browser's vibration call (where
/// the browser has one); on the desktop, the rumble of the first game controller or haptic
/// device that has it. Installed as the engine's haptics sink while the window is open; where
/// there is nothing to vibrate, no sink is installed and a vibration does nothing.

#include <memory>

#include "platform/audio/Haptics.h"

namespace upshot::sdl {

/// The sink for this device, or null when it has nothing that vibrates.
std::unique_ptr<HapticsSink> OpenDeviceHaptics();

}  // namespace upshot::sdl
