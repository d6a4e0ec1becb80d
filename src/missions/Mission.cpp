/*
 * Puts a mission into words, choosing them by its Type. UpdateText stores the goal in Text, while
 * WriteProgress streams how far the mission has come and ProgressText wraps that for callers
 * wanting a string. Text does not follow the other fields by itself, so UpdateText must run after
 * Type or Argument changes.
 */
#include "missions/Mission.h"

namespace upshot {

namespace {
// Replaces the first {0} only; a pattern without one comes back unchanged.
std::string Format(const char* pattern, int32_t value) {
    std::string s = pattern;
    auto at = s.find("{0}");
    if (at != std::string::npos) s.replace(at, 3, std::to_string(value));
    return s;
}
}  // namespace

void Mission::UpdateText() {
    switch (Type) {
        case MissionType::ClearLevel:
            Text = "clear the level";
            break;
        case MissionType::CompleteCombo:
            // An Argument other than 2 or 3 leaves the old Text in place.
            if (Argument == 3)
                Text = "get a triple line";
            else if (Argument == 2)
                Text = "get a double line";
            break;
        case MissionType::ClearLines:
            Text = Format(Argument <= 1 ? "fill {0} line" : "fill {0} lines", Argument);
            break;
    }
}

std::string Mission::ProgressText(int blocksLeft) const {
    std::string text;
    TextWriter out(text);
    WriteProgress(out, blocksLeft);
    return text;
}

void Mission::WriteProgress(TextWriter& out, int blocksLeft) const {
    switch (Type) {
        case MissionType::ClearLevel:
            out << blocksLeft << (blocksLeft == 1 ? " block left" : " blocks left");
            break;
        case MissionType::CompleteCombo:
            out << "best " << BestAtOnce << " of " << Argument << " rows at once";
            break;
        case MissionType::ClearLines:
            // Argument counts down from Target, so 5 asked and 3 to go gives "2 of 5".
            out << Target - Argument << " of " << Target
                << (Target == 1 ? " line filled" : " lines filled");
            break;
    }
}

const char* ToString(Mission::MissionType type) {
    switch (type) {
        case Mission::MissionType::ClearLines:
            return "ClearLines";
        case Mission::MissionType::CompleteCombo:
            return "CompleteCombo";
        case Mission::MissionType::ClearLevel:
            return "ClearLevel";
    }
    return "?";
}

}  // namespace upshot
