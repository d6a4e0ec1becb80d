#pragma once
/// The clip asset of the material track: one float for the material's "_Blend" property.

#include "platform/Sequencer.h"

namespace upshot {

class MaterialChangeAsset : public ClipAsset {
public:
    float value = 0;

    /// A MaterialBehaviour with this clip's value.
    std::unique_ptr<PlayableBehaviour> CreatePlayable() const override;
};

}  // namespace upshot
