/*
 * Blends the inputs' values into one number and writes it once per call: weights 0.25 and 0.75 on
 * values 0 and 1 give 0.75.
 */
#include "effects/timeline/MaterialMixBehaviour.h"

#include "effects/timeline/MaterialBehaviour.h"

namespace upshot {

void MaterialMixBehaviour::ProcessFrame(const TrackBinding& binding) {
    Material* material = binding.GetMaterial();
    if (!material) return;
    float sum = 0;
    for (int i = 0; i < InputCount(); ++i)
        if (const MaterialBehaviour* b = InputAs<MaterialBehaviour>(i))
            sum += InputWeight(i) * b->value;
    material->SetFloat("_Blend", sum);
}

}  // namespace upshot
