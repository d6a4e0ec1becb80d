// The board reads true with the shipped camera: at the reference screen size every cube's front
// face sits in its cell of the bands behind it, the top row inside the board's frame, and the
// pointer over a cell the player sees takes that cell.

#include <gtest/gtest.h>

#include "platform/Camera.h"
#include "support/GameFixture.h"

namespace upshot::test {
namespace {

constexpr float kTolerancePixels = 1.5f;

class BoardAlignmentTest : public ::testing::Test {
protected:
    BoardAlignmentTest() { EXPECT_TRUE(game.Settle()); }
    Vec2 Screen(Vec3 world) const { return Camera::Main()->WorldToScreenPoint(world, kReference); }
    const SpriteData& Band(const char* sprite) const {
        for (const SpriteData& band : game.data().Backgrounds)
            if (band.Sprite == sprite) return band;
        throw std::runtime_error(std::string("no band ") + sprite);
    }
    static constexpr Vec2 kReference{1080, 1920};
    GameFixture game;
};

TEST_F(BoardAlignmentTest, EveryCubesFrontFaceSitsInItsCellOfTheBandBehindIt) {
    const float half = game.data().Cube.MeshScale.x * 0.5f;
    const float front = -0.5f - game.data().Cube.MeshScale.z * 0.5f;
    const Int2 size = game.config().GridSize;
    for (const char* name : {"board", "drawing-area"}) {
        const SpriteData& band = Band(name);
        SCOPED_TRACE(name);
        const float bottom = band.Position.y - band.Size.y * 0.5f;
        const float top = band.Position.y + band.Size.y * 0.5f;
        for (int y = 0; y < size.y; ++y) {
            if (float(y) < bottom || float(y) > top) continue;
            for (int x = 0; x < size.x; ++x) {
                // The face's corners against the same points of the band's grid cell (its lines
                // lie on the cell edges, half a unit from the centre).
                for (Vec2 corner :
                     {Vec2(-half, -half), Vec2(half, -half), Vec2(half, half), Vec2(-half, half)}) {
                    const Vec2 seen = Screen(Vec3(x + corner.x, y + corner.y, front));
                    const Vec2 cell = Screen(Vec3(x + corner.x, y + corner.y, band.Position.z));
                    ASSERT_LE(glm::distance(seen, cell), kTolerancePixels)
                        << "cell " << x << "," << y << ": the cube stands off its grid cell";
                }
            }
        }
    }
    // The top row stays inside the board's frame, with its gap to the frame's edge.
    const SpriteData& board = Band("board");
    const float frameTop =
        Screen(Vec3(3.5f, board.Position.y + board.Size.y * 0.5f, board.Position.z)).y;
    const float cubeTop = Screen(Vec3(3.5f, float(size.y - 1) + half, front)).y;
    EXPECT_LE(cubeTop, frameTop) << "the top row pokes out of the board's frame";
}

TEST_F(BoardAlignmentTest, TheTutorialsOverlayDarkensTheBoardAboveTheBandInsideItsFrame) {
    // Every screen shape shows the camera's frame whole and puts the HUD around it: an overlay
    // inside the frame never spills over the HUD or off a narrow screen, and one that matches the
    // board band darkens the enemies without hiding the band the player is shown to draw in.
    const SpriteData& overlay = game.data().TutorialOverlay;
    const SpriteData& board = Band("board");
    const CameraData& frame = game.data().Camera;
    const Vec2 frameLo = Screen(Vec3(frame.FrameMin, frame.FrameZ));
    const Vec2 frameHi = Screen(Vec3(frame.FrameMax, frame.FrameZ));
    const Vec2 half = overlay.Size * 0.5f, boardHalf = board.Size * 0.5f;
    const Vec2 lo = Screen(overlay.Position - Vec3(half, 0));
    const Vec2 hi = Screen(overlay.Position + Vec3(half, 0));
    EXPECT_GE(lo.x, frameLo.x);
    EXPECT_GE(lo.y, frameLo.y);
    EXPECT_LE(hi.x, frameHi.x);
    EXPECT_LE(hi.y, frameHi.y);
    const Vec2 boardLo = Screen(board.Position - Vec3(boardHalf, 0));
    const Vec2 boardHi = Screen(board.Position + Vec3(boardHalf, 0));
    constexpr float kPixels = 4;  // the overlay stands a little nearer the camera than the band
    EXPECT_NEAR(lo.x, boardLo.x, kPixels);
    EXPECT_NEAR(lo.y, boardLo.y, kPixels);
    EXPECT_NEAR(hi.x, boardHi.x, kPixels);
    EXPECT_NEAR(hi.y, boardHi.y, kPixels);
}

TEST_F(BoardAlignmentTest, ThePointerOverACellAsSeenTakesThatCell) {
    // Anywhere over the visible face of a drawable cell, not only at its centre.
    const float front = -0.5f - game.data().Cube.MeshScale.z * 0.5f;
    const float reach = 0.4f;
    const int low = int(game.data().DrawingCancellationZoneHeight);
    for (int y = low; y < game.config().DrawingAreaHeight; ++y)
        for (int x = 0; x < game.config().GridSize.x; ++x)
            for (Vec2 at : {Vec2(0, 0), Vec2(-reach, -reach), Vec2(reach, -reach),
                            Vec2(reach, reach), Vec2(-reach, reach)}) {
                Int2 cell{-1, -1};
                ASSERT_TRUE(game.drawing().ScreenToCell(
                    Screen(Vec3(float(x) + at.x, float(y) + at.y, front)), kReference, cell));
                EXPECT_EQ(cell, Int2(x, y)) << "seen at " << x + at.x << "," << y + at.y;
            }
}

}  // namespace
}  // namespace upshot::test
