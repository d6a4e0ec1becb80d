// Clearing a row: cubes fracture from the middle outward, one per frame from the frame of the
// call, empty cells cost no frame, and the wobble kick comes after the last one.

#include <gtest/gtest.h>

#include "effects/CubeController.h"
#include "support/GameFixture.h"

namespace upshot::test {
namespace {

struct ClearCase {
    int width;
    std::string row;  ///< row 8, "." empty
    std::vector<int> order;
};

int DebrisCount(GameFixture& game) {
    int n = 0;
    for (Transform* child : game.gm().InstancesContainer->GetTransform().Children())
        if (!child->GetGameObject().GetComponent<CubeController>()) ++n;
    return n;
}

TEST(RowClearTest, CubesFractureFromTheMiddleOutwardOnePerFrame) {
    const ClearCase cases[] = {
        {8, "11111111", {4, 3, 5, 2, 6, 1, 7, 0}},
        {7, "1111111", {3, 2, 4, 1, 5, 0, 6}},
        {8, "111.11.1", {4, 5, 2, 1, 7, 0}},
        {8, "1......1", {7, 0}},
        {8, "........", {}},
    };
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.row);
        GameOptions options;
        options.settings = {{"TutorialMode", "Never"},
                            {"GridSize", std::to_string(c.width) + ",16"}};
        GameFixture game(options);
        ASSERT_TRUE(game.Settle());
        const int row = 8;
        std::vector<std::string> rows(16, std::string(size_t(c.width), '.'));
        rows[size_t(15 - row)] = c.row;
        rows[size_t(15 - 12)][0] = '2';  // a witness for the kick, 4 rows above
        rows[size_t(15 - 3)][1] = '2';   // and one in the drawing area, 5 rows below
        game.SetBoard(rows);
        game.Step();  // the springs' first evaluation: a kick before it would be lost
        Grid& grid = game.gm().GridObjects;
        std::vector<ObjectHandle> rowCubes;
        for (int x = 0; x < c.width; ++x) rowCubes.push_back(grid(x, row));
        CubeController& above = *grid.CubeAt(0, 12)->GetComponent<CubeController>();
        CubeController& below = *grid.CubeAt(1, 3)->GetComponent<CubeController>();

        std::vector<bool> full(size_t(c.width));
        for (int x = 0; x < c.width; ++x) full[size_t(x)] = grid.IsOccupied(x, row);
        std::vector<int> order;
        // Cells emptied since the last look, at most one.
        auto newlyCleared = [&] {
            int count = 0;
            for (int x = 0; x < c.width; ++x)
                if (full[size_t(x)] && !grid.IsOccupied(x, row)) {
                    full[size_t(x)] = false;
                    order.push_back(x);
                    ++count;
                }
            return count;
        };

        Task clear = Awaited(game.grid().CompleteTetris(row));
        const size_t n = c.order.size();
        EXPECT_EQ(newlyCleared(), n > 0 ? 1 : 0) << "the first cube goes in the frame of the call";
        for (size_t frame = 1; frame < n; ++frame) {
            EXPECT_EQ(above.SpringSimulator3D.Velocity(), Vec3(0))
                << "no kick before the last cube";
            EXPECT_FALSE(clear.IsCompleted());
            game.Step();
            ASSERT_EQ(newlyCleared(), 1) << "frame " << frame;
            EXPECT_FALSE(rowCubes[size_t(order.back())].IsAlive())
                << "destroyed at the end of its frame";
        }
        if (n > 0) {
            EXPECT_FALSE(clear.IsCompleted());
            EXPECT_EQ(above.SpringSimulator3D.Velocity(), Vec3(0));
            game.Step();
            EXPECT_EQ(newlyCleared(), 0);
        }
        EXPECT_TRUE(clear.IsCompleted())
            << "the kick ends the routine, in the frame after the last cube";
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(DebrisCount(game), int(n)) << "one piece of debris per cube";
        for (const ObjectHandle& cube : rowCubes) EXPECT_FALSE(cube.IsAlive());

        // The kick: upward above the row, downward below it, falling off over SpringDistance.
        const float strength = game.config().SpringStrength,
                    distance = game.config().SpringDistance;
        EXPECT_NEAR(above.SpringSimulator3D.Velocity().y, (1 - 4 / distance) * strength, 1e-4f);
        EXPECT_LE(std::fabs(above.SpringSimulator3D.Velocity().x),
                  0.1f * (1 - 4 / distance) + 1e-6f);
        EXPECT_NEAR(below.SpringSimulator3D.Velocity().y, -(1 - 5 / distance) * strength, 1e-4f);
        EXPECT_TRUE(grid.IsOccupied(0, 12));
        EXPECT_TRUE(grid.IsOccupied(1, 3));
        EXPECT_EQ(game.log().Count(LogLevel::Error), 0);
    }
}

}  // namespace
}  // namespace upshot::test
