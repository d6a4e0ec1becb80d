/*
 * Loads a regular and a bold font and turns their characters into distance-field glyphs, packed on
 * demand into one single-channel texture. Load comes first, because glyphs and kerning are empty
 * without both faces. A lookup returns the stored glyph or bakes it, and baking also widens the
 * range of changed rows that tells a caller what to upload. Glyphs fill shelves from left to
 * right, and a new shelf starts when a row has no room left.
 */
#include "platform/render/FontAtlas.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/Log.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace upshot::render {

// The font info points into the bytes of `data` instead of copying them, so both must live
// together and `data` must not change after the font is initialised.
struct FontAtlas::Face {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    float scale = 0;  // font units to base pixels
};

FontAtlas::FontAtlas() : _pixels(size_t(kSize) * size_t(kSize), 0) {}
FontAtlas::~FontAtlas() = default;

bool FontAtlas::Load(const std::string& regularPath, const std::string& boldPath) {
    const std::string paths[2] = {regularPath, boldPath};
    // Both faces are loaded into locals first, so a failure in either leaves the current faces and
    // metrics as they were.
    std::unique_ptr<Face> faces[2];
    for (int i = 0; i < 2; ++i) {
        std::ifstream in(paths[i], std::ios::binary);
        auto face = std::make_unique<Face>();
        face->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) face->data.clear();
        // stb_truetype trusts the tables it reads; refuse what cannot even hold a font header.
        constexpr size_t kSmallestFont = 256;
        const int offset = face->data.size() < kSmallestFont
                               ? -1
                               : stbtt_GetFontOffsetForIndex(face->data.data(), 0);
        if (offset < 0 || !stbtt_InitFont(&face->info, face->data.data(), offset)) {
            Log::Error("font: cannot load " + paths[i] + "; labels are not drawn");
            return false;
        }
        face->scale = stbtt_ScaleForPixelHeight(&face->info, kBasePixels);
        faces[i] = std::move(face);
    }
    _faces[0] = std::move(faces[0]);
    _faces[1] = std::move(faces[1]);
    // Line metrics come from the regular face alone, so both weights share one baseline and line
    // height.
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&_faces[0]->info, &ascent, &descent, &gap);
    _ascent = float(ascent) * _faces[0]->scale;
    _descent = float(descent) * _faces[0]->scale;
    // The descent is normally negative, so subtracting it adds height: 800, -200 and a gap of 100
    // give 1100 font units before scaling.
    _lineHeight = float(ascent - descent + gap) * _faces[0]->scale;
    return true;
}

bool FontAtlas::Loaded() const {
    return _faces[0] && _faces[1];
}

// The row range is reset together with the flag, so a caller that needs the rows has to read them
// before this call.
bool FontAtlas::TakeDirty() {
    const bool dirty = _dirty;
    _dirty = false;
    _dirtyFirst = _dirtyEnd = 0;
    return dirty;
}

bool FontAtlas::BakeAhead(std::u32string_view codePoints, bool bold, int count) {
    for (char32_t c : codePoints) {
        if (_glyphs.count({bold, c})) continue;
        // Only missing glyphs use up the budget. With a count of 2 and three missing characters,
        // two are baked and the third returns true, meaning work is left. A count of 0 bakes
        // nothing and just tells whether something is missing.
        if (count-- <= 0) return true;
        Bake(c, bold);
    }
    return false;
}

const Glyph& FontAtlas::Find(char32_t codePoint, bool bold) {
    auto it = _glyphs.find({bold, codePoint});
    if (it != _glyphs.end()) return it->second;
    return Bake(codePoint, bold);
}

float FontAtlas::Kerning(char32_t left, char32_t right, bool bold) const {
    if (!Loaded()) return 0;
    const Face& face = *_faces[bold ? 1 : 0];
    return float(stbtt_GetCodepointKernAdvance(&face.info, int(left), int(right))) * face.scale;
}

const Glyph& FontAtlas::Bake(char32_t codePoint, bool bold) {
    Glyph glyph;
    // The entry is made before anything can fail, so a character that cannot be drawn is stored
    // too and is not tried again at each lookup.
    auto& slot = _glyphs[{bold, codePoint}];
    if (!Loaded()) return slot = glyph;
    const Face& face = *_faces[bold ? 1 : 0];
    const int index = stbtt_FindGlyphIndex(&face.info, int(codePoint));
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&face.info, index, &advance, &bearing);
    // The advance is set before the bitmap is made, so a character without an outline, such as a
    // space, still moves the text on.
    glyph.advance = float(advance) * face.scale;

    int w = 0, h = 0, xoff = 0, yoff = 0;
    // 128 is the outline; one pixel of distance is worth 128 / padding steps, so the field
    // reaches exactly to the padding.
    unsigned char* sdf = stbtt_GetGlyphSDF(&face.info, face.scale, index, kPadding, 128,
                                           128.0f / float(kPadding), &w, &h, &xoff, &yoff);
    if (sdf && w > 0 && h > 0) {
        // The extra 1 leaves an empty column between neighbours, and the same is done between
        // shelves: a shelf at row 0 whose tallest glyph has 40 rows is followed by one at row 41.
        if (_shelfX + w + 1 > kSize) {
            _shelfX = 0;
            _shelfY += _shelfHeight + 1;
            _shelfHeight = 0;
        }
        if (_shelfY + h + 1 <= kSize && w + 1 <= kSize) {
            for (int row = 0; row < h; ++row)
                std::copy(sdf + row * w, sdf + row * w + w,
                          _pixels.begin() + ptrdiff_t((_shelfY + row) * kSize + _shelfX));
            glyph.x = _shelfX;
            glyph.y = _shelfY;
            glyph.width = w;
            glyph.height = h;
            glyph.xOffset = float(xoff);
            glyph.yOffset = float(yoff);
            _shelfX += w + 1;
            if (h > _shelfHeight) _shelfHeight = h;
            _dirty = true;
            // An empty range is moved to this shelf first; otherwise the minimum below would stay
            // at 0 and stretch the range up to the top row.
            if (_dirtyFirst == _dirtyEnd) _dirtyFirst = _dirtyEnd = _shelfY;
            _dirtyFirst = std::min(_dirtyFirst, _shelfY);
            _dirtyEnd = std::max(_dirtyEnd, _shelfY + h);
        } else {
            static bool warned = false;
            if (!warned)
                Log::Warning("font: glyph atlas full; further new characters are not drawn");
            warned = true;
        }
    }
    // The bitmap belongs to the caller, so it is freed whether or not the glyph found room.
    if (sdf) stbtt_FreeSDF(sdf, nullptr);
    return slot = glyph;
}

}  // namespace upshot::render
