// The cube's wobble child and its fracture into debris: orientation, material, piece bodies, the
// order of the random draws and the lifetimes of debris and cube.

#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "effects/CubeController.h"
#include "framework/settings/PlayerSettings.h"
#include "platform/Random.h"
#include "platform/physics/Rigidbody.h"
#include "support/GameFixture.h"

namespace upshot::test {
namespace {

/// Answers draws from a script (the lower bound once it runs out) and records every draw with
/// its bounds.
class RecordingRandom final : public RandomSource {
public:
    // One request as it was made, before an answer is chosen. Integer bounds are kept as floats,
    // which holds small ones such as 0 and 4 exactly, so both kinds of draw share one log.
    struct Draw {
        bool isInt;
        float a, b;
    };
    // The scripts are moved in and used up from the front, while the log stays the caller's: it
    // has to outlive this source.
    RecordingRandom(std::vector<Draw>& log, std::deque<int> ints, std::deque<float> floats)
        : _log(log), _ints(std::move(ints)), _floats(std::move(floats)) {}
    // The draw is logged before the script is asked, so the log stays complete after the script
    // has run out. A scripted value is returned as it is, without a check against a and b.
    int NextInt(int a, int b) override {
        _log.push_back({true, float(a), float(b)});
        if (_ints.empty()) return a;
        const int v = _ints.front();
        _ints.pop_front();
        return v;
    }
    float NextFloat(float a, float b) override {
        _log.push_back({false, a, b});
        if (_floats.empty()) return a;
        const float v = _floats.front();
        _floats.pop_front();
        return v;
    }

private:
    std::vector<Draw>& _log;
    std::deque<int> _ints;
    std::deque<float> _floats;
};

// Puts a recording source in place of the effects' random source for as long as it lives.
// EffectsRandom owns the source, but the log lives here, so a test can read the draws while the
// source is still installed.
class ScopedRecordingRandom {
public:
    explicit ScopedRecordingRandom(std::deque<int> ints = {}, std::deque<float> floats = {}) {
        EffectsRandom::SetSource(
            std::make_unique<RecordingRandom>(draws, std::move(ints), std::move(floats)));
    }
    // The body of a destructor runs before the members go, so the source that refers to `draws` is
    // taken out before the log is destroyed.
    ~ScopedRecordingRandom() { EffectsRandom::SetSource(nullptr); }
    std::vector<RecordingRandom::Draw> draws;
};

// Each test gets its own settled game with an empty board of 16 rows, so that the cubes it spawns
// have no blocks around them.
class CubeFractureTest : public ::testing::Test {
protected:
    CubeFractureTest() {
        // EXPECT and not ASSERT: a fatal assertion returns from its function, which googletest
        // does not support in a constructor.
        EXPECT_TRUE(game.Settle());
        game.SetBoard(std::vector<std::string>(16, "........"));
    }

    // Spawns a cube in the material of the given figure; `at` throws for an index past the
    // figures. The reference is good only while the cube lives, so tests that step beyond its
    // fracture hold an ObjectHandle instead.
    GameObject& NewCube(Int2 cell, size_t figure = 0) {
        ObjectHandle cube =
            game.gm().SpawnTemporaryBlock(cell, game.config().Figures.at(figure).Material);
        return *cube;
    }

    /// The newest debris under the instances container.
    GameObject* LastDebris() {
        // There is no early exit: the last match wins, which is the newest debris as long as
        // children are kept in the order they were added. Cubes in the same container are told
        // apart by their CubeController. The result is null when no other child is there.
        GameObject* found = nullptr;
        for (Transform* child : game.gm().InstancesContainer->GetTransform().Children())
            if (!child->GetGameObject().GetComponent<CubeController>())
                found = &child->GetGameObject();
        return found;
    }

    // The order of the result matters: the test of the draw order matches piece i of this list
    // with the i-th group of five floats.
    static std::vector<MeshRenderer*> Pieces(const GameObject& debris) {
        std::vector<MeshRenderer*> pieces;
        debris.GetComponentsInChildren(pieces);
        return pieces;
    }

