// The small decorative scene behaviours: randomised animation, facing the camera, spinning,
// sticking to and following targets, pushes, timed destruction and frozen rotations.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "effects/AddForce.h"
#include "effects/AnimationRandomizer.h"
#include "effects/DestroyGO.h"
#include "effects/FaceCamera.h"
#include "effects/FollowGO.h"
#include "effects/FreeRotateHandle.h"
#include "effects/MoveTo.h"
#include "effects/PlayAnimationOnStart.h"
#include "effects/Rotator.h"
#include "effects/UA_Hand.h"
#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/ParticleSystem.h"
#include "platform/Random.h"
#include "platform/Ui.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "support/ScriptedRandom.h"

namespace upshot {
namespace {

// Absolute tolerance for single floats and vector components. Velocities after a physics step are
// compared with a looser 1e-3, and quaternion dot products with a tighter 1e-5.
constexpr float kEps = 1e-4f;

// Compares component by component with a non-fatal check, so one call can report a mismatch on x,
// y and z together and the test carries on.
void ExpectVec(Vec3 expected, Vec3 actual, float eps = kEps) {
    EXPECT_NEAR(expected.x, actual.x, eps);
    EXPECT_NEAR(expected.y, actual.y, eps);
    EXPECT_NEAR(expected.z, actual.z, eps);
}

/// Answers every draw with its upper bound (b - 1 for integers) and records the bounds asked.
class UpperBoundRandom final : public RandomSource {
public:
    // Integer bounds are stored as floats so that both kinds of draw fit in one ordered list;
    // isInt tells them apart.
    struct Draw {
        float a, b;
        bool isInt;
    };
    // The log is borrowed, not owned. It must outlive this source, because each draw appends to
    // it.
    explicit UpperBoundRandom(std::vector<Draw>& log) : _log(log) {}
    int NextInt(int a, int b) override {
        _log.push_back({float(a), float(b), true});
        // The upper bound of an integer draw is exclusive, so this is the largest value that may
        // be returned: for a list of two entries, index 1.
        return b - 1;
    }
    float NextFloat(float a, float b) override {
        _log.push_back({a, b, false});
        return b;
    }

private:
    // Kept as a reference so the test can still read the draws after ownership of the source has
    // moved elsewhere.
    std::vector<Draw>& _log;
};

// Each state names its clip by string, so the second field of a state must match the name of a
// clip above. Tests play and query by the state name, such as "Wave".
std::shared_ptr<AnimatorController> TwoStateController() {
    auto c = std::make_shared<AnimatorController>();
    c->Clips = {{"idle", 2, true, {}}, {"wave", 4, true, {}}};
    c->States = {{"Idle", "idle"}, {"Wave", "wave"}};
    return c;
}

// GoogleTest builds a new fixture for every test, so no objects carry over between tests. The
// EffectsRandom stream is static and does not belong to the fixture, which is why tests that
// depend on it set or reset it themselves.
class SceneBehaviourTest : public ::testing::Test {
protected:
    Engine engine;
    /// Components added to an inactive object get their designer values before creation runs.
    GameObject& Inactive(const char* name) {
        GameObject& go = engine.CreateObject(name);
        // The caller adds components, sets their fields and then calls SetActive(true), which runs
        // creation. On an active object, creation runs inside AddComponent and would see the
        // default values.
        go.SetActive(false);
        return go;
    }
    // Time is advanced in equal steps. A dt of 0.25 is exact in binary, so such tests can land on
    // whole seconds; tests with a dt of 0.1 place their deadlines between two frames instead.
    void Frames(int n, float dt) {
        for (int i = 0; i < n; ++i) engine.Step(dt);
    }
};

// --- AnimationRandomizer ---------------------------------------------------------------------

TEST_F(SceneBehaviourTest, RandomizerWithoutAnimatorReportsAndNeverStarts) {
    // Must exist before the component is added, since the error has to be captured wherever in the
    // component's start-up it is reported.
    LogCapture log;
    EffectsRandom::ResetDrawCount();
    GameObject& go = engine.CreateObject("bare");
    go.AddComponent<AnimationRandomizer>();
    // Six seconds is many times the default half-second interval, so a randomizer that had started
    // would have drawn by now.
    Frames(60, 0.1f);
    EXPECT_EQ(std::vector<std::string>{"AnimationRandomizer needs an animator component"},
              log.Texts(LogLevel::Error));
    EXPECT_EQ(0u, EffectsRandom::DrawCount());
}

TEST_F(SceneBehaviourTest, RandomizerChangesAtCreationThenAfterAnOffsetThenEveryInterval) {
    // Floats: interval lengthening, speed at creation, start offset, then the speed of each
    // later change. Integers: the parameter of each change.
    test::ScopedScriptedRandom random({3, 1, 4}, {1.0f, 0.5f, 0.5f, 0.0f, 1.0f},
                                      EffectsRandom::Stream());
    // The scripted floats act as fractions of the range asked for: 1.0 lengthens 0.5 s to 0.55 s,
    // 0.5 gives a speed of 1.1 between 1.0 and 1.2, and the next 0.5 gives an offset of 0.275 s,
    // half the lengthened interval. The integers come back as they are.
    GameObject& made = Inactive("animated");
    Animator* anim = &made.AddComponent<Animator>();
    // 9 lies outside the 0 to 4 that a Range of 5 allows, so the change at creation can't be
    // mistaken for the old value.
    anim->SetInteger("Mood", 9);
    auto* randomizer = &made.AddComponent<AnimationRandomizer>();
    randomizer->Range = 5;
    randomizer->AnimatorParameterName = "Mood";
    randomizer->RandomizeSpeed = true;
    made.SetActive(true);

    EXPECT_FLOAT_EQ(0.55f, randomizer->UpdateInterval);  // lengthened by the full 10 %
    EXPECT_EQ(3, anim->GetInteger("Mood"));              // changed at creation
    EXPECT_FLOAT_EQ(1.1f, anim->Speed);
    // Fatal on purpose: the next two lines index the first entry, which must exist.
    ASSERT_EQ(1u, random.log.ints.size());
    EXPECT_EQ(0, random.log.ints[0].a);
    // Range is passed as the exclusive upper bound, so a Range of 5 yields 0 to 4.
    EXPECT_EQ(5, random.log.ints[0].b);

    Frames(2, 0.1f);  // t = 0.2: the start offset (0.275 s) has not passed
    EXPECT_EQ(3, anim->GetInteger("Mood"));
    Frames(1, 0.1f);  // t = 0.3
    EXPECT_EQ(1, anim->GetInteger("Mood"));
    EXPECT_FLOAT_EQ(1.0f, anim->Speed);
    Frames(5, 0.1f);  // t = 0.8 < 0.3 + 0.55
    EXPECT_EQ(1, anim->GetInteger("Mood"));
    // The next change is due at 0.825 s if counted from the offset, or 0.85 s if counted from the
    // frame that ran the last one. Both fall between the frames at 0.8 and 0.9.
    Frames(1, 0.1f);  // t = 0.9
    EXPECT_EQ(4, anim->GetInteger("Mood"));
    EXPECT_FLOAT_EQ(1.2f, anim->Speed);
}

TEST_F(SceneBehaviourTest, RandomizerWithRangeOneAlwaysSetsZeroWithinTheLengthenedInterval) {
    // A fixed seed makes the drawn interval the same on each run.
    EffectsRandom::InitState(7);
    GameObject& go = engine.CreateObject("animated");
    Animator& animator = go.AddComponent<Animator>();
    // Set to a value other than 0 first, so that the write at creation is visible. "Random" is the
    // parameter used when AnimatorParameterName is not set.
    animator.SetInteger("Random", 5);
    auto& r = go.AddComponent<AnimationRandomizer>();
    // No frame has run yet: the object is active, so the first change happens inside AddComponent.
    EXPECT_EQ(0, animator.GetInteger("Random"));
    EXPECT_GE(r.UpdateInterval, 0.5f);
    EXPECT_LE(r.UpdateInterval, 0.55f);
    for (int i = 0; i < 100; ++i) {
        engine.Step(0.05f);
        ASSERT_EQ(0, animator.GetInteger("Random"));
    }
    EXPECT_FLOAT_EQ(1.0f, animator.Speed);  // speed is left alone by default
}

// --- PlayAnimationOnStart ----------------------------------------------------------------------

TEST_F(SceneBehaviourTest, PlayOnStartDrawsTheTimeWithinTheGivenBoundThenTheState) {
    std::vector<UpperBoundRandom::Draw> draws;
    // SetSource takes ownership of the source, but the source still points at the local draws
    // vector.
    EffectsRandom::SetSource(std::make_unique<UpperBoundRandom>(draws));
    GameObject& root = engine.CreateObject("root");
    // The animator sits on a child while PlayAnimationOnStart is on the root, so the component has
    // to search below its own object.
    GameObject& child = engine.CreateObject("model", &root.GetTransform());
    Animator& animator = child.AddComponent<Animator>();
    animator.Controller = TwoStateController();
    animator.Speed = 0;  // keeps the start time readable after the frame
    // The object is already active here, yet the fields set below still count, because the
    // component reads them when it starts in the first step.
    auto& play = root.AddComponent<PlayAnimationOnStart>();
    play.Animations = {"Idle", "Wave"};
    play.Layer = 1;
    play.RandomizeTimeOffset = true;
    engine.Step(0.1f);
    // Detaches the source before the checks. A failing ASSERT returns at once, and a source left
    // installed would then refer to a vector that no longer exists.
    EffectsRandom::SetSource(nullptr);

    ASSERT_EQ(2u, draws.size());
    EXPECT_FALSE(draws[0].isInt);
    EXPECT_EQ(0.0f, draws[0].a);
    // 0.25 is the component's default time. With RandomizeTimeOffset it is the upper bound of the
    // draw; without it, it is used directly as the start time.
    EXPECT_EQ(0.25f, draws[0].b);
    EXPECT_TRUE(draws[1].isInt);
    // The bound is the number of entries in Animations. The source answers 2 - 1 = 1, which
    // selects "Wave".
    EXPECT_EQ(2.0f, draws[1].b);
    EXPECT_EQ("Wave", animator.CurrentState(1));
    EXPECT_NEAR(0.25f, animator.NormalizedTime(1), kEps);
    // Layer 0 stays empty, which shows that the state was played on the chosen layer alone.
    EXPECT_EQ("", animator.CurrentState(0));
}

TEST_F(SceneBehaviourTest, PlayOnStartUsesTheFixedTimeAndDoesNothingWithoutItsNeeds) {
    // One integer and no floats are scripted: a fixed start time must not use up a random number.
    test::ScopedScriptedRandom random({0}, {}, EffectsRandom::Stream());
    GameObject& go = engine.CreateObject("a");
    Animator& animator = go.AddComponent<Animator>();
    animator.Controller = TwoStateController();
    animator.Speed = 0;
    go.AddComponent<PlayAnimationOnStart>().Animations = {"Wave"};

    engine.CreateObject("no list").AddComponent<Animator>();
    engine.CreateObject("no list").AddComponent<PlayAnimationOnStart>();
    engine.CreateObject("no animator").AddComponent<PlayAnimationOnStart>().Animations = {"Idle"};
    engine.Step(0.1f);

    EXPECT_EQ("Wave", animator.CurrentState(0));
    EXPECT_NEAR(0.25f, animator.NormalizedTime(0), kEps);
    // A list with one entry still draws its index, and that is the single draw made in the whole
    // scene.
    EXPECT_EQ(1u, random.log.ints.size());
    EXPECT_TRUE(random.log.floats.empty());
}

// --- FaceCamera, Rotator, MoveTo, FreeRotateHandle -------------------------------------------

TEST_F(SceneBehaviourTest, FaceCameraPointsForwardAtTheCameraThenAppliesTheOffset) {
    GameObject& cam = engine.CreateObject("camera");
    cam.AddComponent<Camera>();
    cam.GetTransform().SetPosition({10, 0, 0});
    GameObject& plain = engine.CreateObject("plain");
    plain.AddComponent<FaceCamera>();
    GameObject& offset = engine.CreateObject("offset");
    // Seen from the origin, the camera lies along (1, 0, 0). Turning that direction by a further
    // 90 degrees about Y gives (0, 0, -1).
    offset.AddComponent<FaceCamera>().AngleOffset =
        glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0));
    engine.Step(0.1f);

