// The cosmetic effects draw from their own stream: debris, spring kicks and fades leave the
// rules stream (figure choice, missions) where it was, so the next figures never depend on how
// many effects ran.

#include <gtest/gtest.h>

#include <functional>

#include "effects/CubeController.h"
#include "platform/Random.h"
#include "support/GameFixture.h"

namespace upshot::test {
namespace {

struct EffectCase {
    const char* name;
    std::function<void(GameFixture&)> run;
};

TEST(RandomStreamsTest, EffectsDrawOnlyFromTheEffectsStream) {
    const EffectCase cases[] = {
        {"a cube's fracture into debris",
         [](GameFixture& g) {
             g.gm().GridObjects.CubeAt(0, 15)->GetComponent<CubeController>()->Fracture();
             g.Steps(30);
         }},
        {"a spring kick of every cube", [](GameFixture& g) { g.grid().AddSpringVelocity(5); }},
        {"a turn that clears a row (fracture, fades, bounce) and places nothing",
         [](GameFixture& g) {
             g.Draw({{3, 1}, {3, 2}, {3, 3}, {3, 4}});
             ASSERT_TRUE(g.Settle());
         }},
    };
    for (const EffectCase& c : cases) {
        GameFixture game;
        ASSERT_TRUE(game.Settle());
        std::vector<std::string> rows(16, "........");
        rows[0] = "111.1111";
        rows[1] = "2.......";
        game.SetBoard(rows);
        const uint64_t rules = Random::DrawCount();
        const uint64_t effects = EffectsRandom::DrawCount();
        c.run(game);
        EXPECT_EQ(Random::DrawCount(), rules) << c.name;
        EXPECT_GT(EffectsRandom::DrawCount(), effects) << c.name;
    }
}

}  // namespace
}  // namespace upshot::test
