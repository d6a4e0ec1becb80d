/*
 * Adds up the weighted shape values of the inputs in a zeroed buffer and writes each shape to the
 * renderer once at the end, so overlapping clips combine instead of overwriting one another.
 */
#include "effects/timeline/BlendShapeMixAsset.h"

#include <algorithm>
#include <vector>

#include "effects/timeline/BlendShapeBehaviour.h"
#include "platform/SkinnedMeshRenderer.h"

namespace upshot {

void BlendShapeMixAsset::ProcessFrame(const TrackBinding& binding) {
    auto* renderer = dynamic_cast<SkinnedMeshRenderer*>(binding.GetComponent());
    if (!renderer || !renderer->SharedMesh) return;
    const int n = renderer->SharedMesh->BlendShapeCount();
    std::vector<float> acc(size_t(n), 0.0f);
    for (int i = 0; i < InputCount(); ++i) {
        const float w = InputWeight(i);
        const BlendShapeBehaviour* b = InputAs<BlendShapeBehaviour>(i);
        if (!b || !b->weights) continue;
        // Clip and mesh may differ in length: with 9 weights and 5 shapes only entries 0 to 4
        // count, and with 12 shapes this clip adds nothing to the last three.
        const size_t shared = std::min(size_t(n), b->weights->size());
        for (size_t j = 0; j < shared; ++j) acc[j] += w * (*b->weights)[j];
    }
    for (int j = 0; j < n; ++j) renderer->SetBlendShapeWeight(j, acc[size_t(j)]);
}

}  // namespace upshot