    ExpectVec({1, 0, 0}, plain.GetTransform().Forward());
    ExpectVec({0, 1, 0}, plain.GetTransform().Up());
    // The offset turns in the object's own frame: its forward becomes the facing's right.
    ExpectVec({0, 0, -1}, offset.GetTransform().Forward());
}

TEST_F(SceneBehaviourTest, FaceCameraWithoutCameraLeavesTheObjectAlone) {
    LogCapture log;
    GameObject& go = engine.CreateObject("lonely");
    // A turn of one radian differs clearly from no rotation, so a component that reset the object
    // would show up as an angle of 0.
    go.GetTransform().SetRotation(glm::angleAxis(1.0f, Vec3(0, 0, 1)));
    go.AddComponent<FaceCamera>();
    engine.Step(0.1f);
    EXPECT_NEAR(1.0f, glm::angle(go.GetTransform().Rotation()), kEps);
    EXPECT_EQ(0, log.Count(LogLevel::Error));
}

TEST_F(SceneBehaviourTest, RotatorSpinsAboutTheWorldVerticalWhateverItsParent) {
    GameObject& parent = engine.CreateObject("parent");
    // Tips the parent's own Y axis onto the world's Z axis. A spin about the parent's vertical
    // would then give a different result from a spin about the world's.
    parent.GetTransform().SetRotation(glm::angleAxis(glm::radians(90.0f), Vec3(1, 0, 0)));
    GameObject& go = engine.CreateObject("spinner", &parent.GetTransform());
    go.AddComponent<Rotator>().Speed = 90;
    Quat before = go.GetTransform().Rotation();
    engine.Step(0.5f);
    // 90 degrees per second for 0.5 s is 45 degrees. Multiplying from the left applies the turn in
    // world space, after the existing rotation.
    Quat expected = glm::angleAxis(glm::radians(45.0f), Vec3(0, 1, 0)) * before;
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared: 1 means equal.
    EXPECT_NEAR(1.0f, std::abs(glm::dot(expected, go.GetTransform().Rotation())), 1e-5f);
}

