#pragma once
/// The mixer of the material track: writes the weighted sum of the active clips' values to the
/// bound material's "_Blend", every evaluated frame. The material is shared, so every object
/// drawn with it changes.

#include "platform/Rendering.h"
#include "platform/Sequencer.h"

namespace upshot {

class MaterialMixBehaviour : public TrackMixer {
public:
    /// Kept for designer data; nothing reads it.
    float value = 0;

    /// "_Blend" = the sum over the clips of the clip's weight times its value (0 with no active
    /// clip); unclamped. Anything but a material is left untouched.
    void ProcessFrame(const TrackBinding& binding) override;

protected:
    /// Kept for designer data; nothing reads it.
    MaterialRef _updatedMaterial;
};

}  // namespace upshot
