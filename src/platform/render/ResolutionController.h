#pragma once
/// Chooses how many canvas pixels a page draws per CSS pixel: the screen's own ratio while
/// frames come on time; a step less (never below a floor) when drawn frames come late on
/// average; a step back up after a long run of frames on time. Two margins keep it from
/// flip-flopping: "on time" is well under "late", and a rise that is followed by a lowering
/// soon after makes the next rise wait twice as long.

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
        /// Frames are on time when their interval averages at most this over a window, which
        /// a 60 Hz screen meets and a 50 Hz pace does not.
        double OnTimeSeconds = 1.0 / 55.0;
        /// Frames on time in a row before the first rise (about 3 s at 60 Hz); doubled by each
        /// rise that proved too much, up to MaxRiseWindow.
        int RiseWindow = 180;
        int MaxRiseWindow = 180 * 16;
    };

    /// Starts at `deviceRatio`, the screen's own pixels per CSS pixel.
    explicit ResolutionController(double deviceRatio) : ResolutionController(deviceRatio, Def{}) {}
    ResolutionController(double deviceRatio, const Def& def);

    /// Reports the interval (seconds) before a drawn frame that followed another drawn frame
    /// at the display's pace (not a frame after a rest, whose interval says nothing about the
    /// drawing). Returns true when Ratio() changed.
    bool Frame(double seconds);
    /// A new screen (the page moved to another display): its own ratio again, margins reset.
    void SetDeviceRatio(double deviceRatio);

    double Ratio() const { return _ratio; }
    double DeviceRatio() const { return _deviceRatio; }
    /// On-time frames now needed in a row for a rise.
    int RiseWindow() const { return _riseWindow; }

private:
    double Floor() const;
    void ResetWindows();

    Def _def;
    double _deviceRatio = 1, _ratio = 1;
    double _sum = 0;
    int _frames = 0;
    int _onTime = 0;      ///< frames on time in a row, in whole windows
    int _riseWindow = 0;  ///< what _onTime must reach for a rise
    int _sinceRise = -1;  ///< frames since the last rise; -1 when none is on trial
};

}  // namespace upshot::render
