/*
 * Makes the runtime behaviour by copying the number, so a later edit to the asset does not reach
 * it.
 */
#include "effects/timeline/MaterialChangeAsset.h"

#include "effects/timeline/MaterialBehaviour.h"

namespace upshot {

std::unique_ptr<PlayableBehaviour> MaterialChangeAsset::CreatePlayable() const {
    auto behaviour = std::make_unique<MaterialBehaviour>();
    behaviour->value = value;
    return behaviour;
}

}  // namespace upshot
