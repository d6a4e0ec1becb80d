// Label markup: bold runs, everything else shown as written.

#include <gtest/gtest.h>

#include "platform/render/RichText.h"

namespace upshot::render {
namespace {

struct MarkupCase {
    const char* text;
    std::vector<TextRun> runs;
};

void PrintTo(const MarkupCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class RichTextParse : public ::testing::TestWithParam<MarkupCase> {};

// The whole list is compared, so both the text and the weight of each run and where runs split
// must match.
TEST_P(RichTextParse, SplitsIntoRuns) {
    EXPECT_EQ(RichText::Parse(GetParam().text), GetParam().runs);
}

// In the nested case the inner close does not end the bold, and neighbouring text of one weight
// joins into a single run, "abc". Tags that leave no text give no run at all.
INSTANTIATE_TEST_SUITE_P(
    Markup, RichTextParse,
    ::testing::Values(MarkupCase{"fill 4 lines", {{U"fill 4 lines", false}}},
                      MarkupCase{"<b>CONGRATULATIONS</b>", {{U"CONGRATULATIONS", true}}},
                      MarkupCase{"get a <b>double</b> line",
                                 {{U"get a ", false}, {U"double", true}, {U" line", false}}},
                      MarkupCase{"<b>a<b>b</b>c</b>d", {{U"abc", true}, {U"d", false}}},  // nested
                      MarkupCase{"<b>open to the end", {{U"open to the end", true}}},  // unclosed
                      MarkupCase{"x</b>y", {{U"x</b>y", false}}},      // stray close
                      MarkupCase{"<i>x</i>", {{U"<i>x</i>", false}}},  // unknown tag
                      MarkupCase{"<b></b>", {}}, MarkupCase{"", {}}));

TEST(RichText, DecodesUtf8AndReplacesBrokenBytes) {
    // Covers sequences of two, three and four bytes, each becoming one character.
    EXPECT_EQ(RichText::DecodeUtf8("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\x89"),
              U"caf\u00E9 \u20AC \U0001F389");
    // The literal is split because a hex escape takes in every hex digit after it, and 'b' is one.
    EXPECT_EQ(RichText::DecodeUtf8("a\xFF"
                                   "b"),
              U"a\uFFFDb");                                                  // not a lead byte
    EXPECT_EQ(RichText::DecodeUtf8("a\xC3"), U"a\uFFFD");                    // cut short
    // Only the lead byte is replaced; the '(' that broke the sequence is kept as text.
    EXPECT_EQ(RichText::DecodeUtf8("\xC3(x"), U"\uFFFD(x");                  // bad continuation
    EXPECT_EQ(RichText::DecodeUtf8("\xC0\xAF"), U"\uFFFD\uFFFD");            // overlong '/'
    EXPECT_EQ(RichText::DecodeUtf8("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD");  // a surrogate
}

}  // namespace
}  // namespace upshot::render
