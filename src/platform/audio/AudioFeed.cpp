/*
 * Sizes each top-up from the queue's shortfall.
 */
#include "platform/audio/AudioFeed.h"

#include <algorithm>

namespace upshot {

int AudioFeed::FramesToSend(int queued, bool resting) {
    const int missing = QueueFrames(resting) - std::max(queued, 0);
    // Playing, 2048 queued sends 1024; 2049 queued sends 0.
    return missing >= (resting ? kRestBlockFrames : kBlockFrames) ? missing : 0;
}

}  // namespace upshot