    GameFixture game;
};

/// The rotation as a matrix of whole numbers, or an empty key when it is not axis-aligned.
std::vector<int> AxisAlignedKey(Quat q) {
    // Comparing matrices instead of quaternions counts each orientation once, since q and -q are
    // the same rotation. The key holds nine numbers column by column, as glm indexes the column
    // first.
    const glm::mat3 m = glm::mat3_cast(q);
    std::vector<int> key;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) {
            const float v = m[c][r];
            const float whole = std::round(v);
            // The tolerance takes up the rounding of the conversion from a quaternion. An entry of
            // 0.7071, from an eighth of a turn, is 0.29 away from 1 and gives the empty key.
            if (std::fabs(v - whole) > 1e-5f) return {};
            key.push_back(int(whole));
        }
    return key;
}

// Scripts all 64 triples of quarter turns about three axes and collects the resulting
// orientations. Many triples end in the same one, so the set has to shrink to the 24 rotations
// that map a cube onto itself.
TEST_F(CubeFractureTest, TheDebrisIsTurnedByQuarterTurnsReachingAllTwentyFourOrientations) {
    std::set<std::vector<int>> orientations;
    for (int i = 0; i < 64; ++i) {
        // Counts in base 4 with rx as the lowest digit: i = 27 gives rx = 3, ry = 2 and rz = 1.
        const int rx = i % 4, ry = (i / 4) % 4, rz = i / 16;
        SCOPED_TRACE(std::to_string(rx) + " " + std::to_string(ry) + " " + std::to_string(rz));
        GameObject& cube = NewCube({2, 9});
        ScopedRecordingRandom random({rx, ry, rz});
        cube.GetComponent<CubeController>()->Fracture();
        // Fatal, because the loop below indexes the first three draws. More draws follow for the
        // pieces, and they get their lower bounds as no floats are scripted.
        ASSERT_GE(random.draws.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(random.draws[size_t(k)].isInt);
            EXPECT_EQ(random.draws[size_t(k)].a, 0.0f);
            EXPECT_EQ(random.draws[size_t(k)].b, 4.0f) << "the upper bound 4 is excluded";
        }
        GameObject* debris = LastDebris();
        ASSERT_NE(debris, nullptr);
        EXPECT_EQ(debris->GetTransform().Parent(), &game.gm().InstancesContainer->GetTransform());
        const Vec3 p = debris->GetTransform().Position();
        EXPECT_NEAR(glm::distance(p, CellPosition({2, 9})), 0.0f, 1e-5f);
        const std::vector<int> key = AxisAlignedKey(debris->GetTransform().Rotation());
        ASSERT_FALSE(key.empty()) << "not a whole number of quarter turns";
        orientations.insert(key);
        // The debris goes before the next round so that LastDebris cannot find it again, and the
        // step lets the fractured cube reach the end of its frame. Otherwise both would pile up in
        // the same cell.
        game.engine().DestroyImmediate(*debris);
        game.Step();
    }
    EXPECT_EQ(orientations.size(), 24u);
}

TEST_F(CubeFractureTest, EveryPieceTakesItsBodyValuesFromTheRangesInDrawOrder) {
    const Vec2 mass = game.config().DebrisMassRange, drag = game.config().DebrisDragRange;
    // Each range needs two different ends. With equal ends the alternating values below could not
    // show that a piece got another piece's value.
    ASSERT_LT(mass.x, mass.y);
    ASSERT_LT(drag.x, drag.y);
    const size_t pieceCount = game.data().FracturedCube.size();
    ASSERT_GE(pieceCount, 2u);
    // The range ends, alternating, and distinct torques per piece.
    std::deque<float> floats;
    // Five floats a piece: mass, drag, then three torques. Piece 0 gets the lowest mass, the
    // highest drag and torques -5, 5, 0; piece 1 the highest mass, the lowest drag and -5, 5, 0.1.
    // Mass and drag take opposite ends so that swapping them shows.
    for (size_t i = 0; i < pieceCount; ++i) {
        const bool even = i % 2 == 0;
        floats.insert(floats.end(),
                      {even ? mass.x : mass.y, even ? drag.y : drag.x, -5.0f, 5.0f, float(i) / 10});
    }
    GameObject& cube = NewCube({4, 10});
    ScopedRecordingRandom random({1, 2, 3}, floats);
    cube.GetComponent<CubeController>()->Fracture();

    // An exact count, as an extra or missing draw would shift the values of all pieces after it.
    // Two pieces would make 13 draws. It also guards the indexing below.
    ASSERT_EQ(random.draws.size(), 3 + 5 * pieceCount) << "3 ints, then 5 floats per piece";
    for (size_t i = 0; i < pieceCount; ++i) {
        SCOPED_TRACE(i);
        // The first of this piece's five draws: piece 0 starts at index 3, piece 1 at index 8.
        const auto* d = &random.draws[3 + 5 * i];
        const float expectedBounds[5][2] = {
            {mass.x, mass.y}, {drag.x, drag.y}, {-5, 5}, {-5, 5}, {-5, 5}};
        for (int k = 0; k < 5; ++k) {
            EXPECT_FALSE(d[k].isInt);
            EXPECT_EQ(d[k].a, expectedBounds[k][0]) << "draw " << k;
            EXPECT_EQ(d[k].b, expectedBounds[k][1]) << "draw " << k;
        }
    }
    GameObject* debris = LastDebris();
    ASSERT_NE(debris, nullptr);
    const auto pieces = Pieces(*debris);
    ASSERT_EQ(pieces.size(), pieceCount);
    for (size_t i = 0; i < pieceCount; ++i) {
        SCOPED_TRACE(i);
        const Rigidbody* body = pieces[i]->GetGameObject().GetComponent<Rigidbody>();
        ASSERT_NE(body, nullptr);
        const bool even = i % 2 == 0;
        // Compared exactly, because the scripted end of the range should reach the body without
        // any arithmetic on the way.
        EXPECT_EQ(body->Mass(), even ? mass.x : mass.y);
        EXPECT_EQ(body->Drag(), even ? drag.y : drag.x);
    }
    // The explosion and the torques act at the next physics step: every piece moves and spins.
    game.Step();
    // Two of the three scripted torques are -5 and 5 for every piece, so none has a zero torque
    // and a spin of zero would mean that the torque was not applied.
    for (MeshRenderer* piece : pieces) {
        const Rigidbody* body = piece->GetGameObject().GetComponent<Rigidbody>();
        EXPECT_GT(glm::length(body->Velocity()), 0.5f);
        EXPECT_GT(glm::length(body->AngularVelocity()), 0.0f);
    }
}

// No recorder is installed here, so the draws come from the game's own source. No step is run
// between the fractures either: the debris piles up, and LastDebris picks the burst of the current
// round.
TEST_F(CubeFractureTest, TheSeededGeneratorKeepsPiecesWithinTheRanges) {
    const Vec2 mass = game.config().DebrisMassRange, drag = game.config().DebrisDragRange;
    for (int i = 0; i < 10; ++i) {
        // The remainder keeps the column on the board, which is 8 wide: rounds 8 and 9 use columns
        // 0 and 1 again.
        NewCube({i % 8, 8}).GetComponent<CubeController>()->Fracture();
        for (MeshRenderer* piece : Pieces(*LastDebris())) {
            const Rigidbody* body = piece->GetGameObject().GetComponent<Rigidbody>();
            EXPECT_GE(body->Mass(), mass.x);
            EXPECT_LE(body->Mass(), mass.y);
            EXPECT_GE(body->Drag(), drag.x);
            EXPECT_LE(body->Drag(), drag.y);
        }
    }
}

// Both cubes are spawned with the material of figure 0 and one is recoloured to figure 3
// afterwards. Debris that took the material of the spawn instead of the current one would pass for
// the first cube and fail for the second.
TEST_F(CubeFractureTest, TheDebrisTakesTheCubesCurrentMaterial) {
    GameObject& plain = NewCube({1, 9}, 0);
    GameObject& recoloured = NewCube({5, 9}, 0);
    recoloured.GetComponent<CubeController>()->SetMaterial(game.config().Figures[3].Material);
    const struct {
        GameObject* cube;
        MaterialRef material;
    } cases[] = {{&plain, game.config().Figures[0].Material},
                 {&recoloured, game.config().Figures[3].Material}};
    for (const auto& c : cases) {
        c.cube->GetComponent<CubeController>()->Fracture();
        const auto pieces = Pieces(*LastDebris());
        ASSERT_FALSE(pieces.empty());
        for (MeshRenderer* piece : pieces) EXPECT_EQ(piece->SharedMaterial, c.material);
    }
}

TEST_F(CubeFractureTest, TheCubeGoesAtTheEndOfItsFrameAndTheDebrisFourSecondsLater) {
    PhysicsWorld& physics = *PhysicsWorld::Of(game.engine());
    // Starting from no bodies lets the later counts stand for the debris alone.
    ASSERT_EQ(physics.BodyCount(), 0u);
    ObjectHandle cube(&NewCube({3, 8}));
    game.Step();
    ObjectHandle debris;
    bool aliveRightAfter = false;
    // Fracture from inside a frame, as the row clear does.
    game.engine().ScheduleCall({}, 0, false, [&] {
        cube->GetComponent<CubeController>()->Fracture();
        // Noted inside the call, between the fracture and the end of the frame. Once Step returns
        // the cube is already gone, so this moment could not be seen from outside.
        aliveRightAfter = cube.IsAlive();
        debris = ObjectHandle(LastDebris());
    });
    game.Step();
    EXPECT_TRUE(aliveRightAfter);
    EXPECT_FALSE(cube.IsAlive()) << "destroyed at the end of the frame";
    ASSERT_TRUE(debris.IsAlive());
    EXPECT_EQ(physics.BodyCount(), game.data().FracturedCube.size());
    // Brackets the lifetime closely: four seconds are 240 frames of 1/60 s, so the first wait ends
    // two frames short of that and the second one frame past it.
    game.Wait(4.0f - 2.0f / 60.0f);
    EXPECT_TRUE(debris.IsAlive());
    game.Wait(3.0f / 60.0f);
    EXPECT_FALSE(debris.IsAlive());
    EXPECT_EQ(physics.BodyCount(), 0u) << "the bodies go with the debris";
}

// Follows the collision setting from the data to the cube template, then checks for each of its
// values how Fracture turns it into collision groups. Group 0 stands for a body without a group.
TEST_F(CubeFractureTest, ThePiecesCollideAsTheDataSays) {
    EXPECT_EQ(NewCube({1, 9}).GetComponent<CubeController>()->PieceCollisions,
              game.data().FracturedCubeCollisions)
        << "the cube template carries the data's value";
    EXPECT_GT(game.data().FracturedCubeLongestStep, 0.0f);
    EXPECT_EQ(PhysicsWorld::Of(game.engine())->LongestStep(), game.data().FracturedCubeLongestStep)
        << "the world takes a late frame's steps as the data says";
    struct Case {
        DebrisCollisions collisions;
        bool grouped;       // the pieces have a collision group
        bool sharedAcross;  // two cubes' pieces share it
    };
    // All leaves the pieces in group 0. OtherCubes gives each cube a group of its own, so only its
    // own pieces ignore each other. None puts the pieces of both cubes into one group.
    const Case cases[] = {{DebrisCollisions::All, false, false},
                          {DebrisCollisions::OtherCubes, true, false},
                          {DebrisCollisions::None, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.collisions));
        std::vector<std::set<uint32_t>> groups;
        for (int x : {2, 3}) {
            GameObject& cube = NewCube({x, 9});
            // Set before the fracture, because the groups are given to the bodies that Fracture
            // creates.
            cube.GetComponent<CubeController>()->PieceCollisions = c.collisions;
            cube.GetComponent<CubeController>()->Fracture();
            GameObject* debris = LastDebris();
            ASSERT_NE(debris, nullptr);
            std::vector<Rigidbody*> bodies;
            debris->GetComponentsInChildren(bodies);
            ASSERT_EQ(bodies.size(), game.data().FracturedCube.size());
            std::set<uint32_t> own;
            for (const Rigidbody* body : bodies) own.insert(body->CollisionGroup());
            EXPECT_EQ(own.size(), 1u) << "one group for all pieces of a cube";
            groups.push_back(own);
            // The first debris is already gone when the second cube breaks, so under OtherCubes a
            // group may not be handed out again straight away.
            game.engine().DestroyImmediate(*debris);
        }
        EXPECT_EQ(*groups[0].begin() != 0, c.grouped);
        // Two cubes without a group compare equal as well, both being {0}, hence the first half of
        // the condition. For OtherCubes both halves are false and the groups must differ.
        EXPECT_EQ(groups[0] == groups[1], !c.grouped || c.sharedAcross);
        game.Step();
    }
}

