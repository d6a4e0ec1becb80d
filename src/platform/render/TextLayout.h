#pragma once
/// Places the glyphs of a label: rich-text runs centred in a box, wrapped at spaces and line
/// breaks, shrunk as a whole when they would not fit the box.

#include <vector>

#include "platform/Math.h"
#include "platform/render/FontAtlas.h"
#include "platform/render/RichText.h"

namespace upshot::render {

/// One glyph on screen: pixels with y up, atlas coordinates with v = 0 at the atlas top.
struct GlyphQuad {
    float x0, y0, x1, y1;  ///< bottom left, top right
    float u0, v0, u1, v1;  ///< (u0, v0) at the top left of the glyph
    bool bold;
};

struct TextBlock {
    std::vector<GlyphQuad> quads;
    float fontPixels = 0;  ///< the size used after shrinking
    int lineCount = 0;
    float width = 0;  ///< of the widest line, pixels
};

class TextLayout {
public:
    /// Lays out `runs` at `fontPixels`, centred on `center` in a box of `boxSize` pixels.
    static TextBlock Layout(FontAtlas& font, const std::vector<TextRun>& runs, float fontPixels,
                            Vec2 center, Vec2 boxSize);
};

}  // namespace upshot::render
