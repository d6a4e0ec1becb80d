#pragma once
/// Reads the game's settings record from designer data and checks everything the game expects of
/// it; each fault is one line `FILE: FIELD: problem`.

#include "game/GameConfiguration.h"
#include "platform/DataReader.h"

namespace upshot {

/// The largest board side: a board of 256 by 256 cells is far beyond any playable one, and no
/// check or game allocates more than a few megabytes for it. Figure cells lie within as many
/// cells of their anchor.
constexpr int kMaxGridSide = 256;
/// The longest stage of a turn (descent, ascent, collision, spawn, despawn), in seconds.
constexpr float kMaxStageSeconds = 10;
/// The most figures: each is matched against every drawing in all its turns.
constexpr size_t kMaxFigures = 32;

/// Reads the fields of `reader` into `out` (fields left out keep their defaults where the record
/// has one). Materials are named; `materials` resolves them.
void ReadGameConfiguration(const DataReader& reader, const MaterialLibrary& materials,
                           GameConfiguration& out);

/// Checks the rules the game relies on: board bands, figure cells, the five four-cell shapes
/// recognisable, tutorial data placeable, curves and durations usable.
void ValidateGameConfiguration(const GameConfiguration& config, const std::string& file,
                               DataErrors& errors);

/// The names of the record's fields, in declaration order.
const std::vector<std::string>& GameConfigurationFields();

}  // namespace upshot