TEST_F(CubeFractureTest, TheVisibleChildFollowsTheSpringFromTheFirstFrame) {
    GameObject& cube = NewCube({2, 7});
    CubeController& controller = *cube.GetComponent<CubeController>();
    controller.Child->GetTransform().SetLocalPosition(
        Vec3(0.3f, -0.2f, 0.1f));  // any template offset
    game.Step();
    // The step overwrites the offset set by hand, although the spring is at rest: the child's
    // position is written even when there is no wobble.
    EXPECT_EQ(controller.Child->GetTransform().LocalPosition(), Vec3(0, 0, 0));
    EXPECT_FALSE(controller.SpringSimulator3D.IsActive());
    // Also an inactive spring drives the child.
    controller.Child->GetTransform().SetLocalPosition(Vec3(0.3f, -0.2f, 0.1f));
    game.Step();
    EXPECT_EQ(controller.Child->GetTransform().LocalPosition(), Vec3(0, 0, 0));

    controller.SpringSimulator3D.AddVelocity(Vec3(0, 5, 0));
    game.Step();
    const Vec3 offset = controller.Child->GetTransform().LocalPosition();
    EXPECT_GT(offset.y, 0.0f);
    // Exactly equal, as with reduced motion off the spring's value is shown unscaled.
    EXPECT_EQ(offset, controller.SpringSimulator3D.Value());
    EXPECT_EQ(cube.GetTransform().Position(), CellPosition({2, 7})) << "only the child wobbles";
}

