#pragma once
/// Chooses how many canvas pixels a page draws per CSS pixel: the screen's own ratio while
/// frames come on time; less (never below a floor) when drawn frames come late on average, by
/// as many steps as the lateness calls for; a step back up after a long run of frames on time.
/// Two margins keep it from flip-flopping: "on time" is well under "late", and a rise that is
/// followed by a lowering soon after makes the next rise wait twice as long.
///
/// It also says when the canvas may take a new ratio. Resizing a canvas makes the browser wait
/// until its GPU has drawn every frame already handed to it: seconds on a weak phone in the
/// middle of a burst, a few milliseconds once the GPU has caught up. So a change waits, the
/// window loop drawing nothing meanwhile, until the GPU says it has (or a few frames at most).

namespace upshot::render {

class ResolutionController {
public:
    struct Def {
        double FloorRatio = 2.0;  ///< the fewest pixels per CSS pixel (text turns soft below)
        double Step = 0.5;        ///< pixels per CSS pixel of one lowering or rise
        /// Frames whose interval averages more than this (seconds) over LateWindow frames are
        /// late: a 60 Hz screen showing 40 pictures a second or fewer.
        double LateSeconds = 1.0 / 40.0;
        int LateWindow = 30;
        /// Frames each over twice LateSeconds this many times in a row are late at once: at a
        /// few pictures a second a whole window would take many seconds to fill.
        int FarLateRun = 6;
        /// Frames are on time when their interval averages at most this over a window, which
        /// a 60 Hz screen meets and a 50 Hz pace does not.
        double OnTimeSeconds = 1.0 / 55.0;
        /// Frames on time in a row before the first rise (about 3 s at 60 Hz); doubled by each
        /// rise that proved too much, up to MaxRiseWindow.
        int RiseWindow = 180;
        int MaxRiseWindow = 180 * 16;
        /// Frames drawn nothing at most while a change waits for the GPU to catch up (a GPU
        /// that never says so gets its resize anyway): few, since a browser's animation frames
        /// come only as fast as its GPU draws, a second apart on a slow one.
        int MostHeldFrames = 4;
    };

    /// Starts at `deviceRatio`, the screen's own pixels per CSS pixel.
    explicit ResolutionController(double deviceRatio) : ResolutionController(deviceRatio, Def{}) {}
    ResolutionController(double deviceRatio, const Def& def);

    /// Reports the interval (seconds) before a drawn frame that followed another drawn frame
    /// at the display's pace (not a frame after a rest, whose interval says nothing about the
    /// drawing). Returns true when Ratio() changed.
    bool Frame(double seconds);
    /// A new screen (the page moved to another display): its own ratio again, margins reset.
    /// The canvas is taken to be at that ratio already.
    void SetDeviceRatio(double deviceRatio);

    /// What the window loop does about Ratio() at the start of a frame.
    enum class Resize {
        None,  ///< the canvas has Ratio() already
        Hold,  ///< draw nothing this frame, so that the GPU catches up before the resize
        Now,   ///< resize the canvas to Ratio() now (it is Shown() from here on)
    };
    /// Called at the start of every frame with whether the GPU has finished every frame handed
    /// to it. After Now the lateness is measured afresh, at the new ratio.
    Resize Apply(bool gpuCaughtUp);

    /// The ratio wanted for the canvas.
    double Ratio() const { return _ratio; }
    /// The ratio the canvas has.
    double Shown() const { return _shown; }
    double DeviceRatio() const { return _deviceRatio; }
    /// On-time frames now needed in a row for a rise.
    int RiseWindow() const { return _riseWindow; }

private:
    double Floor() const;
    void ResetWindows();
    /// The ratio for frames whose interval averages `average` at the present one: the step
    /// (at least one) that brings it nearest to LateSeconds if the time a frame takes goes with
    /// its pixels, the square of the ratio.
    double Lowered(double average) const;

    Def _def;
    double _deviceRatio = 1, _ratio = 1, _shown = 1;
    double _sum = 0;
    int _frames = 0;
    int _farLate = 0;     ///< frames in a row each over twice LateSeconds
    int _held = 0;        ///< frames held so far for the waiting change
    int _onTime = 0;      ///< frames on time in a row, in whole windows
    int _riseWindow = 0;  ///< what _onTime must reach for a rise
    int _sinceRise = -1;  ///< frames since the last rise; -1 when none is on trial
};

}  // namespace upshot::render
