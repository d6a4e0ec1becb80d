// The debris of a cleared row stays off the drawing band: from the moment the player may draw
// again until the last piece is gone, no box of the frame reaches below the band's upper edge
// (and none past the board's frame, where the boxes are cut), and pieces that fell that far
// were hidden.

#include <gtest/gtest.h>

#include <set>

#include "effects/CubeController.h"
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

/// Where a piece is seen, in view pixels: its box's bounds, and whether it is shown.
struct Seen {
    Vec2 lo{1e30f}, hi{-1e30f};
    float centerX = 0, reach = 0;  ///< the centre's x; the radius of the sphere around the box
    bool shown = false;
};

/// A row cleared at the top with its side columns, so that pieces fly out past the board's
/// sides; what every piece of every burst looks like frame by frame (not shown once gone), and
/// how many bodies the physics steps. Without `sides` the pieces are never hidden for having
/// left at a side.
struct SideBurst {
    std::vector<std::vector<Seen>> frames;  // one entry a piece, in the order first seen
    std::vector<size_t> bodies;
    Vec2 clipMin, clipMax;
    float edge = 0;

    explicit SideBurst(bool sides) {
        GameFixture game;
        EXPECT_TRUE(game.Settle());
        std::vector<std::string> rows(16, "........");
        rows[0] = "11....11";
        rows[3] = "1......1";
        game.SetBoard(rows);
        if (!sides)
            game.engine().FindComponent<CubeController>([](CubeController& cube) {
                DebrisBounds* b = cube.FracturedPrefab.Get()->GetComponent<DebrisBounds>();
                b->SideRight = b->SideLeft;
                return true;
            });
        game.Draw({{2, 1}, {3, 1}, {4, 1}, {5, 1}});
        render::SceneCollector collector(nullptr, nullptr);
        std::vector<Handle<MeshRenderer>> pieces;
        std::set<const DebrisBounds*> bursts;
        bool flying = false;
        for (int frame = 0; frame < 60 * 6; ++frame) {
            game.Step();
            render::DrawList list;
            collector.Collect(game.engine(), kView, list);
            bool any = false;
            game.engine().FindComponent<DebrisBounds>([&](const DebrisBounds& b) {
                any = true;
                edge = ToView(list, Vec3(0, b.EdgeY, b.EdgeZ)).y;
                if (bursts.insert(&b).second) {
                    std::vector<MeshRenderer*> found;
                    b.GetGameObject().GetComponentsInChildren(found, true);
                    for (MeshRenderer* m : found) pieces.emplace_back(m);
                }
                return false;
            });
            if (!any && flying) break;  // the debris's life is over
            flying = any;
            if (!any) continue;
            clipMin = list.boxClipMin;
            clipMax = list.boxClipMax;
            std::vector<Seen>& seen = frames.emplace_back();
            for (const Handle<MeshRenderer>& handle : pieces) {
                Seen& s = seen.emplace_back();
                const MeshRenderer* piece = handle.Get();
                if (!piece || !piece->GetGameObject().ActiveInHierarchy()) continue;
                s.shown = true;
                const Mat4 box = piece->GetTransform().LocalToWorldMatrix() *
                                 glm::scale(Mat4(1), piece->MeshScale);
                for (int corner = 0; corner < 8; ++corner) {
                    const Vec3 local(float(corner & 1) - 0.5f, float((corner >> 1) & 1) - 0.5f,
                                     float((corner >> 2) & 1) - 0.5f);
                    const Vec2 p = ToView(list, TransformPoint(box, local));
                    s.lo = glm::min(s.lo, p);
                    s.hi = glm::max(s.hi, p);
                }
                const Vec3 center(box[3]);
                const float radius =
                    0.5f * glm::length(Vec3(glm::length(Vec3(box[0])), glm::length(Vec3(box[1])),
                                            glm::length(Vec3(box[2]))));
                s.centerX = ToView(list, center).x;
                s.reach = ToView(list, center + Vec3(radius, 0, 0)).x - s.centerX;
            }
            bodies.push_back(PhysicsWorld::Of(game.engine())->BodyCount());
        }
    }
    /// Wholly beyond one of the sides the boxes are cut at.
    bool Aside(const Seen& s) const { return s.hi.x < clipMin.x || s.lo.x > clipMax.x; }
    const Seen& At(size_t frame, size_t piece) const {
        static const Seen none;
        return piece < frames[frame].size() ? frames[frame][piece] : none;
    }
};

TEST(DebrisBoundsTest, APieceGoneOutAtASideIsHiddenAndLeavesThePhysicsAtOnce) {
    const SideBurst burst(true);
    ASSERT_GT(burst.frames.size(), 60u);
    size_t hiddenAside = 0, pieces = 0;
    for (size_t f = 1; f < burst.frames.size(); ++f) {
        pieces = std::max(pieces, burst.frames[f].size());
        for (size_t i = 0; i < burst.frames[f].size(); ++i) {
            const Seen& before = burst.At(f - 1, i);
            if (!before.shown || burst.At(f, i).shown) continue;
            // Hidden well above the band: only ever once cut away at a side.
            if (before.lo.y > burst.edge + 100) {
                EXPECT_TRUE(burst.Aside(before)) << "frame " << f << ", piece " << i;
                ++hiddenAside;
            }
        }
    }
    EXPECT_GT(hiddenAside, 4u) << "pieces fly out at the sides";
    // Their bodies go with them: a second into the burst the physics steps fewer than all.
    EXPECT_LT(burst.bodies[60], pieces);
}

TEST(DebrisBoundsTest, APieceOutAtASideAndFlyingOutwardsIsNeverSeenAgain) {
    // Not hidden: a piece cut away at a side and seen moving further out does not come back
    // into the board (one seen moving back in may).
    const SideBurst burst(false);
    ASSERT_GT(burst.frames.size(), 60u);
    size_t outside = 0;
    for (size_t i = 0; i < burst.frames.back().size(); ++i) {
        bool gone = false;
        for (size_t f = 1; f < burst.frames.size(); ++f) {
            const Seen &s = burst.At(f, i), &before = burst.At(f - 1, i);
            if (!s.shown) continue;
            // Its sphere wholly out, and its centre seen moving further out.
            const auto sphereOut = [&](const Seen& at) {
                return at.shown && (at.centerX + at.reach < burst.clipMin.x ||
                                    at.centerX - at.reach > burst.clipMax.x);
            };
            const bool outwards = sphereOut(before) && sphereOut(s) &&
                                  (s.centerX < burst.clipMin.x ? s.centerX < before.centerX
                                                               : s.centerX > before.centerX);
            if (outwards && !gone) ++outside;
            gone = gone || outwards;
            if (gone) {
                EXPECT_TRUE(burst.Aside(s)) << "piece " << i << " came back at frame " << f;
            }
        }
    }
    EXPECT_GT(outside, 4u);
}

}  // namespace
}  // namespace upshot::test