// Reduced motion: fewer pieces that live shorter, drawn for with the same random numbers so that
// the game plays the same with the switch on or off; the switch acts on the next fracture.
TEST_F(CubeFractureTest, ReducedMotionBreaksIntoFewerShorterLivedPiecesWithTheSameDraws) {
    PhysicsWorld& physics = *PhysicsWorld::Of(game.engine());
    const ReducedMotion& amounts = game.data().Cube.ReducedMotion;
    const size_t allPieces = game.data().FracturedCube.size();
    // If the data kept all pieces, both passes would expect the same number and the comparison
    // would prove nothing.
    ASSERT_LT(size_t(amounts.DebrisPieces), allPieces) << "the shipped data keeps fewer";
    size_t drawsOff = 0;
    // The order matters: the pass with the switch off comes first and fills `drawsOff`, which the
    // reduced pass is compared with.
    for (bool reduced : {false, true}) {
        PlayerSettings::Instance().Set(PlayerSetting::ReducedMotion, reduced);
        ObjectHandle cube(&NewCube({3, 8}));
        game.Step();
        ObjectHandle debris;
        size_t draws = 0;
        {
            // Without scripts each draw answers its lower bound, so both passes break the cube
            // with the same values. The block ends the recording before the long waits.
            ScopedRecordingRandom random;
            game.engine().ScheduleCall({}, 0, false, [&] {
                cube->GetComponent<CubeController>()->Fracture();
                debris = ObjectHandle(LastDebris());
            });
            game.Step();
            draws = random.draws.size();
        }
        ASSERT_TRUE(debris.IsAlive());
        const size_t pieces = reduced ? size_t(amounts.DebrisPieces) : allPieces;
        EXPECT_EQ(Pieces(*debris).size(), pieces) << "reduced " << reduced;
        // The world's total equals this burst's pieces because the debris of the earlier pass is
        // gone by the end of its round.
        EXPECT_EQ(physics.BodyCount(), pieces);
        if (reduced) {
            EXPECT_EQ(draws, drawsOff) << "the same random numbers either way";
        } else {
            drawsOff = draws;
        }
        const float life = reduced ? amounts.DebrisLifetime : 4.0f;
        game.Wait(life - 2.0f / 60.0f);
        EXPECT_TRUE(debris.IsAlive());
        game.Wait(3.0f / 60.0f);
        EXPECT_FALSE(debris.IsAlive()) << "reduced " << reduced;
    }
}

