// What a page sends its audio worklet: nothing while the queue is full enough, else a block
// that tops it up; at rest a longer queue in larger blocks.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/audio/AudioFeed.h"

namespace upshot {
namespace {

// Checks how many audio frames AudioFeed::FramesToSend asks for, first for single queue lengths
// and then over ten simulated seconds. The result depends only on the queued count and the resting
// flag: zero until a whole block is missing, then everything missing up to the full length. The
// second test feeds each answer back into the queue, so it shows the rhythm of messages that the
// single cases lead to.
TEST(AudioFeedTest, AFrameSendsNothingWhileTheQueueIsFullEnoughElseABlockThatTopsItUp) {
    struct Case {
        const char* name;
        int queued;
        bool resting;
        int sent;
    };
    constexpr int kFull = AudioFeed::kQueueFrames, kRestFull = AudioFeed::kRestQueueFrames;
    for (const Case& c : {
             Case{"full", kFull, false, 0},
             Case{"more than full (a report came late)", kFull + 500, false, 0},
             Case{"one frame at 60 Hz played", kFull - 735, false, 0},
             Case{"just short of a block", kFull - AudioFeed::kBlockFrames + 1, false, 0},
             Case{"a block played", kFull - AudioFeed::kBlockFrames, false,
                  AudioFeed::kBlockFrames},
             Case{"two frames at 60 Hz played", kFull - 1470, false, 1470},
             Case{"empty (a late frame)", 0, false, kFull},
             Case{"resting, full", kRestFull, true, 0},
             Case{"resting, a play-sized block short", kRestFull - AudioFeed::kBlockFrames, true,
                  0},
             Case{"resting, a rest's block played", kRestFull - AudioFeed::kRestBlockFrames, true,
                  AudioFeed::kRestBlockFrames},
             Case{"resting, the playing queue's length", kFull, true, kRestFull - kFull},
             Case{"resting, empty", 0, true, kRestFull},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AudioFeed::FramesToSend(c.queued, c.resting), c.sent);
    }
}

TEST(AudioFeedTest, AtSixtyFramesASecondTheQueueStaysAheadWithAMessageEveryOtherFrame) {
    int queued = 0, messages = 0, least = AudioFeed::kQueueFrames;
    for (int frame = 0; frame < 600; ++frame) {
        // 735 per picture is 44100 a second; the min keeps an empty queue from going negative.
        queued -= std::min(queued, 735);  // what the worklet played since the last frame
        // Frame 0 is left out because the queue starts empty and would make the minimum 0.
        if (frame > 0) least = std::min(least, queued);
        if (const int sent = AudioFeed::FramesToSend(queued, false)) {
            queued += sent;
            ++messages;
        }
    }
    // Being 735 short sends nothing and 1470 short sends 1470, so a message goes out every second
    // frame: 300, under the bound of 400.
    EXPECT_LE(messages, 600 * 2 / 3) << "fewer messages than frames";
    EXPECT_GE(least, AudioFeed::kQueueFrames - AudioFeed::kBlockFrames - 735)
        << "never short by more than a block and a frame";
    EXPECT_GT(least, 1024) << "more than 23 ms ahead of the worklet";
}

}  // namespace
}  // namespace upshot
