/*
 * Creates the mixer for the track's clips and sets its input count before the caller takes
 * ownership.
 */
#include "effects/timeline/MaterialChangerTrack.h"

#include "effects/timeline/MaterialMixBehaviour.h"

namespace upshot {

std::unique_ptr<TrackMixer> MaterialChangerTrack::CreateTrackMixer(int inputCount) const {
    auto mixer = std::make_unique<MaterialMixBehaviour>();
    mixer->SetInputCount(inputCount);
    return mixer;
}

}  // namespace upshot