// The wobble shown is the spring's value times the designer's scale while the switch is on; the
// spring itself (and so when it settles) is the same.
TEST_F(CubeFractureTest, ReducedMotionShrinksTheWobbleAtOnce) {
    GameObject& cube = NewCube({2, 7});
    CubeController& controller = *cube.GetComponent<CubeController>();
    game.Step();
    controller.SpringSimulator3D.AddVelocity(Vec3(0, 5, 0));
    game.Step();
    const float full = controller.Child->GetTransform().LocalPosition().y;
    EXPECT_EQ(full, controller.SpringSimulator3D.Value().y);
    PlayerSettings::Instance().Set(PlayerSetting::ReducedMotion, true);
    game.Step();
    const float spring = controller.SpringSimulator3D.Value().y;
    // A spring at zero would satisfy the next check with any scale, so it has to be still swinging
    // upwards here.
    ASSERT_GT(spring, 0.0f);
    EXPECT_FLOAT_EQ(controller.Child->GetTransform().LocalPosition().y,
                    spring * controller.ReducedMotion.WobbleScale);
    EXPECT_LT(controller.ReducedMotion.WobbleScale, 1.0f);
    // Switching back shows the full value in the next frame, which proves that the scale was
    // applied to the shown offset and not to the spring.
    PlayerSettings::Instance().Set(PlayerSetting::ReducedMotion, false);
    game.Step();
    EXPECT_EQ(controller.Child->GetTransform().LocalPosition(),
              controller.SpringSimulator3D.Value());
}

}  // namespace
}  // namespace upshot::test
