#pragma once
/// Whether designer data can be played, beyond the rules of each file: the drawing rows above
/// the cancellation strip take every figure, and the tutorial can end. These checks play a turn
/// with the built-in player's simulation, so they live with the app, not with the game.

#include <string>

#include "game/GameConfiguration.h"
#include "platform/DataReader.h"

namespace upshot {

/// Adds a fault for data that cannot be played: no drawable row above the cancellation strip,
/// a figure that fits in no orientation in those rows, tutorial cells without four connected
/// ones, or no drawing in them that clears exactly three rows on the tutorial's figures (which
/// ends the tutorial). `config` must be sound by every rule of its own file.
void CheckPlayability(const GameConfiguration& config, float cancellationZoneHeight,
                      const std::string& file, DataErrors& errors);

}  // namespace upshot