TEST_F(SceneBehaviourTest, MoveToSticksToTheTargetsWorldPositionPlusOffset) {
    GameObject& parent = engine.CreateObject("parent");
    parent.GetTransform().SetPosition({5, 0, 0});
    GameObject& target = engine.CreateObject("target", &parent.GetTransform());
    target.GetTransform().SetLocalPosition({1, 2, 3});
    GameObject& go = engine.CreateObject("sticker");
    auto& move = go.AddComponent<MoveTo>();
    move.Target = ObjectHandle(&target);
    // The parent at x = 5, the local position (1, 2, 3) and this offset add up to (6, 3, 3).
    move.Offset = {0, 1, 0};
    engine.Step(0.1f);
    ExpectVec({6, 3, 3}, go.GetTransform().Position());

    // The target is destroyed along with its parent, so the target reference must not be used from
    // here on. The component copes because it holds an ObjectHandle, which can tell that the
    // object has gone.
    engine.DestroyImmediate(parent);
    engine.Step(0.1f);  // a vanished target leaves the object where it is
    ExpectVec({6, 3, 3}, go.GetTransform().Position());
}

TEST_F(SceneBehaviourTest, FreeRotateHandleKeepsTheWorldRotationItHadWhenEnabled) {
    GameObject& parent = engine.CreateObject("parent");
    GameObject& go = engine.CreateObject("handle", &parent.GetTransform());
    Quat held = glm::angleAxis(0.3f, Vec3(0, 0, 1));
    go.GetTransform().SetRotation(held);
    // The object is active, so the component is enabled at once and captures the rotation here.
    // The held rotation must therefore be set before this line and the parent turned after it.
    auto& handle = go.AddComponent<FreeRotateHandle>();
    parent.GetTransform().SetRotation(glm::angleAxis(1.0f, Vec3(0, 1, 0)));
    engine.Step(0.1f);
    EXPECT_NEAR(1.0f, std::abs(glm::dot(held, go.GetTransform().Rotation())), 1e-5f);

    parent.GetTransform().SetRotation(glm::angleAxis(2.0f, Vec3(1, 0, 0)));
    handle.Update();  // callable directly between frames
    EXPECT_NEAR(1.0f, std::abs(glm::dot(held, go.GetTransform().Rotation())), 1e-5f);
}

