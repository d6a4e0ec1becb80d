// Label layout with the shipped fonts: centred, wrapped at spaces, shrunk to fit, bold runs
// in the bold face.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/Log.h"
#include "platform/render/TextLayout.h"

namespace upshot::render {
namespace {

// Lays out marked-up strings with the real fonts and checks the glyph quads, line count, width and
// final pixel size that come back. One atlas is loaded for the whole suite and shared by the
// fixture's tests, which only read it. Text goes through the rich-text parser and then the layout,
// and tests that look at ink measure the union of the resulting quads. The load-failure test
// stands outside the fixture with an atlas of its own, so its failed loads never touch the shared
// one.
class TextLayoutTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        font = new FontAtlas();
        ASSERT_TRUE(font->Load(UPSHOT_ASSETS_DIR "/fonts/DejaVuSans.ttf",
                               UPSHOT_ASSETS_DIR "/fonts/DejaVuSans-Bold.ttf"));
    }
    static void TearDownTestSuite() {
        delete font;
        font = nullptr;
    }
    static TextBlock Lay(const std::string& text, float px, Vec2 box, Vec2 center = {500, 500}) {
        // Layout takes the centre before the box, the reverse of this helper's order; both are
        // Vec2, so a swap would still compile.
        return TextLayout::Layout(*font, RichText::Parse(text), px, center, box);
    }
    struct Extent {
        // Starts inside out so that the first quad replaces all four bounds; a block without quads
        // keeps x0 greater than x1.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    };
    static Extent Bounds(const TextBlock& b) {
        Extent e;
        for (const GlyphQuad& q : b.quads) {
            e.x0 = std::min(e.x0, q.x0);
            e.y0 = std::min(e.y0, q.y0);
            e.x1 = std::max(e.x1, q.x1);
            e.y1 = std::max(e.y1, q.y1);
        }
        return e;
    }
    static FontAtlas* font;
};
FontAtlas* TextLayoutTest::font = nullptr;

TEST_F(TextLayoutTest, OneLineIsCentredInItsBox) {
    const TextBlock b = Lay("fill 4 lines", 72, {860, 200});
    ASSERT_EQ(b.lineCount, 1);
    EXPECT_EQ(b.fontPixels, 72);
    // 4 + 1 + 5 letters and digits in the three words.
    EXPECT_EQ(b.quads.size(), 10u);  // spaces have no glyph to draw
    const Extent e = Bounds(b);
    // The distance-field padding surrounds every glyph evenly, so the ink box is centred too.
    EXPECT_NEAR((e.x0 + e.x1) * 0.5f, 500, 4);
    // Looser than across: this text has ascenders but no descenders, so its ink need not sit in
    // the middle of the line.
    EXPECT_NEAR((e.y0 + e.y1) * 0.5f, 500, 12);
}

TEST_F(TextLayoutTest, WrapsAtSpacesWhenTheBoxIsNarrow) {
    const TextBlock wide = Lay("get a double line", 64, {2000, 400});
    const TextBlock narrow = Lay("get a double line", 64, {300, 400});
    EXPECT_EQ(wide.lineCount, 1);
    EXPECT_GE(narrow.lineCount, 2);
    EXPECT_EQ(narrow.fontPixels, 64);  // wrapping alone made it fit
    EXPECT_LE(narrow.width, 300);
    // A newline breaks the line even where the width leaves plenty of room.
    EXPECT_EQ(Lay("one\ntwo", 64, {2000, 400}).lineCount, 2);
}

TEST_F(TextLayoutTest, ShrinksTextThatCannotFit) {
    const TextBlock b = Lay("<b>CONGRATULATIONS</b>", 200, {860, 200});
    EXPECT_EQ(b.lineCount, 1);
    EXPECT_LT(b.fontPixels, 200);
    const Extent e = Bounds(b);
    // The padding is in texels at the baked size, so it scales with the laid-out size: at half of
    // kBasePixels it is half of kPadding. It is taken off once for each outer edge.
    const float pad = FontAtlas::kPadding * b.fontPixels / FontAtlas::kBasePixels;
    EXPECT_LE(e.x1 - e.x0 - 2 * pad, 860);
    // At least 774 of the 860 pixels stay in use.
    EXPECT_GE(b.width, 860 * 0.9f);  // and not much smaller than needed
}

TEST_F(TextLayoutTest, BoldRunsUseTheBoldFace) {
    const TextBlock regular = Lay("WWWW", 64, {2000, 400});
    const TextBlock bold = Lay("<b>WWWW</b>", 64, {2000, 400});
    EXPECT_GT(bold.width, regular.width);
    EXPECT_TRUE(std::all_of(bold.quads.begin(), bold.quads.end(),
                            [](const GlyphQuad& q) { return q.bold; }));
    EXPECT_TRUE(std::none_of(regular.quads.begin(), regular.quads.end(),
                             [](const GlyphQuad& q) { return q.bold; }));
    const TextBlock mixed = Lay("a<b>b</b>c", 64, {2000, 400});
    // The tags make no quads, and the three letters come in reading order.
    ASSERT_EQ(mixed.quads.size(), 3u);
    EXPECT_FALSE(mixed.quads[0].bold);
    EXPECT_TRUE(mixed.quads[1].bold);
    EXPECT_FALSE(mixed.quads[2].bold);
}

TEST_F(TextLayoutTest, NothingToDrawForEmptyTextOrAnEmptyBox) {
    EXPECT_TRUE(Lay("", 64, {500, 200}).quads.empty());
    EXPECT_TRUE(Lay("   ", 64, {500, 200}).quads.empty());
    EXPECT_TRUE(Lay("text", 64, {0, 200}).quads.empty());
    EXPECT_TRUE(Lay("text", 0, {500, 200}).quads.empty());
}

TEST_F(TextLayoutTest, GlyphsComeFromTheAtlas) {
    const TextBlock b = Lay("Ab", 64, {500, 200});
    for (const GlyphQuad& q : b.quads) {
        EXPECT_GE(q.u0, 0);
        EXPECT_LE(q.u1, 1);
        EXPECT_LT(q.u0, q.u1);
        EXPECT_LT(q.v0, q.v1);
        EXPECT_LT(q.y0, q.y1);
    }
    // A baked glyph has its outline in the field: some texels inside (> 128), some outside.
    const Glyph& g = font->Find(U'A', false);
    // Keeps the loops below from running over an empty glyph.
    ASSERT_GT(g.width, 0);
    int inside = 0, outside = 0;
    for (int y = g.y; y < g.y + g.height; ++y)
        for (int x = g.x; x < g.x + g.width; ++x) {
            // One byte per texel, row after row, kSize to a row; a value of exactly 128 counts on
            // neither side.
            const uint8_t v = font->Pixels()[size_t(y) * FontAtlas::kSize + size_t(x)];
            inside += v > 128;
            outside += v < 128;
        }
    EXPECT_GT(inside, 0);
    EXPECT_GT(outside, inside);
}

TEST(FontAtlas, MissingOrBrokenFontFileIsAnErrorNotACrash) {
    LogCapture log;
    FontAtlas atlas;
    EXPECT_FALSE(atlas.Load("/nonexistent/Regular.ttf", "/nonexistent/Bold.ttf"));
    EXPECT_TRUE(log.Contains("font: cannot load /nonexistent/Regular.ttf; labels are not drawn"));
    const std::string junk =
        (std::filesystem::temp_directory_path() / "upshot-render-junk.ttf").string();
    // The temporary stream closes at the end of this statement, so the text is on disk before Load
    // opens the file.
    std::ofstream(junk) << "not a font";
    EXPECT_FALSE(atlas.Load(junk, junk));
    std::filesystem::remove(junk);
    // One error for each failed Load, although both of its paths are bad.
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_FALSE(atlas.Loaded());
    EXPECT_EQ(atlas.Find(U'A', false).width, 0);
    // The box has a real size and the text a letter, so the empty result comes from the unloaded
    // atlas.
    EXPECT_TRUE(
        TextLayout::Layout(atlas, RichText::Parse("A"), 64, {0, 0}, {100, 100}).quads.empty());
}

}  // namespace
}  // namespace upshot::render
