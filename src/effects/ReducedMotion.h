#pragma once
/// The reduced-motion aid: how much less the effects move while the player's switch is on. The
/// rules and timings of the game stay the same; only what is drawn moves less.

namespace upshot {

/// Designer amounts of the aid (the cube template's, from the scene data).
struct ReducedMotion {
    /// Debris pieces kept of each fractured cube (spread over the model's pieces); the rest are
    /// still drawn for, so the game's random numbers are the same with the switch on or off.
    int DebrisPieces = 3;
    /// Seconds the debris lives (instead of 4).
    float DebrisLifetime = 1.5f;
    /// The cube wobble's offset is multiplied by this (1 = the full wobble).
    float WobbleScale = 0.35f;

    /// Whether the player's reduced-motion switch is on now.
    static bool On();
};

}  // namespace upshot
