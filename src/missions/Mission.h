#pragma once
/// One mission: its kind, its argument and the text shown to the player.

#include <cstdint>
#include <string>

#include "ui/TextWriter.h"

namespace upshot {

struct Mission {
    enum class MissionType : int32_t {
        ClearLines = 0,     ///< Argument: rows still to clear, counting down
        CompleteCombo = 1,  ///< Argument: rows to clear in one turn, 2 or 3
        ClearLevel = 2,     ///< Argument unused
    };

    std::string Text;
    MissionType Type = MissionType::ClearLines;
    int32_t Argument = 0;
    /// The Argument the mission was given: the rows asked of a row-clearing mission.
    int32_t Target = 0;
    /// Turns taken while this mission was current (the turn it began in not counted).
    int32_t TurnsTaken = 0;
    /// The most rows cleared in one turn while this mission was current.
    int32_t BestAtOnce = 0;

    /// Recomputes Text from Type and Argument.
    void UpdateText();
    /// How far the mission has come, in words: "2 of 5 lines filled", "best 2 of 3 rows at
    /// once", "12 blocks left" (`blocksLeft`: the cubes on the board, read only for the mission
    /// of clearing the level).
    std::string ProgressText(int blocksLeft) const;
    /// Writes ProgressText (into a fingerprint too, without building a string).
    void WriteProgress(TextWriter& out, int blocksLeft) const;
};

const char* ToString(Mission::MissionType type);

}  // namespace upshot
