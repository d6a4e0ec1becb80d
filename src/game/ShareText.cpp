/*
 * Puts together the message for a finished game from up to three parts: a title, the picture of
 * its turns and a link. The two public builders differ only in the title they compose, and a
 * shared helper joins the parts with line breaks. Turn marks become characters one by one as the
 * picture is built.
 */
#include "game/ShareText.h"

namespace upshot {

namespace {

const char* Glyph(TurnMark mark) {
    switch (mark) {
        case TurnMark::Nothing:
            return "\u25A1";
        case TurnMark::Row:
            return "\u25A0";
        case TurnMark::Combo:
            return "\u25C6";
        case TurnMark::Loss:
            return "\u2715";
    }
    return "?";
}

std::string Body(const std::string& title, const std::vector<TurnMark>& turns,
                 const std::string& link) {
    std::string text = title;
    // An empty part brings no line break either, so no blank line stands in its place.
    if (!turns.empty()) text += "\n" + ShareText::Picture(turns);
    if (!link.empty()) text += "\n" + link;
    return text;
}

}  // namespace

TurnMark ShareText::Mark(int rows, bool lost) {
    // The loss outranks the rows: a losing turn that cleared two rows is Loss, not Combo.
    if (lost) return TurnMark::Loss;
    if (rows >= 2) return TurnMark::Combo;
    return rows == 1 ? TurnMark::Row : TurnMark::Nothing;
}

std::string ShareText::Picture(const std::vector<TurnMark>& turns) {
    std::string text;
    for (size_t i = 0; i < turns.size(); ++i) {
        // The break goes in before a turn, so 20 turns give two lines and no trailing break.
        if (i > 0 && i % kTurnsPerLine == 0) text += "\n";
        text += Glyph(turns[i]);
    }
    return text;
}

std::string ShareText::Daily(CalendarDate day, int score, const std::vector<TurnMark>& turns,
                             const std::string& link) {
    return Body("Upshot daily " + day.ToString() + ": " + std::to_string(score) + " points", turns,
                link);
}

std::string ShareText::FreePlay(int rows, const std::vector<TurnMark>& turns,
                                const std::string& link) {
    const size_t n = turns.size();
    return Body("Upshot: " + std::to_string(rows) + (rows == 1 ? " row" : " rows") + " in " +
                    std::to_string(n) + (n == 1 ? " turn" : " turns"),
                turns, link);
}

}  // namespace upshot