// --- AddForce -----------------------------------------------------------------------------------

TEST_F(SceneBehaviourTest, AddForcePushesAndSpinsOnEveryEnabling) {
    PhysicsWorld world(engine);
    GameObject& go = engine.CreateObject("pushed");
    Rigidbody& body = go.AddComponent<Rigidbody>();
    body.SetMass(2);
    // Gravity and angular drag are turned off so that the velocities checked below come from the
    // push.
    body.SetUseGravity(false);
    body.SetAngularDrag(0);
    // The push happens on enabling, so the forces have to be set while the object is inactive.
    go.SetActive(false);
    auto& push = go.AddComponent<AddForce>();
    push.Force = {4, 0, 0};
    push.AngularForce = {0, 3, 0};
    go.SetActive(true);
    // The spin is already visible before any physics step has run.
    ExpectVec({0, 3, 0}, body.AngularVelocity());
    engine.Step(1.0f / 60);
    // The force acts as an impulse: 4 / mass 2 = 2, without being scaled by the 1/60 s step, which
    // would leave about 0.033.
    ExpectVec({2, 0, 0}, body.Velocity(), 1e-3f);

    // Switching the component off and on counts as a new enabling, just as activating the object
    // does. The second push adds another 2 to the velocity.
    push.SetEnabled(false);
    push.SetEnabled(true);
    engine.Step(1.0f / 60);
    ExpectVec({4, 0, 0}, body.Velocity(), 1e-3f);
}

