/*
 * Asks the player settings on every call and keeps no copy.
 */
#include "effects/ReducedMotion.h"

#include "framework/settings/PlayerSettings.h"

namespace upshot {

bool ReducedMotion::On() {
    return PlayerSettings::Instance().ReducedMotion();
}

}  // namespace upshot
