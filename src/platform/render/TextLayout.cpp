/*
 * Turns styled runs into positioned glyph quads in two stages. The runs are first flattened to one
 * array of characters, which Wrap cuts into index ranges measured in the atlas's base pixels;
 * Layout repeats that at smaller sizes until the block fits. The quads are then placed from the
 * last set of lines, so measuring and placement must add up advances and kerning in the same way.
 */
#include "platform/render/TextLayout.h"

#include <algorithm>

namespace upshot::render {

namespace {

struct Char {
    char32_t code;
    bool bold;
};

struct Line {
    size_t begin, end;  // [begin, end) without trailing spaces
    float width;        // base pixels
};

// Kerning applies only between neighbours of the same weight, and not after the last character of
// the range.
float Measure(FontAtlas& font, const std::vector<Char>& chars, size_t begin, size_t end) {
    float w = 0;
    for (size_t i = begin; i < end; ++i) {
        w += font.Find(chars[i].code, chars[i].bold).advance;
        if (i + 1 < end && chars[i].bold == chars[i + 1].bold)
            w += font.Kerning(chars[i].code, chars[i + 1].code, chars[i].bold);
    }
    return w;
}

size_t TrimEnd(const std::vector<Char>& chars, size_t begin, size_t end) {
    while (end > begin && chars[end - 1].code == U' ') --end;
    return end;
}

/// Greedy wrapping at spaces; a word longer than the line stays whole (the fit shrinks it).
std::vector<Line> Wrap(FontAtlas& font, const std::vector<Char>& chars, float maxWidth) {
    std::vector<Line> lines;
    size_t lineBegin = 0;
    auto finish = [&](size_t end) {
        end = TrimEnd(chars, lineBegin, end);
        lines.push_back({lineBegin, end, Measure(font, chars, lineBegin, end)});
    };
    size_t i = 0;
    while (i < chars.size()) {
        if (chars[i].code == U'\n') {
            finish(i);
            // A break closes its line even when empty, so two in a row leave a blank line and one
            // at the very end adds an empty last line.
            lineBegin = ++i;
            continue;
        }
        if (chars[i].code == U' ') {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < chars.size() && chars[j].code != U' ' && chars[j].code != U'\n') ++j;
        // Spaces alone are not words: breaking after them would put an empty line ahead of a word
        // that is too long anyway.
        const bool lineHasWords = TrimEnd(chars, lineBegin, i) > lineBegin;
        if (lineHasWords && Measure(font, chars, lineBegin, j) > maxWidth) {
            finish(i);
            lineBegin = i;
        }
        i = j;
    }
    finish(chars.size());
    return lines;
}

}  // namespace

TextBlock TextLayout::Layout(FontAtlas& font, const std::vector<TextRun>& runs, float fontPixels,
                             Vec2 center, Vec2 boxSize) {
    TextBlock block;
    if (!font.Loaded() || !(fontPixels > 0) || !(boxSize.x > 0) || !(boxSize.y > 0)) return block;
    std::vector<Char> chars;
    for (const TextRun& run : runs)
        for (char32_t c : run.text) chars.push_back({c == U'\t' ? U' ' : c, run.bold});
    if (chars.empty()) return block;

    const float textHeight = font.Ascent() - font.Descent();
    std::vector<Line> lines;
    float size = fontPixels;
    // Shrinking can re-wrap the text, which changes its extent again; a few rounds settle it.
    for (int round = 0; round < 6; ++round) {
        const float k = size / FontAtlas::kBasePixels;
        lines = Wrap(font, chars, boxSize.x / k);
        float widest = 0;
        for (const Line& l : lines) widest = std::max(widest, l.width * k);
        const float height = (float(lines.size() - 1) * font.LineHeight() + textHeight) * k;
        const float fit = std::min({1.0f, boxSize.x / std::max(widest, 1e-3f), boxSize.y / height});
        if (fit >= 0.999f) break;
        // A widest line of 250 in a box 200 wide gives fit 0.8 and takes size 40 to 31.84; the
        // extra 0.5% leaves room for rounding in the next round's test.
        size *= fit * 0.995f;
    }

    // Computed again because the sixth round may shrink the size after its wrap; those lines still
    // fit, as they scale down with it.
    const float k = size / FontAtlas::kBasePixels;
    const float texel = 1.0f / float(FontAtlas::kSize);
    const float blockHeight = (float(lines.size() - 1) * font.LineHeight() + textHeight) * k;
    // y grows upwards: with ascent 30, descent -10, k 1 and center.y 100, one line is 40 high, its
    // top at 120 and its baseline at 90.
    float baseline = center.y + blockHeight * 0.5f - font.Ascent() * k;
    for (const Line& line : lines) {
        float pen = center.x - line.width * k * 0.5f;
        for (size_t i = line.begin; i < line.end; ++i) {
            const Glyph& g = font.Find(chars[i].code, chars[i].bold);
            if (g.width > 0) {
                GlyphQuad q;
                q.x0 = pen + g.xOffset * k;
                q.x1 = q.x0 + float(g.width) * k;
                // yOffset runs downwards from the baseline to the glyph's top, so a glyph that
                // rises above the baseline has a negative one.
                q.y1 = baseline - g.yOffset * k;
                q.y0 = q.y1 - float(g.height) * k;
                q.u0 = float(g.x) * texel;
                q.v0 = float(g.y) * texel;
                q.u1 = float(g.x + g.width) * texel;
                q.v1 = float(g.y + g.height) * texel;
                q.bold = chars[i].bold;
                block.quads.push_back(q);
            }
            pen += g.advance * k;
            if (i + 1 < line.end && chars[i].bold == chars[i + 1].bold)
                pen += font.Kerning(chars[i].code, chars[i + 1].code, chars[i].bold) * k;
        }
        block.width = std::max(block.width, line.width * k);
        baseline -= font.LineHeight() * k;
    }
    block.fontPixels = size;
    block.lineCount = int(lines.size());
    return block;
}

}  // namespace upshot::render
