// The debris of a cleared row stays over the board above the drawing band: from the moment the
// player may draw again until the last piece is gone, no box of the frame reaches into the band
// or past the board's frame (where the HUD is), and the pieces that got there were hidden.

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

    const DebrisBounds* area = nullptr;
    int framesChecked = 0;
    size_t mostPieces = 0;
    bool cleared = false;
    render::SceneCollector collector(nullptr, nullptr);
    for (int frame = 0; frame < 60 * 7; ++frame) {
        game.Step();
        std::vector<DebrisBounds*> bursts;
        game.engine().FindComponent<DebrisBounds>([&](const DebrisBounds& b) {
            if (b.GetGameObject().ActiveInHierarchy())
                bursts.push_back(const_cast<DebrisBounds*>(&b));
            return false;
        });
        if (!bursts.empty()) area = bursts.front(), cleared = true;
        if (!area || !game.drawing().CanDraw || bursts.empty()) continue;
        render::DrawList list;
        collector.Collect(game.engine(), kView, list);
        const Vec2 lo = ToView(list, Vec3(area->AreaMin, area->AreaZ));
        const Vec2 hi = ToView(list, Vec3(area->AreaMax, area->AreaZ));
        mostPieces = std::max(mostPieces, list.boxes.size());
        for (const render::BoxInstance& box : list.boxes)
            for (int corner = 0; corner < 8; ++corner) {
                const Vec3 local((corner & 1) - 0.5f, ((corner >> 1) & 1) - 0.5f,
                                 ((corner >> 2) & 1) - 0.5f);
                const Vec2 p = ToView(list, TransformPoint(box.model, local));
                ASSERT_TRUE(p.x >= lo.x - 0.5f && p.x <= hi.x + 0.5f && p.y >= lo.y - 0.5f &&
                            p.y <= hi.y + 0.5f)
                    << "frame " << frame << ": a box reaches (" << p.x << ", " << p.y
                    << ") outside (" << lo.x << ", " << lo.y << ")-(" << hi.x << ", " << hi.y
                    << ")";
            }
        ++framesChecked;
    }
    ASSERT_TRUE(cleared) << "the row did not burst";
    // Not vacuous: the player could draw while pieces were still flying.
    EXPECT_GT(framesChecked, 30);
    EXPECT_GT(mostPieces, 8u);
}

}  // namespace
}  // namespace upshot::test
