// The glyph atlas with the shipped fonts: the rows a renderer must upload after new glyphs, and
// glyphs baked ahead of their use.

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "platform/render/FontAtlas.h"

namespace upshot::render {
namespace {

constexpr int kSize = FontAtlas::kSize;

bool LoadShipped(FontAtlas& font) {
    return font.Load(UPSHOT_ASSETS_DIR "/fonts/DejaVuSans.ttf",
                     UPSHOT_ASSETS_DIR "/fonts/DejaVuSans-Bold.ttf");
}

/// The glyph's bitmap, row by row.
std::vector<uint8_t> Bitmap(const FontAtlas& font, const Glyph& g) {
    std::vector<uint8_t> out;
    for (int row = 0; row < g.height; ++row) {
        const auto begin = font.Pixels().begin() + (g.y + row) * kSize + g.x;
        out.insert(out.end(), begin, begin + g.width);
    }
    return out;
}

// A copy of the atlas kept up to date from the dirty rows alone (what the GL renderer uploads)
// stays equal to the atlas, through glyphs that start new shelves.
TEST(FontAtlas, TheDirtyRowsCarryEveryChange) {
    FontAtlas font;
    ASSERT_TRUE(LoadShipped(font));
    EXPECT_EQ(font.DirtyRows(), std::make_pair(0, kSize)) << "nothing uploaded yet: all rows";
    std::vector<uint8_t> uploaded(font.Pixels());
    EXPECT_FALSE(font.TakeDirty());
    EXPECT_EQ(font.DirtyRows().first, font.DirtyRows().second) << "no change, no rows";

    const std::u32string_view text = U"WMQ@gjpqy0123456789ABCDEFGHIJKLMNOPRSTUVXZabcdefhikl";
    int shelves = 0, lastY = -1;
    for (int i = 0; i < 6; ++i) {
        for (char32_t c : text) {
            const Glyph& g = font.Find(c, i % 2 == 1);
            if (g.width > 0 && g.y != lastY) {
                ++shelves;
                lastY = g.y;
            }
            // A few glyphs at a time, as frames bake them.
            if (c % 3 != 0) continue;
            const auto [first, end] = font.DirtyRows();
            ASSERT_LE(0, first);
            ASSERT_LE(end, kSize);
            if (!font.TakeDirty()) continue;
            std::copy(font.Pixels().begin() + first * kSize, font.Pixels().begin() + end * kSize,
                      uploaded.begin() + first * kSize);
        }
        font.Find(char32_t(0xC0 + i), true);  // a new glyph after the last copy
    }
    const auto [first, end] = font.DirtyRows();
    ASSERT_TRUE(font.TakeDirty());
    std::copy(font.Pixels().begin() + first * kSize, font.Pixels().begin() + end * kSize,
              uploaded.begin() + first * kSize);
    EXPECT_GT(shelves, 3);
    EXPECT_TRUE(uploaded == font.Pixels());
    EXPECT_EQ(font.Find(U'W', false).y, 0) << "the first glyph sits in the first shelf";
}

// Baking ahead does a bounded piece at a time, says when it is done, and a glyph baked ahead is
// the one a label would have baked: the same bitmap and metrics.
TEST(FontAtlas, BakesAheadInPiecesTheGlyphsALabelWouldBake) {
    FontAtlas ahead, onDemand;
    ASSERT_TRUE(LoadShipped(ahead));
    ASSERT_TRUE(LoadShipped(onDemand));
    const std::u32string_view text = U"0123456789 Score";

    EXPECT_TRUE(ahead.BakeAhead(text, true, 4));
    EXPECT_EQ(ahead.GlyphCount(), 4u);
    EXPECT_TRUE(ahead.BakeAhead(text, true, 10));
    EXPECT_EQ(ahead.GlyphCount(), 14u);
    EXPECT_FALSE(ahead.BakeAhead(text, true, 10)) << "the last two, then nothing is left";
    EXPECT_EQ(ahead.GlyphCount(), 16u);
    EXPECT_FALSE(ahead.BakeAhead(text, true, 10));
    EXPECT_EQ(ahead.GlyphCount(), 16u);
    EXPECT_TRUE(ahead.BakeAhead(text, false, 1)) << "the other face is baked on its own";

    ahead.TakeDirty();
    // A label in another order: every glyph found is already baked.
    for (char32_t c : std::u32string_view(U"Score 9876543210")) {
        const Glyph& found = ahead.Find(c, true);
        const Glyph& baked = onDemand.Find(c, true);
        EXPECT_EQ(found.advance, baked.advance);
        EXPECT_EQ(found.xOffset, baked.xOffset);
        EXPECT_EQ(found.yOffset, baked.yOffset);
        EXPECT_EQ(found.width, baked.width);
        EXPECT_EQ(found.height, baked.height);
        EXPECT_TRUE(Bitmap(ahead, found) == Bitmap(onDemand, baked)) << char(c);
    }
    EXPECT_FALSE(ahead.TakeDirty()) << "nothing was baked for the label";
}

}  // namespace
}  // namespace upshot::render
