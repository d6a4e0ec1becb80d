#pragma once
/// Tells a window's frame loop when its picture has stood still long enough to stop drawing at
/// the display's rate, and when it must wake again. A resting loop only ticks now and then
/// (enough for timers of the game and a picture that changes on its own); any drawn frame, any
/// input and anything outside the picture that still needs frames ends the rest.

namespace upshot::render {

class RestDetector {
public:
    struct Def {
        /// Frames in a row that drew nothing, had no input and were not busy before the loop
        /// rests: about half a second at 60 frames a second, so a pause between two animations
        /// (a popup after a row burst) does not put the loop to sleep.
        int QuietFrames = 30;
    };

    RestDetector() = default;
    explicit RestDetector(const Def& def) : _def(def) {}

    /// Reports one frame (or one tick of a resting loop): whether it drew, whether input
    /// arrived during it, and whether something besides the picture still needs frames (sounds
    /// still being made, say). Returns Resting() after it.
    bool Frame(bool drew, bool input, bool busy);
    /// Ends a rest at once (an event of the page, a resized or exposed window); the quiet count
    /// starts again.
    void Wake();

    /// True while the loop may tick slowly instead of drawing at the display's rate.
    bool Resting() const { return _resting; }
    /// Quiet frames in a row so far.
    int QuietFrames() const { return _quiet; }

private:
    Def _def;
    int _quiet = 0;
    bool _resting = false;
};

}  // namespace upshot::render
