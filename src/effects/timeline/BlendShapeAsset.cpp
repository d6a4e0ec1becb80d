/*
 * Builds the playable that carries a clip's weights.
 */
#include "effects/timeline/BlendShapeAsset.h"

#include "effects/timeline/BlendShapeBehaviour.h"

namespace upshot {

std::unique_ptr<PlayableBehaviour> BlendShapeAsset::CreatePlayable() const {
    auto behaviour = std::make_unique<BlendShapeBehaviour>();
    // Shares the pointer, so later edits to the asset's list reach playables already made.
    behaviour->weights = targetWeight;
    return behaviour;
}

}  // namespace upshot
