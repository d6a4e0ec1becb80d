#pragma once
/// The clip asset of the blend-shape track: one target weight per blend shape, by index.

#include <memory>
#include <vector>

#include "platform/Sequencer.h"

namespace upshot {

class BlendShapeAsset : public ClipAsset {
public:
    /// Target weights by blend-shape index; entries beyond the mesh's shapes are ignored and
    /// shapes beyond the list get 0 from this clip.
    std::shared_ptr<std::vector<float>> targetWeight =
        std::make_shared<std::vector<float>>(9, 0.0f);

    /// A BlendShapeBehaviour holding this clip's own list (not a copy).
    std::unique_ptr<PlayableBehaviour> CreatePlayable() const override;
};

}  // namespace upshot
