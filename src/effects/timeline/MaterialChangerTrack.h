#pragma once
/// The material track: bound to a material, its clips are MaterialChangeAssets.

#include "platform/Sequencer.h"

namespace upshot {

class MaterialChangerTrack : public TrackAsset {
public:
    /// A MaterialMixBehaviour with one input per clip.
    std::unique_ptr<TrackMixer> CreateTrackMixer(int inputCount) const override;
};

}  // namespace upshot
