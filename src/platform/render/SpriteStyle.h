#pragma once
/// The art of the named sprites, drawn procedurally by the quad shader: which shape a sprite
/// name stands for and its corner radius. Unknown names draw as flat quads of their colour.

#include <string>

#include "platform/render/DrawList.h"

namespace upshot::render {

struct SpriteStyle {
    QuadStyle style = QuadStyle::Plain;
    float radius = 0;       ///< corner radius in the sprite's own units (world units or ref pixels)
    Color art{1, 1, 1, 1};  ///< the sprite's own colour, which the tint multiplies

    static SpriteStyle Of(const std::string& spriteName);
};

}  // namespace upshot::render
