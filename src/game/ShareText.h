#pragma once
/// The text a player sends of a finished game: which game, its score, a small picture of how it
/// went in characters (a square a turn, ten to a line) and the link that plays it again.

#include <string>
#include <vector>

#include "game/GameMode.h"

namespace upshot {

/// How one turn went, as the picture shows it.
enum class TurnMark {
    Nothing,  ///< no row cleared
    Row,      ///< one row
    Combo,    ///< two rows or more at once
    Loss,     ///< the turn the game was lost
};

class ShareText {
public:
    /// Turns to a line of the picture.
    static constexpr int kTurnsPerLine = 10;

    /// The mark of a turn that cleared `rows` (and lost the game when `lost`).
    static TurnMark Mark(int rows, bool lost);
    /// The picture: one character a turn (□ nothing, ■ a row, ◆ a combo, ✕ the loss), ten to a
    /// line, lines joined by line breaks.
    static std::string Picture(const std::vector<TurnMark>& turns);
    /// The daily board's text: "Upshot daily 2026-12-25: 420 points", the picture, the link.
    static std::string Daily(CalendarDate day, int score, const std::vector<TurnMark>& turns,
                             const std::string& link);
    /// A free game's text: "Upshot: 12 rows in 57 turns", the picture, the link.
    static std::string FreePlay(int rows, const std::vector<TurnMark>& turns,
                                const std::string& link);
};

}  // namespace upshot
