#pragma once
/// The runtime behaviour of one blend-shape clip: its target weights by blend-shape index.

#include <memory>
#include <vector>

#include "platform/Sequencer.h"

namespace upshot {

class BlendShapeBehaviour : public PlayableBehaviour {
public:
    /// Shared with the clip asset it was made from, so edits to the asset show while playing.
    std::shared_ptr<std::vector<float>> weights = std::make_shared<std::vector<float>>(9, 0.0f);
};

}  // namespace upshot
