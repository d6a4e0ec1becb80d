#include "platform/render/SpriteStyle.h"

namespace upshot::render {

namespace {
struct Entry {
    const char* name;
    SpriteStyle style;
};
const Entry kStyles[] = {
    {"board", {QuadStyle::Board, 0.28f, {1, 1, 1, 1}}},
    {"drawing-area", {QuadStyle::Board, 0.28f, {1, 1, 1, 1}}},
    {"cancel-strip", {QuadStyle::Rounded, 0.22f, {1, 1, 1, 1}}},
    {"cell-flash", {QuadStyle::Rounded, 0.16f, {1, 1, 1, 1}}},
    {"lose-line", {QuadStyle::Glow, 0, {1, 1, 1, 1}}},
    {"column", {QuadStyle::Band, 0, {1, 1, 1, 1}}},
    // A sign beside the colour and the stripes: the warning must not rest on colour alone.
    {"warning", {QuadStyle::Warning, 0.3f, {1, 1, 1, 1}}},
    {"warning-pulse", {QuadStyle::Band, 0, {1, 1, 1, 1}}},
    {"overlay", {QuadStyle::Rounded, 0.3f, {1, 1, 1, 1}}},
    {"hand", {QuadStyle::Hand, 0, {1, 1, 1, 1}}},
    {"tutorial-cell", {QuadStyle::Rounded, 0.16f, {1, 1, 1, 1}}},
    // Buttons and switches of the panels: a rounded face the tint colours.
    {"button", {QuadStyle::Rounded, 30, {1, 1, 1, 1}}},
    // The popup panel is dark art under a white tint, so light label text reads on it; opaque,
    // since a panel must hide the game it pauses.
    {"popup", {QuadStyle::Panel, 56, {0.16f, 0.19f, 0.33f, 1}}},
};
}  // namespace

SpriteStyle SpriteStyle::Of(const std::string& name) {
    for (const Entry& e : kStyles)
        if (name == e.name) return e.style;
    return {};
}

}  // namespace upshot::render
