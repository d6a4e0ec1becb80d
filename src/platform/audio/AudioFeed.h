#pragma once
/// How much of the mix a page sends its audio worklet, and when. The page's frame loop renders
/// the mixer ahead into the worklet's queue; each send costs the main thread a call out of the
/// game, a copy and a message, so the queue is topped up in blocks of at least a minimum size
/// and a frame whose queue is still full enough sends nothing at all. While the window rests its
/// ticks come a few times a second, too seldom to keep a short queue filled: the queue is then
/// longer, refilled in larger blocks after the worklet's reports of what it played.

namespace upshot {

class AudioFeed {
public:
    /// The queue kept ahead of the worklet while playing: enough to ride out a late frame or two
    /// at 60 frames a second, short enough that a sound follows its event closely (70 ms).
    static constexpr int kQueueFrames = 3072;
    /// The least sent at once while playing: about every second frame at 60 frames a second.
    static constexpr int kBlockFrames = 1024;
    /// At rest: a sound that starts as the rest ends waits behind at most this much (0.19 s).
    static constexpr int kRestQueueFrames = 8192;
    static constexpr int kRestBlockFrames = 4096;

    /// The queue's length to keep (playing or resting).
    static int QueueFrames(bool resting) { return resting ? kRestQueueFrames : kQueueFrames; }
    /// Frames to render and send now with `queued` frames waiting to be played: 0 while the
    /// queue is full enough, else what tops it up to QueueFrames (a block at least).
    static int FramesToSend(int queued, bool resting);
};

}  // namespace upshot