TEST_F(SceneBehaviourTest, AddForceWithoutABodyDoesNothing) {
    LogCapture log;
    GameObject& go = engine.CreateObject("no body");
    go.AddComponent<AddForce>().Force = {1, 1, 1};
    engine.Step(0.1f);
    EXPECT_EQ(0, log.Count(LogLevel::Error));
}

// --- FollowGO
// --------------------------------------------------------------------------------------

class FollowTest : public SceneBehaviourTest {
protected:
    // Members are initialised in the order declared, after the base fixture's engine. The follower
    // has to exist before the component is added to it.
    GameObject& target = engine.CreateObject("target");
    GameObject& follower = engine.CreateObject("follower");
    FollowGO& follow = follower.AddComponent<FollowGO>();

    void SetUp() override {
        // With the target at the origin this gives a start offset of (3, 0, 0), which the tests
        // below build on. The component takes the offset in its first step, so it is enough to set
        // this up here.
        follower.GetTransform().SetPosition({3, 0, 0});
        follow.followGO = ObjectHandle(&target);
        follow.moveOffset = {10, 10, 10};  // replaced by the offset at start
    }
};

TEST_F(FollowTest, KeepsTheStartOffsetWhateverTheDesignerSet) {
    // This step captures the offset and must come before the target moves; otherwise the offset
    // would be measured from the new position.
    engine.Step(0.1f);
    ExpectVec({3, 0, 0}, follower.GetTransform().Position());
    target.GetTransform().SetPosition({1, 1, 0});
    engine.Step(0.1f);
    ExpectVec({4, 1, 0}, follower.GetTransform().Position());
}

