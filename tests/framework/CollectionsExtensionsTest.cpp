// Random choice and shuffle over arrays and lists.

#include <gtest/gtest.h>

#include <array>
#include <list>
#include <vector>

#include "framework/util/CollectionsExtensions.h"
#include "support/ScriptedRandom.h"

namespace upshot::test {
namespace {

using namespace upshot::CollectionsExtensions;

// Shuffle walks from the last position down to the second and swaps each with a drawn position at
// or below it. Empty and one-element containers therefore need no draw.
TEST(CollectionsExtensionsTest, ShuffleMakesExactlyNMinusOneDrawsFromTheEnd) {
    {
        ScopedScriptedRandom r;
        std::vector<int> none, one{7};
        Shuffle(none);
        Shuffle(one);
        EXPECT_TRUE(r.log.ints.empty());
        EXPECT_EQ(one, std::vector<int>{7});
    }
    {
        ScopedScriptedRandom r({0});
        std::vector<char> two{'a', 'b'};
        Shuffle(two);
        ASSERT_EQ(r.log.ints.size(), 1u);
        EXPECT_EQ(r.log.ints[0].a, 0);
        // The upper bound is exclusive, so an element may also be swapped with itself and stay in
        // place.
        EXPECT_EQ(r.log.ints[0].b, 2);
        EXPECT_EQ(two, (std::vector<char>{'b', 'a'}));
    }
    {
        // j = 1, 1, 0 for n = 4, 3, 2: swap(1, 3), swap(1, 2), swap(0, 1).
        ScopedScriptedRandom r({1, 1, 0});
        // The swaps give 0 3 2 1, then 0 2 3 1, then 2 0 3 1.
        std::array<int, 4> v{0, 1, 2, 3};
        auto& same = Shuffle(v);
        EXPECT_EQ(&same, &v);
        EXPECT_EQ(v, (std::array<int, 4>{2, 0, 3, 1}));
        EXPECT_EQ(r.log.ints.size(), 3u);
    }
}

// The fixed seed makes the run repeatable. Six orders share 6000 shuffles, about 1000 each, with a
// standard deviation near 29, so 150 leaves a wide margin.
TEST(CollectionsExtensionsTest, ShuffleIsUniformOverPermutations) {
    Random::InitState(7);
    std::map<std::vector<int>, int> counts;
    for (int i = 0; i < 6000; ++i) {
        std::vector<int> v{0, 1, 2};
        counts[Shuffle(v)]++;
    }
    ASSERT_EQ(counts.size(), 6u);
    for (auto& [perm, n] : counts) EXPECT_NEAR(n, 1000, 150);
}

TEST(CollectionsExtensionsTest, RandomOtherElementNeverRepeatsAPosition) {
    ScopedScriptedRandom r({0, 0, 1, 1, 0});
    std::vector<char> t{'a', 'b'};
    // Goes in as the position to avoid and comes back as the position chosen, ready for the next
    // call.
    int excluded = 0;
    EXPECT_EQ(RandomOtherElement(t, excluded), 'b');  // 0 rejected, then 0 rejected, then 1
    EXPECT_EQ(excluded, 1);
    EXPECT_EQ(RandomOtherElement(t, excluded), 'a');  // 1 rejected, then 0
    EXPECT_EQ(excluded, 0);
    std::vector<char> single{'z'};
    int untouched = 5;
    // With one element there is no other position to draw, so it is returned and the index stays
    // as it was, even out of range.
    EXPECT_EQ(RandomOtherElement(single, untouched), 'z');
    EXPECT_EQ(untouched, 5);
}

TEST(CollectionsExtensionsTest, ChoicesAndFill) {
    ScopedScriptedRandom r({2, 1, 0});
    std::vector<int> t{10, 20, 30, 40};
    EXPECT_EQ(RandomElement(t), 30);
    EXPECT_EQ(r.log.ints.back().b, 4);
    std::list<int> l{5, 6, 7};
    EXPECT_EQ(RandomElement(l), 6);
    // Draws among the first two elements only, as the logged bound of 2 shows.
    EXPECT_EQ(RandomElementLimited(t, 2), 10);
    EXPECT_EQ(r.log.ints.back().b, 2);
    std::vector<int> empty;
    FillWith(empty, 3);
    FillWith(t, 9);
    EXPECT_EQ(t, (std::vector<int>{9, 9, 9, 9}));
}

}  // namespace
}  // namespace upshot::test
