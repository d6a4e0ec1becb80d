/*
 * Builds the mixer for the track and sets its input count before the caller takes ownership.
 */
#include "effects/timeline/BlendShapeTrack.h"

#include "effects/timeline/BlendShapeMixAsset.h"

namespace upshot {

std::unique_ptr<TrackMixer> BlendShapeTrack::CreateTrackMixer(int inputCount) const {
    auto mixer = std::make_unique<BlendShapeMixAsset>();
    mixer->SetInputCount(inputCount);
    return mixer;
}

}  // namespace upshot
