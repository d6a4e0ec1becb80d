// The debris of a cleared row stays off the drawing band: from the moment the player may draw
// again until the last piece is gone, no box of the frame reaches below the band's upper edge
// (and none past the board's frame, where the boxes are cut), and pieces that fell that far
// were hidden.

#include <gtest/gtest.h>

#include "effects/DebrisBounds.h"
#include "platform/render/SceneCollector.h"
#include "support/GameFixture.h"

namespace upshot::test {
namespace {

const Vec2 kView{1080, 1920};

/// `world` in view pixels through the frame's camera.
Vec2 ToView(const render::DrawList& list, Vec3 world) {
    const Vec4 clip = list.viewProjection * Vec4(world, 1);
    return (Vec2(clip) / clip.w * 0.5f + 0.5f) * kView;
}

TEST(DebrisBoundsTest, NoPieceCoversTheBandOrLeavesTheBoardWhileThePlayerCanDraw) {
    GameFixture game;
    ASSERT_TRUE(game.Settle());
    // The top row lacks columns 2 to 5: a line drawn under the gap flies up and clears it; its
    // debris falls the whole height of the board. The side columns keep the board from emptying.
    std::vector<std::string> rows(16, "........");
    rows[0] = "11....11";
    rows[3] = "1......1";
    game.SetBoard(rows);
    game.Draw({{2, 1}, {3, 1}, {4, 1}, {5, 1}});

    int framesChecked = 0;
    size_t mostPieces = 0, fewestPieces = 1000;
    render::SceneCollector collector(nullptr, nullptr);
    for (int frame = 0; frame < 60 * 7; ++frame) {
        game.Step();
        const DebrisBounds* burst = nullptr;
        game.engine().FindComponent<DebrisBounds>([&](const DebrisBounds& b) {
            if (b.GetGameObject().ActiveInHierarchy()) burst = &b;
            return burst != nullptr;
        });
        if (!burst || !game.drawing().CanDraw) continue;
        std::vector<MeshRenderer*> pieces;
        burst->GetGameObject().GetComponentsInChildren(pieces);
        mostPieces = std::max(mostPieces, pieces.size());
        fewestPieces = std::min(fewestPieces, pieces.size());
        render::DrawList list;
        collector.Collect(game.engine(), kView, list);
        ASSERT_TRUE(list.ClipsBoxes());
        const float edge = ToView(list, Vec3(0, burst->EdgeY, burst->EdgeZ)).y;
        for (const render::BoxInstance& box : list.boxes) {
            Vec2 lo(1e30f), hi(-1e30f);
            for (int corner = 0; corner < 8; ++corner) {
                const Vec3 local(float(corner & 1) - 0.5f, float((corner >> 1) & 1) - 0.5f,
                                 float((corner >> 2) & 1) - 0.5f);
                const Vec2 p = ToView(list, TransformPoint(box.model, local));
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
            lo = glm::max(lo, list.boxClipMin);
            hi = glm::min(hi, list.boxClipMax);
            if (!(hi.x > lo.x && hi.y > lo.y)) continue;  // wholly cut off at the frame
            ASSERT_GE(lo.y, edge - 0.5f) << "frame " << frame << ": a box reaches into the band";
        }
        ++framesChecked;
    }
    // Not vacuous: the player could draw while pieces were still flying, and some were hidden.
    EXPECT_GT(framesChecked, 30);
    EXPECT_GT(mostPieces, 8u);
    EXPECT_LT(fewestPieces, mostPieces);
}

}  // namespace
}  // namespace upshot::test