TEST_F(FollowTest, FollowToggles) {
    engine.Step(0.1f);
    follow.Follow();
    target.GetTransform().SetPosition({1, 0, 0});
    engine.Step(0.1f);
    ExpectVec({3, 0, 0}, follower.GetTransform().Position());
    // Following resumes with the offset from the start: 1 + 3 = 4. Had the offset been taken again
    // here, it would be 2 and the follower would stay at 3.
    follow.Follow();
    engine.Step(0.1f);
    ExpectVec({4, 0, 0}, follower.GetTransform().Position());

    follow.Follow();
    follow.Follow();  // twice: on again
    target.GetTransform().SetPosition({2, 0, 0});
    engine.Step(0.1f);
    ExpectVec({5, 0, 0}, follower.GetTransform().Position());
}

TEST_F(FollowTest, SmoothingTakesCriticallyDampedStepsAndNeverOvershoots) {
    follow.smooth = true;
    engine.Step(0.1f);  // start: offset (3, 0, 0), already at the goal
    ExpectVec({3, 0, 0}, follower.GetTransform().Position());
    target.GetTransform().SetPosition({10, 0, 0});
    // From rest, the step covers omega * dt * 10 = 6.667, so the follower ends at 13 - (10 +
    // 6.667) * 0.512918 = 4.4514.
    engine.Step(0.1f);
    // damp 0.3, dt 0.1: omega 6.667, k 0.512918, from 3 towards 13.
    EXPECT_NEAR(4.45137f, follower.GetTransform().Position().x, 1e-3f);

    float previous = follower.GetTransform().Position().x;
    // Twenty seconds of frames are enough to settle. The checks inside the loop require x never to
    // fall back and never to pass the goal of 10 + 3 = 13, with no tolerance.
    for (int i = 0; i < 200; ++i) {
        engine.Step(0.1f);
        float x = follower.GetTransform().Position().x;
        ASSERT_GE(x, previous);
        ASSERT_LE(x, 13.0f);
        previous = x;
    }
    EXPECT_NEAR(13.0f, previous, 1e-3f);
}

// --- DestroyGO
// ---------------------------------------------------------------------------------------

TEST_F(SceneBehaviourTest, DestroyWithParticleStopsEmissionThenDestroys) {
    GameObject& go = engine.CreateObject("effect");
    // The particle system is on a child, so stopping emission requires a search below the object
    // that holds DestroyGO.
    GameObject& sparks = engine.CreateObject("sparks", &go.GetTransform());
    ParticleSystem& particles = sparks.AddComponent<ParticleSystem>();
    go.SetActive(false);
    go.AddComponent<DestroyGO>().Particle = true;
    go.SetActive(true);
    // Reports false once the object is destroyed. After that, go and ps are dangling and must not
    // be used, so the last checks go through the handle.
    ObjectHandle handle(&go);
    ParticleSystem* ps = &particles;

    Frames(3, 0.25f);
    EXPECT_TRUE(ps->EmissionEnabled);
    Frames(1, 0.25f);  // t = 1
    EXPECT_FALSE(ps->EmissionEnabled);
    Frames(3, 0.25f);
    EXPECT_TRUE(handle);
    Frames(1, 0.25f);  // t = 2
    EXPECT_FALSE(handle);
}

