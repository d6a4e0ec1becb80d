// The table of sprite looks and the numbers the quad shader reads from it.

#include <gtest/gtest.h>

#include "platform/SpriteArt.h"

namespace upshot {
namespace {

// Only x varies between the circles, so the x found in the packed table tells which part landed
// where.
IconPart Circle(float x) {
    IconPart p;
    p.Type = IconPart::Kind::Circle;
    p.A = {x, 0.5f};
    p.Radius = 0.2f;
    return p;
}

TEST(SpriteArtTest, EachLookFindsItsOwnPartsAndTheTableKeepsToItsSize) {
    SpriteArtTable table;
    EXPECT_EQ(table.Find(""), SpriteArtTable::kFlat) << "no name: a quad of its colour";
    EXPECT_EQ(table.Find("ring"), -1);
    SpriteArt ring;
    ring.Shape = ArtShape::None;
    ring.Icon.At = SpriteIcon::Placement::Quad;
    // The ring takes three entries in the shared part list, two parts and one halo, and the dot
    // takes one.
    ring.Icon.Parts = {Circle(0.1f), Circle(0.2f)};
    ring.Icon.Halo = {Circle(0.3f)};
    SpriteArt dot;
    dot.Shape = ArtShape::Box;
    dot.Shade = {0.5f, 1.5f};
    dot.Icon.At = SpriteIcon::Placement::Ends;
    dot.Icon.Parts = {Circle(0.4f)};
    const int ringAt = table.Add("ring", ring), dotAt = table.Add("dot", dot);
    EXPECT_EQ(ringAt, SpriteArtTable::kBuiltIns);
    EXPECT_EQ(dotAt, ringAt + 1);
    EXPECT_EQ(table.Find("dot"), dotAt);
    EXPECT_EQ(table.Add("dot", dot), -1) << "a name is one look";

    const std::vector<Vec4>& packed = table.Packed();
    ASSERT_EQ(packed.size(), size_t(SpriteArtTable::kPackedSize));
    // Each look owns kStride consecutive rows, so a row is found at art * kStride + row.
    auto at = [&](int art, int row) { return packed[size_t(art * SpriteArtTable::kStride + row)]; };
    EXPECT_EQ(at(dotAt, 0), Vec4(float(int(ArtShape::Box)), 0, 2, 0.5f));
    EXPECT_EQ(at(dotAt, 1).x, 0.5f);
    // The second value is stored as a difference: a Shade of {0.5, 1.5} packs as 0.5 and 1.5 - 0.5
    // = 1.
    EXPECT_EQ(at(dotAt, 1).y, 1.0f) << "the rise from the bottom's brightness to the top's";
    // Parts, then halo, each look's after the one before; the dot's start after the ring's three.
    EXPECT_EQ(at(ringAt, 12), Vec4(0, 2, 2, 1));
    // Row 12 holds first part, part count, first halo and halo count. The dot's halo start is 4
    // even though its count is 0.
    EXPECT_EQ(at(dotAt, 12), Vec4(3, 1, 4, 0));
    const float xs[] = {0.1f, 0.2f, 0.3f, 0.4f};
    for (int part = 0; part < 4; ++part) {
        // A part takes two entries: its kind and radius, then its position.
        const Vec4 kind = packed[size_t(SpriteArtTable::kPartsAt + 2 * part)];
        const Vec4 ends = packed[size_t(SpriteArtTable::kPartsAt + 2 * part + 1)];
        EXPECT_EQ(kind, Vec4(float(int(IconPart::Kind::Circle)), 0.2f, 0, 0)) << part;
        EXPECT_EQ(ends, Vec4(xs[part], 0.5f, 0, 0)) << part;
    }
    // Full: no more looks than the shader has room for, and no more parts.
    SpriteArt flat;
    int added = 0;
    while (table.Add("flat" + std::to_string(added), flat) >= 0) ++added;
    EXPECT_EQ(table.Count(), SpriteArtTable::kMaxArts);
    // The 2 stands for the ring and the dot, which already hold places beside the built-in looks.
    EXPECT_EQ(added, SpriteArtTable::kMaxArts - SpriteArtTable::kBuiltIns - 2);
    SpriteArtTable fresh;
    SpriteArt many;
    // Exactly kMaxParts parts still fit. The ring is then refused for its three parts, although
    // places for looks remain.
    many.Icon.Parts.assign(size_t(SpriteArtTable::kMaxParts), Circle(0));
    EXPECT_GE(fresh.Add("many", many), 0);
    EXPECT_EQ(fresh.Add("one more", ring), -1);
}

}  // namespace
}  // namespace upshot
