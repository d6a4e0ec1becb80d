#pragma once
/// One mission: its kind, its argument and the text shown to the player.

#include <cstdint>
#include <string>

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

    /// Recomputes Text from Type and Argument.
    void UpdateText();
};

const char* ToString(Mission::MissionType type);

}  // namespace upshot
