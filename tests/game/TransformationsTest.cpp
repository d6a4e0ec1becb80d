// The transformation table: sixteen matrices with exact integer cell mappings.

#include <gtest/gtest.h>

#include "game/Transformations.h"

namespace upshot {
namespace {

// One expected entry of the table, written as plain integer arithmetic so that the check does not
// lean on the matrices it tests.
struct Mapping {
    int index;
    Int2 (*map)(Int2);
};

TEST(TransformationsTest, EveryEntryMapsCellsExactlyAsBuilt) {
    // Entries 0 to 3 only change signs and 4 to 7 also swap the axes; 8 to 15 repeat these eight
    // in another order.
    const Mapping table[] = {
        {0, [](Int2 p) { return Int2(p.x, p.y); }},   {1, [](Int2 p) { return Int2(-p.x, p.y); }},
        {2, [](Int2 p) { return Int2(p.x, -p.y); }},  {3, [](Int2 p) { return Int2(-p.x, -p.y); }},
        {4, [](Int2 p) { return Int2(-p.y, p.x); }},  {5, [](Int2 p) { return Int2(p.y, p.x); }},
        {6, [](Int2 p) { return Int2(-p.y, -p.x); }}, {7, [](Int2 p) { return Int2(p.y, -p.x); }},
        {8, [](Int2 p) { return Int2(-p.x, -p.y); }}, {9, [](Int2 p) { return Int2(p.x, -p.y); }},
        {10, [](Int2 p) { return Int2(-p.x, p.y); }}, {11, [](Int2 p) { return Int2(p.x, p.y); }},
        {12, [](Int2 p) { return Int2(p.y, -p.x); }}, {13, [](Int2 p) { return Int2(-p.y, -p.x); }},
        {14, [](Int2 p) { return Int2(p.y, p.x); }},  {15, [](Int2 p) { return Int2(-p.y, p.x); }},
    };
    Transformations::CreateMatrices();
    // The reference does not own the array, and CreateMatrices replaces it, so the table must not
    // be rebuilt while m is in use.
    const auto& m = *Transformations::Matrices();
    ASSERT_EQ(m.size(), 16u);
    // (3, -2) has a different image under each of the eight symmetries; entry 4, for one, sends it
    // to (2, 3). Cells such as (0, 0) and (2, 2) cannot tell them all apart.
    const Int2 cells[] = {{0, 0}, {1, 0}, {0, 1}, {3, -2}, {-5, 7}, {2, 2}};
    for (const Mapping& entry : table)
        for (Int2 c : cells)
            EXPECT_EQ(Transformations::TransformCell(m[size_t(entry.index)], c), entry.map(c))
                << "entry " << entry.index << " cell " << ToString(c);
}

TEST(TransformationsTest, MatrixEntriesAreTheMappingUpToFloatError) {
    Transformations::CreateMatrices();
    const Mat4& m4 = (*Transformations::Matrices())[4];
    // glm is column-major: m[column][row]. The rows of entry 4 are (0, -1) and (1, 0).
    EXPECT_NEAR(m4[0][0], 0, 1e-6);
    // Column 1 holds the factors of y, so the new x is -y. With the new y equal to x, (1, 2) goes
    // to (-2, 1).
    EXPECT_NEAR(m4[1][0], -1, 1e-6);
    EXPECT_NEAR(m4[0][1], 1, 1e-6);
    EXPECT_NEAR(m4[1][1], 0, 1e-6);
    EXPECT_NEAR(m4[2][2], 1, 1e-6);
    EXPECT_NEAR(m4[3][3], 1, 1e-6);
    EXPECT_NEAR(m4[3][0], 0, 1e-6);
}

TEST(TransformationsTest, RebuildingMakesANewArrayInBuildOrder) {
    Transformations::CreateMatrices();
    auto first = Transformations::Matrices();
    Transformations::CreateMatrices();
    auto second = Transformations::Matrices();
    // The first array is still held here, so its address cannot have been reused and a different
    // pointer proves a new array.
    ASSERT_NE(first.get(), second.get());
    EXPECT_EQ(*first, *second);
    // Changing the old array must not show in the new one, where entry 0 still keeps (1, 2) and
    // entry 5 still turns it into (2, 1).
    std::swap((*first)[0], (*first)[5]);
    EXPECT_EQ(Transformations::TransformCell((*second)[0], Int2(1, 2)), Int2(1, 2));
    EXPECT_EQ(Transformations::TransformCell((*second)[5], Int2(1, 2)), Int2(2, 1));
}

TEST(TransformationsTest, EachSymmetryOccursTwiceAtTheStatedPairs) {
    Transformations::CreateMatrices();
    const auto& m = *Transformations::Matrices();
    // The indices of a pair add up to 11 in the first four and to 19 in the last four.
    const std::pair<int, int> pairs[] = {{0, 11}, {1, 10}, {2, 9},  {3, 8},
                                         {4, 15}, {5, 14}, {6, 13}, {7, 12}};
    for (auto [a, b] : pairs)
        for (Int2 c : {Int2(1, 0), Int2(0, 1), Int2(2, 3)})
            EXPECT_EQ(Transformations::TransformCell(m[size_t(a)], c),
                      Transformations::TransformCell(m[size_t(b)], c));
}

TEST(RoundHalfEvenTest, HalfwayValuesGoToTheEvenInteger) {
    // Rounding halves away from zero would pass 1.5 but give 1 for 0.5 and 3 for 2.5, so both
    // kinds of half are needed, on either side of zero.
    const std::pair<float, int> cases[] = {{0.5f, 0},   {1.5f, 2},   {2.5f, 2},  {-0.5f, 0},
                                           {-1.5f, -2}, {-2.5f, -2}, {2.49f, 2}, {2.51f, 3},
                                           {3.0f, 3},   {-0.49f, 0}, {1e-7f, 0}, {0.9999999f, 1}};
    for (auto [v, expected] : cases) EXPECT_EQ(RoundHalfEven(v), expected) << v;
}

}  // namespace
}  // namespace upshot