TEST_F(SceneBehaviourTest, DestroyEveryEnablingSchedulesItsOwnSteps) {
    GameObject& go = Inactive("effect");
    go.AddComponent<ParticleSystem>();
    go.AddComponent<DestroyGO>().Particle = true;
    go.SetActive(true);
    ParticleSystem* ps = go.GetComponent<ParticleSystem>();
    ObjectHandle handle(&go);

    Frames(1, 0.25f);
    // Deactivating does not cancel the steps already scheduled: the first schedule keeps running
    // and still fires at t = 1 and t = 2.
    go.SetActive(false);
    Frames(1, 0.25f);
    go.SetActive(true);  // t = 0.5: a second schedule, half a second behind the first
    Frames(2, 0.25f);    // t = 1
    EXPECT_FALSE(ps->EmissionEnabled);
    // Switched back on by hand so that the second schedule's stop, at 0.5 + 1 = 1.5 s, can be seen
    // separately from the first.
    ps->EmissionEnabled = true;
    Frames(2, 0.25f);  // t = 1.5: the second stop
    EXPECT_FALSE(ps->EmissionEnabled);
    Frames(2, 0.25f);  // t = 2: the first destruction
    EXPECT_FALSE(handle);
}

TEST_F(SceneBehaviourTest, DestroyWithoutParticleEffectStillDestroysOnSchedule) {
    LogCapture log;
    GameObject& withFlag = Inactive("flagged");
    // The flag alone sets the later destruction time: 2 s instead of 1 s, even though there is no
    // particle system to stop.
    withFlag.AddComponent<DestroyGO>().Particle = true;
    withFlag.SetActive(true);
    GameObject& plain = engine.CreateObject("plain");
    plain.AddComponent<DestroyGO>();
    ObjectHandle a(&withFlag), b(&plain);
    Frames(3, 0.25f);
    EXPECT_TRUE(b);
    Frames(1, 0.25f);  // t = 1
    EXPECT_FALSE(b);
    EXPECT_TRUE(a);
    Frames(4, 0.25f);  // t = 2
    EXPECT_FALSE(a);
    EXPECT_EQ(0, log.Count(LogLevel::Error));
}

// --- UA_Hand ------------------------------------------------------------------------------------

class HandTest : public SceneBehaviourTest {
protected:
    // Stays inactive while the members below are built, so the hand is not created until SetUp has
    // filled in its handles. Parents are declared before children for the same reason of order.
    GameObject& canvas = Inactive("canvas");
    GameObject& holder = engine.CreateObject("hand position", &canvas.GetTransform());
    GameObject& tilt = engine.CreateObject("hand rotation", &holder.GetTransform());
    RectTransform& position = holder.AddComponent<RectTransform>();
    RectTransform& rotation = tilt.AddComponent<RectTransform>();
    CanvasGroup& group = canvas.AddComponent<CanvasGroup>();
    UA_Hand& hand = canvas.AddComponent<UA_Hand>();

    void SetUp() override {
        hand.handPositionHolder = Handle<RectTransform>(&position);
        hand.handRotationHolder = Handle<RectTransform>(&rotation);
        hand.handHolderGroup = Handle<CanvasGroup>(&group);
        hand.posOffset = {10, -20};
        hand.showHideKey = Key::H;
        engine.InputEvents().SetScreenSize({800, 600});
        // Has to come last: creation runs here and uses the handles, the key and the screen size
        // set above.
        canvas.SetActive(true);
    }
    // Turns the X axis by the local rotation and measures its angle in the XY plane. The result is
    // signed, between -180 and 180, and ignores any rotation of the parents.
    float TiltDegrees() const {
        Vec3 x = tilt.GetTransform().LocalRotation() * Vec3(1, 0, 0);
        return glm::degrees(std::atan2(x.y, x.x));
    }
};

