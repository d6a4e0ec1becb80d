#pragma once
/// The runtime behaviour of one material clip: the value it contributes to "_Blend".

#include "platform/Rendering.h"
#include "platform/Sequencer.h"

namespace upshot {

class MaterialBehaviour : public PlayableBehaviour {
public:
    /// Copied from the clip asset.
    float value = 0;

protected:
    /// Kept for designer data; nothing reads it.
    MaterialRef _updatedMaterial;
};

}  // namespace upshot
