#pragma once
/// The label fonts (regular and bold) as signed-distance glyphs in one single-channel atlas, so
/// text stays crisp at every size and through scale animations. Glyphs are baked on first use;
/// the renderer uploads the atlas again when it changed.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace upshot::render {

/// One baked glyph, in pixels of the atlas's base size.
struct Glyph {
    float advance = 0;
    float xOffset = 0, yOffset = 0;           ///< top left of the bitmap from the pen, y down
    int x = 0, y = 0, width = 0, height = 0;  ///< place in the atlas; width 0 = nothing to draw
};

class FontAtlas {
public:
    static constexpr float kBasePixels = 48;  ///< pixel height the glyphs are baked at
    static constexpr int kPadding = 6;        ///< distance-field reach around each glyph
    static constexpr int kSize = 1024;        ///< atlas width and height

    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    /// Loads both font files; logs an error and returns false when one cannot be read or parsed
    /// (labels are then not drawn).
    bool Load(const std::string& regularPath, const std::string& boldPath);
    bool Loaded() const;

    /// The glyph of a code point (baked now if new); a code point the font lacks gives the
    /// font's own missing-glyph box.
    const Glyph& Find(char32_t codePoint, bool bold);
    /// Bakes up to `count` glyphs of `codePoints` in the face not baked yet, in their order,
    /// ahead of their first use: a glyph takes about half a millisecond natively and several on
    /// a phone's page, so a label of new letters would otherwise hold up the frame it first
    /// shows in. Returns true while some of them are still to bake.
    bool BakeAhead(std::u32string_view codePoints, bool bold, int count);
    /// Extra advance between two code points, base pixels.
    float Kerning(char32_t left, char32_t right, bool bold) const;
    /// Distance from the baseline to the top (ascent) and bottom (descent, negative) of the
    /// regular font, and the line advance, base pixels.
    float Ascent() const { return _ascent; }
    float Descent() const { return _descent; }
    float LineHeight() const { return _lineHeight; }

    /// The atlas: kSize x kSize bytes, row 0 at the top.
    const std::vector<uint8_t>& Pixels() const { return _pixels; }
    /// True once after the atlas changed.
    bool TakeDirty();
    /// The rows of the atlas changed since the last TakeDirty(), as [first, end): all of them
    /// until the first TakeDirty(), an empty range when nothing changed. A renderer need upload
    /// only those.
    std::pair<int, int> DirtyRows() const { return {_dirtyFirst, _dirtyEnd}; }
    size_t GlyphCount() const { return _glyphs.size(); }

private:
    struct Face;
    const Glyph& Bake(char32_t codePoint, bool bold);

    std::unique_ptr<Face> _faces[2];
    std::map<std::pair<bool, char32_t>, Glyph> _glyphs;
    std::vector<uint8_t> _pixels;
    int _shelfX = 0, _shelfY = 0, _shelfHeight = 0;
    bool _dirty = false;
    int _dirtyFirst = 0, _dirtyEnd = kSize;
    float _ascent = 0, _descent = 0, _lineHeight = 0;
};

}  // namespace upshot::render
