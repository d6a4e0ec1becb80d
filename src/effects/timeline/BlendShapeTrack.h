#pragma once
/// The blend-shape track: bound to a deformable mesh renderer, its clips are BlendShapeAssets.

#include "platform/Sequencer.h"

namespace upshot {

class BlendShapeTrack : public TrackAsset {
public:
    /// A BlendShapeMixAsset with one input per clip.
    std::unique_ptr<TrackMixer> CreateTrackMixer(int inputCount) const override;
};

}  // namespace upshot
