#pragma once
/// The mixer of the blend-shape track: writes the weighted sum of the active clips' target
/// weights to the bound deformable mesh renderer, every evaluated frame.

#include "platform/Sequencer.h"

namespace upshot {

class BlendShapeMixAsset : public TrackMixer {
public:
    /// Every blend shape of the renderer's mesh gets the sum over the clips of the clip's weight
    /// times its entry for that shape (0 with no active clip); unclamped. Anything but a
    /// renderer with a mesh is left untouched.
    void ProcessFrame(const TrackBinding& binding) override;
};

}  // namespace upshot