TEST_F(HandTest, StartsHiddenAndUntiltedThenFollowsThePointerFromTheScreenCentre) {
    engine.InputEvents().SetScreenSize({1080, 1920});  // the reference canvas: one unit a pixel
    engine.InputEvents().PointerMove({700, 100});
    engine.Step(0.25f);
    EXPECT_EQ(0.0f, group.Alpha());
    EXPECT_NEAR(-5.0f, TiltDegrees(), 1e-3f);
    // The screen centre is (540, 960), so the pointer is at 700 - 540 = 160 and 100 - 960 = -860
    // before the offset is added. The -5 degrees checked above is the resting tilt.
    EXPECT_EQ(Vec2(160 + 10, -860 - 20), position.AnchoredPosition);
}

TEST_F(HandTest, ThePositionIsInCanvasUnitsAndFollowsAResize) {
    struct Case {
        Vec2 view, pointer, anchored;  // anchored: without the offset of (10, -20)
    };
    // Each result is (pointer - view / 2) divided by the smaller of width / 1080 and height /
    // 1920. For 800x600 the scale is min(0.741, 0.3125), so (500 - 400) / 0.3125 = 320 and (100 -
    // 300) / 0.3125 = -640.
    const Case cases[] = {
        {{1080, 1920}, {540, 960}, {0, 0}},
        {{540, 960}, {500, 100}, {460, -760}},   // half size: two units a pixel
        {{800, 600}, {500, 100}, {320, -640}},   // wide: the height decides, 0.3125 a unit
        {{360, 1920}, {0, 1920}, {-540, 2880}},  // narrow: the width decides, a third a unit
        {{1080, 1920}, {1080, 0}, {540, -960}},  // and back: the hand follows the resize
    };
    engine.Step(0.25f);
    for (const Case& c : cases) {
        engine.InputEvents().SetScreenSize(c.view);
        engine.InputEvents().PointerMove(c.pointer);
        engine.Step(0.25f);
        // Compared exactly, without a tolerance. Reordering the arithmetic in the component could
        // change the rounding and fail here, above all for the scale of one third.
        EXPECT_EQ(position.AnchoredPosition, c.anchored + Vec2(10, -20))
            << c.view.x << "x" << c.view.y << " at " << c.pointer.x << "," << c.pointer.y;
    }
}

TEST_F(HandTest, TheKeyFadesInThenOutAgain) {
    // Lets the hand start, hidden, before the key arrives.
    engine.Step(0.25f);
    engine.InputEvents().KeyDown(Key::H);
    engine.Step(0.25f);
    // Together with the step before, this gives the fade 0.75 s, within which it must be complete.
    Frames(2, 0.25f);
    EXPECT_FLOAT_EQ(1.0f, group.Alpha());
    // A second key-down without a key-up in between still counts as a press and reverses the fade.
    engine.InputEvents().KeyDown(Key::H);
    engine.Step(0.25f);
    Frames(2, 0.25f);
    EXPECT_FLOAT_EQ(0.0f, group.Alpha());
}

TEST_F(HandTest, PressTiltsDownAndReleaseTiltsBack) {
    engine.Step(0.25f);
    // This is the centre of the 800x600 screen, so the anchored position is just the offset. No
    // move event is sent: the press itself carries the pointer position.
    engine.InputEvents().PointerDown({400, 300});
    engine.Step(0.25f);
    Frames(2, 0.25f);
    EXPECT_NEAR(15.0f, TiltDegrees(), 1e-3f);
    EXPECT_EQ(Vec2(10, -20), position.AnchoredPosition);
    engine.InputEvents().PointerUp({400, 300});
    engine.Step(0.25f);
    // The tilt back from 15 to -5 degrees must also finish within 0.75 s.
    Frames(2, 0.25f);
    EXPECT_NEAR(-5.0f, TiltDegrees(), 1e-3f);
}

}  // namespace
}  // namespace upshot
