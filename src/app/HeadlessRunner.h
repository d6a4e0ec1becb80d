#pragma once
/// Plays a started game session with the built-in player for a number of turns, at the fixed
/// frame step, and reports what happened: rows cleared, combos, missions, losses, frames and
/// the processor time spent per frame.

#include <cstdint>
#include <string>

#include "app/GameSession.h"

namespace upshot {

struct AutoplayReport {
    uint32_t seed = 0;
    int turns = 0;  ///< drawings the game took
    int rowsCleared = 0;
    int combos = 0;
    int missionsCompleted = 0;
    int losses = 0;
    int errors = 0;  ///< error lines in the log
    uint64_t frames = 0;
    /// Processor time of the run divided by its frames; the only figure that varies between
    /// two runs of the same seed.
    double meanCpuMicrosPerFrame = 0;
    /// Why the run stopped early; "" when every turn was played.
    std::string failure;

    /// One JSON line without the newline.
    std::string ToJson() const;
};

class HeadlessRunner {
public:
    /// Most game time to wait for the game to become idle before a turn, in seconds.
    static constexpr double kSettleLimit = 120.0;

    explicit HeadlessRunner(GameSession& session) : _session(session) {}

    /// Plays `turns` turns (a drawing each, waiting for the game to be idle before each one and
    /// after the last). Draws only the tutorial's allowed cells while the tutorial runs.
    AutoplayReport Autoplay(int turns, uint32_t seed = 0);

private:
    GameSession& _session;
};

}  // namespace upshot
