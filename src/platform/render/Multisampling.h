#pragma once
/// How many samples a pixel of the game's picture gets, by how dense the screen is.

namespace upshot::render {

struct Multisampling {
    /// Samples per pixel where multisampling is on.
    static constexpr int kSamples = 4;
    /// Pixels per point from which the picture is drawn without multisampling.
    static constexpr double kDenseScreen = 2.0;

    /// The samples per pixel for a screen of `pixelsPerPoint` drawable pixels per point (CSS
    /// pixel in a page): kSamples below kDenseScreen, where a cube's edge would show its steps;
    /// 0 (off) from it on, where the pixels are too small to see them and multisampling would
    /// cost a phone's GPU the most. 0 also for a ratio that is not a positive number.
    static int Samples(double pixelsPerPoint);
};

}  // namespace upshot::render
