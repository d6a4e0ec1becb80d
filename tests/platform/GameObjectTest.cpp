// Scene objects: transforms under parents, re-parenting, active flags, templates and copies.

#include <gtest/gtest.h>

#include <vector>

#include "platform/Engine.h"
#include "platform/Log.h"

namespace upshot {
namespace {

// Absolute tolerance per component, for the rounding that float rotations bring in.
constexpr float kEps = 1e-5f;

void ExpectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, kEps);
    EXPECT_NEAR(a.y, b.y, kEps);
    EXPECT_NEAR(a.z, b.z, kEps);
}

// Quaternions q and -q are the same rotation: compare what they do to two axes.
void ExpectSameRotation(Quat a, Quat b) {
    // Two axes are enough: a rotation carries the third along as their cross product.
    ExpectNear(a * Vec3(1, 0, 0), b * Vec3(1, 0, 0));
    ExpectNear(a * Vec3(0, 1, 0), b * Vec3(0, 1, 0));
}

// glm takes angles in radians, while the tests state them in degrees.
Quat AboutZ(float degrees) {
    return glm::angleAxis(glm::radians(degrees), Vec3(0, 0, 1));
}
Quat AboutY(float degrees) {
    return glm::angleAxis(glm::radians(degrees), Vec3(0, 1, 0));
}

class TransformTest : public ::testing::Test {
protected:
    Engine engine;
};

TEST_F(TransformTest, ChildWorldPlacementComposesParentPositionRotationAndScale) {
    GameObject& parent = engine.CreateObject("parent");
    parent.GetTransform().SetLocalPosition({1, 2, 3});
    parent.GetTransform().SetLocalRotation(AboutZ(90));
    parent.GetTransform().SetLocalScale({2, 2, 2});
    GameObject& child = engine.CreateObject("child", &parent.GetTransform());
    child.GetTransform().SetLocalPosition({1, 0, 0});
    child.GetTransform().SetLocalRotation(AboutY(90));
    child.GetTransform().SetLocalScale({3, 1, 1});

    // (1, 0, 0) scaled by 2 and turned a quarter about z is (0, 2, 0).
    ExpectNear(child.GetTransform().Position(), {1, 4, 3});
    // The parent's rotation stands on the left, so the child's own turn is applied first. The
    // other order gives a different rotation.
    ExpectSameRotation(child.GetTransform().Rotation(), AboutZ(90) * AboutY(90));
    // Scales multiply per component along the chain: 2 * 3 = 6 on x and 2 * 1 = 2 on the others.
    ExpectNear(child.GetTransform().LossyScale(), {6, 2, 2});
    // The matrix must place the child's origin where Position reports it, so the two ways of
    // reading the placement cannot drift apart.
    ExpectNear(TransformPoint(child.GetTransform().LocalToWorldMatrix(), {0, 0, 0}), {1, 4, 3});
    // The child's forward axis (+z) turned by y then z.
    ExpectNear(child.GetTransform().Forward(), AboutZ(90) * AboutY(90) * Vec3(0, 0, 1));
}

TEST_F(TransformTest, WorldSettersWriteTheLocalValuesUnderTheParent) {
    GameObject& parent = engine.CreateObject("parent");
    parent.GetTransform().SetLocalPosition({10, 0, 0});
    parent.GetTransform().SetLocalRotation(AboutZ(90));
    parent.GetTransform().SetLocalScale({2, 2, 2});
    GameObject& child = engine.CreateObject("child", &parent.GetTransform());

    // Undoes the parent step by step: (10, 4, 0) less the parent's position is (0, 4, 0), turned
    // back a quarter about z is (4, 0, 0), and divided by the scale 2 is (2, 0, 0).
    child.GetTransform().SetPosition({10, 4, 0});
    // A world turn of 180 degrees less the parent's 90 leaves 90 for the local rotation.
    child.GetTransform().SetRotation(AboutZ(180));

    ExpectNear(child.GetTransform().LocalPosition(), {2, 0, 0});
    ExpectSameRotation(child.GetTransform().LocalRotation(), AboutZ(90));
    ExpectNear(child.GetTransform().Position(), {10, 4, 0});
    ExpectSameRotation(child.GetTransform().Rotation(), AboutZ(180));
}

TEST_F(TransformTest, SetParentKeepsWorldPlacementOrLocalPlacementOnRequest) {
    GameObject& parent = engine.CreateObject("parent");
    parent.GetTransform().SetLocalPosition({5, 0, 0});
    parent.GetTransform().SetLocalRotation(AboutZ(90));
    parent.GetTransform().SetLocalScale({2, 2, 2});

    GameObject& kept = engine.CreateObject("kept");
    kept.GetTransform().SetLocalPosition({1, 1, 0});
    kept.GetTransform().SetLocalRotation(AboutY(30));
    kept.GetTransform().SetLocalScale({4, 4, 4});
    // Without a second argument the world placement is kept, so the local values are rewritten: a
    // world scale of 4 under a parent of scale 2 becomes a local 2.
    kept.GetTransform().SetParent(&parent.GetTransform());
    ExpectNear(kept.GetTransform().Position(), {1, 1, 0});
    ExpectSameRotation(kept.GetTransform().Rotation(), AboutY(30));
    ExpectNear(kept.GetTransform().LossyScale(), {4, 4, 4});
    ExpectNear(kept.GetTransform().LocalScale(), {2, 2, 2});

    GameObject& moved = engine.CreateObject("moved");
    moved.GetTransform().SetLocalPosition({1, 0, 0});
    // With false the local values stay and the object moves in the world: (1, 0, 0) doubled and
    // turned a quarter is (0, 2, 0), and the parent's position makes it (5, 2, 0).
    moved.GetTransform().SetParent(&parent.GetTransform(), false);
    ExpectNear(moved.GetTransform().LocalPosition(), {1, 0, 0});
    ExpectNear(moved.GetTransform().Position(), {5, 2, 0});

    // Back to the root keeps the world placement again.
    kept.GetTransform().SetParent(nullptr);
    ExpectNear(kept.GetTransform().LocalPosition(), {1, 1, 0});
    ExpectNear(kept.GetTransform().LocalScale(), {4, 4, 4});
    // Detaching also takes the object off the parent's child list, so the one left moves up to
    // index 0.
    ASSERT_EQ(parent.GetTransform().ChildCount(), 1u);
    EXPECT_EQ(&parent.GetTransform().GetChild(0), &moved.GetTransform());
}

TEST_F(TransformTest, ChildrenKeepTheirOrderAndAreFoundByName) {
    GameObject& root = engine.CreateObject("root");
    GameObject& a = engine.CreateObject("a", &root.GetTransform());
    GameObject& b = engine.CreateObject("b", &root.GetTransform());
    GameObject& c = engine.CreateObject("c", &root.GetTransform());
    // Leaving and coming back does not restore the old place: b is appended at the end, which
    // turns a, b, c into a, c, b.
    b.GetTransform().SetParent(nullptr);
    b.GetTransform().SetParent(&root.GetTransform());
    ASSERT_EQ(root.GetTransform().ChildCount(), 3u);
    EXPECT_EQ(&root.GetTransform().GetChild(0), &a.GetTransform());
    EXPECT_EQ(&root.GetTransform().GetChild(1), &c.GetTransform());
    EXPECT_EQ(&root.GetTransform().GetChild(2), &b.GetTransform());
    EXPECT_EQ(root.GetTransform().Find("c"), &c.GetTransform());
    EXPECT_EQ(root.GetTransform().Find("missing"), nullptr);
}

TEST_F(TransformTest, LookAtTurnsForwardTowardsTheTarget) {
    GameObject& go = engine.CreateObject("eye");
    go.GetTransform().SetPosition({0, 0, 0});
    // The target lies along +x, so forward, which is +z without rotation, turns there while up
    // stays +y.
    go.GetTransform().LookAt({10, 0, 0});
    ExpectNear(go.GetTransform().Forward(), {1, 0, 0});
    ExpectNear(go.GetTransform().Up(), {0, 1, 0});

    go.GetTransform().RotateWorld({0, 1, 0}, 90);  // +x turns to -z about +y
    ExpectNear(go.GetTransform().Forward(), {0, 0, -1});
}

// --- active flags and templates -----------------------------------------------------------

class ActiveTest : public ::testing::Test {
protected:
    Engine engine;
};

TEST_F(ActiveTest, ActiveInHierarchyNeedsEveryAncestorActive) {
    GameObject& root = engine.CreateObject("root");
    GameObject& mid = engine.CreateObject("mid", &root.GetTransform());
    GameObject& leaf = engine.CreateObject("leaf", &mid.GetTransform());
    EXPECT_TRUE(leaf.ActiveInHierarchy());

    // Changes the root's own flag and nothing below it: mid keeps ActiveSelf, but its effective
    // state follows the ancestors.
    root.SetActive(false);
    EXPECT_FALSE(root.ActiveSelf());
    EXPECT_TRUE(mid.ActiveSelf());
    EXPECT_FALSE(mid.ActiveInHierarchy());
    EXPECT_FALSE(leaf.ActiveInHierarchy());

    // Switched off while its ancestors are off too. When the root comes back, the leaf must stay
    // inactive because of its own flag, whereas mid returns.
    leaf.SetActive(false);
    root.SetActive(true);
    EXPECT_TRUE(mid.ActiveInHierarchy());
    EXPECT_FALSE(leaf.ActiveInHierarchy());

    // Moving under an inactive parent deactivates; moving out activates again.
    GameObject& shelf = engine.CreateObject("shelf");
    shelf.SetActive(false);
    mid.GetTransform().SetParent(&shelf.GetTransform());
    EXPECT_FALSE(mid.ActiveInHierarchy());
    mid.GetTransform().SetParent(nullptr);
    EXPECT_TRUE(mid.ActiveInHierarchy());
}

// Tallies of hook calls, kept outside the behaviours so that a test can read them without reaching
// into a component.
struct Counters {
    int awake = 0, enable = 0, start = 0, update = 0;
};

// Adds to tallies it does not own. A clone carries the same pointer, so calls on copies land in
// the same counters as calls on the source. Where the counters are a local of the test, the engine
// outlives them; that works because the hooks overridden here do not run at destruction. An
// OnDestroy that counts would write to a dead object.
class CountingBehaviour : public Cloneable<CountingBehaviour, Behaviour> {
public:
    explicit CountingBehaviour(Counters* counters) : _counters(counters) {}

protected:
    void Awake() override { _counters->awake++; }
    void OnEnable() override { _counters->enable++; }
    void Start() override { _counters->start++; }
    void Update() override { _counters->update++; }

private:
    Counters* _counters;
};

TEST_F(ActiveTest, TemplateIsNeverActiveAndItsBehavioursNeverRun) {
    Counters counters;
    GameObject& prefab = engine.CreateTemplate("prefab");
    // Made like an ordinary object, but being under a template root makes it part of the template,
    // so it is inactive as well.
    GameObject& part = engine.CreateObject("part", &prefab.GetTransform());
    prefab.AddComponent<CountingBehaviour>(&counters);
    part.AddComponent<CountingBehaviour>(&counters);

    // The own flag may be on, yet the object does not count as active in the hierarchy. Toggling
    // it and stepping frames must not wake the behaviours either.
    prefab.SetActive(true);
    EXPECT_TRUE(prefab.IsTemplate());
    EXPECT_TRUE(prefab.ActiveSelf());
    EXPECT_FALSE(prefab.ActiveInHierarchy());
    EXPECT_FALSE(part.ActiveInHierarchy());
    prefab.SetActive(false);
    prefab.SetActive(true);
    for (int i = 0; i < 3; ++i) engine.Step(1.0f / 60);
    EXPECT_EQ(counters.awake, 0);
    EXPECT_EQ(counters.enable, 0);
    EXPECT_EQ(counters.update, 0);
    // Templates are found with includeInactive only.
    EXPECT_EQ(prefab.GetComponentInChildren<CountingBehaviour>(true),
              prefab.GetComponent<CountingBehaviour>());
}

TEST_F(ActiveTest, ComponentLookupsInChildrenAgreeOnWhatIsInactive) {
    Counters counters;
    GameObject& shelf = engine.CreateObject("shelf");
    GameObject& box = engine.CreateObject("box", &shelf.GetTransform());
    GameObject& lid = engine.CreateObject("lid", &box.GetTransform());
    GameObject& hidden = engine.CreateObject("hidden", &box.GetTransform());
    CountingBehaviour& onLid = lid.AddComponent<CountingBehaviour>(&counters);
    CountingBehaviour& onHidden = hidden.AddComponent<CountingBehaviour>(&counters);
    // Both behaviours sit below box, one on an inactive object. The single lookup and the
    // collecting one must apply the same rule to it, or callers would get different answers from
    // the two.
    hidden.SetActive(false);

    std::vector<CountingBehaviour*> found;
    box.GetComponentsInChildren(found);
    EXPECT_EQ(found, (std::vector<CountingBehaviour*>{&onLid}));
    EXPECT_EQ(box.GetComponentInChildren<CountingBehaviour>(), &onLid);
    found.clear();
    box.GetComponentsInChildren(found, true);
    // Results follow the order of the children: lid was created before hidden.
    EXPECT_EQ(found, (std::vector<CountingBehaviour*>{&onLid, &onHidden}));

    // Under an inactive parent, box is active itself but not in the hierarchy: both find nothing.
    shelf.SetActive(false);
    found.clear();
    box.GetComponentsInChildren(found);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(box.GetComponentInChildren<CountingBehaviour>(), nullptr);
    // Asking for inactive objects also disregards the switched-off parent above the starting
    // object.
    EXPECT_EQ(box.GetComponentInChildren<CountingBehaviour>(true), &onLid);
}

TEST_F(ActiveTest, FindObjectSkipsTemplates) {
    GameObject& prefab = engine.CreateTemplate("Cube");
    EXPECT_EQ(engine.FindObject("Cube"), nullptr);
    // glm's quaternion constructor takes w first, so this is the identity rotation. The copy keeps
    // the name "Cube" but is no template, so the lookup by name now finds it.
    GameObject& copy = engine.Instantiate(prefab, nullptr, {0, 0, 0}, Quat(1, 0, 0, 0));
    EXPECT_EQ(engine.FindObject("Cube"), &copy);
}

// --- Instantiate -------------------------------------------------------------------------

/// Holds handles the way game components do: plain fields, copied by Clone, no remap code.
class Wiring : public Cloneable<Wiring, Behaviour> {
public:
    ObjectHandle target;
    // Handles inside a container have to be remapped too, not just those that are direct fields.
    std::vector<ObjectHandle> targets;
    Handle<CountingBehaviour> counter;
};

/// Remaps explicitly, as a component holding a raw id must.
class IdHolder : public Cloneable<IdHolder, Behaviour> {
public:
    ObjectId id;
    // Called on the copy, so the source keeps its own id. Without this override the copied id
    // would still name the object in the template.
    void RemapReferences(const ObjectRemap& map) override { id = map.Map(id); }
};

class InstantiateTest : public ::testing::Test {
protected:
    // Builds the template Cube > Body > Eye. Eye is switched off and carries the counting
    // behaviour, so the tests can tell when a copy wakes.
    InstantiateTest()
        : prefab(engine.CreateTemplate("Cube")),
          body(engine.CreateObject("Body", &prefab.GetTransform())),
          eye(engine.CreateObject("Eye", &body.GetTransform())) {
        body.GetTransform().SetLocalPosition({0, 1, 0});
        body.GetTransform().SetLocalScale({0.5f, 0.5f, 0.5f});
        eye.GetTransform().SetLocalPosition({0, 0, 2});
        eye.SetActive(false);
        eye.AddComponent<CountingBehaviour>(&counters);
    }
    // The order of these fields matters. The counters come before the engine so that they outlive
    // its components, and the references come after it because their initialisers create objects
    // in it.
    Counters counters;
    Engine engine;
    GameObject& prefab;
    GameObject& body;
    GameObject& eye;
};

TEST_F(InstantiateTest, CopiesTheTreeUnderTheParentAtTheGivenPlacement) {
    GameObject& board = engine.CreateObject("Board");
    board.GetTransform().SetPosition({100, 0, 0});
    board.GetTransform().SetLocalRotation(AboutZ(90));

    // The placement is given in world space: the copy ends up at (3, 4, 5) although its parent
    // stands at (100, 0, 0) and is turned a quarter.
    GameObject& copy = engine.Instantiate(prefab, &board.GetTransform(), {3, 4, 5}, AboutY(90));

    EXPECT_FALSE(copy.IsTemplate());
    EXPECT_TRUE(copy.ActiveInHierarchy());
    EXPECT_EQ(copy.Name(), "Cube");
    EXPECT_EQ(copy.GetTransform().Parent(), &board.GetTransform());
    ExpectNear(copy.GetTransform().Position(), {3, 4, 5});
    ExpectSameRotation(copy.GetTransform().Rotation(), AboutY(90));
    ASSERT_EQ(copy.GetTransform().ChildCount(), 1u);
    Transform& copyBody = copy.GetTransform().GetChild(0);
    EXPECT_NE(&copyBody, &body.GetTransform());
    EXPECT_EQ(copyBody.GetGameObject().Name(), "Body");
    ExpectNear(copyBody.LocalPosition(), {0, 1, 0});
    ExpectNear(copyBody.LocalScale(), {0.5f, 0.5f, 0.5f});
    ASSERT_EQ(copyBody.ChildCount(), 1u);
    GameObject& copyEye = copyBody.GetChild(0).GetGameObject();
    EXPECT_FALSE(copyEye.ActiveSelf());
    ASSERT_NE(copyEye.GetComponent<CountingBehaviour>(), nullptr);
    // The copy owns a component of its own instead of sharing the template's.
    EXPECT_NE(copyEye.GetComponent<CountingBehaviour>(), eye.GetComponent<CountingBehaviour>());
    // The template is untouched.
    EXPECT_EQ(prefab.GetTransform().ChildCount(), 1u);
    EXPECT_EQ(body.GetTransform().ChildCount(), 1u);
    EXPECT_EQ(engine.ObjectCount(), 7u);  // 3 template + board + 3 copies

    // The inactive copied child wakes when activated, not before.
    EXPECT_EQ(counters.awake, 0);
    // The parents are already active, so switching on the eye's own flag runs Awake and OnEnable
    // at once, without waiting for a frame. The count is that of the copy, as the template's
    // behaviour stays asleep.
    copyEye.SetActive(true);
    EXPECT_EQ(counters.awake, 1);
    EXPECT_EQ(counters.enable, 1);
}

TEST_F(InstantiateTest, HandlesIntoTheTemplateAreRemappedToTheCopy) {
    GameObject& outside = engine.CreateObject("Outside");
    Wiring& wiring = prefab.AddComponent<Wiring>();
    wiring.target = ObjectHandle(&eye);
    // One handle for each case: the root of the copied tree, an object within it, an object
    // outside it, and an empty one. The first two must point into the copy, the third must keep
    // its target and the last must stay empty.
    wiring.targets = {ObjectHandle(&prefab), ObjectHandle(&body), ObjectHandle(&outside), {}};
    // A component handle is remapped as well, to the same component type on the matching copy.
    wiring.counter = Handle<CountingBehaviour>(eye.GetComponent<CountingBehaviour>());
    IdHolder& holder = body.AddComponent<IdHolder>();
    holder.id = eye.Id();

    GameObject& copy = engine.Instantiate(prefab, nullptr, {0, 0, 0}, Quat(1, 0, 0, 0));
    GameObject& copyBody = copy.GetTransform().GetChild(0).GetGameObject();
    GameObject& copyEye = copyBody.GetTransform().GetChild(0).GetGameObject();

    Wiring* copied = copy.GetComponent<Wiring>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->target.Get(), &copyEye);
    ASSERT_EQ(copied->targets.size(), 4u);
    EXPECT_EQ(copied->targets[0].Get(), &copy);
    EXPECT_EQ(copied->targets[1].Get(), &copyBody);
    EXPECT_EQ(copied->targets[2].Get(), &outside);
    EXPECT_FALSE(copied->targets[3]);
    EXPECT_EQ(copied->counter.Get(), copyEye.GetComponent<CountingBehaviour>());
    EXPECT_EQ(copyBody.GetComponent<IdHolder>()->id, copyEye.Id());

    // The template still points into itself.
    EXPECT_EQ(wiring.target.Get(), &eye);
    EXPECT_EQ(wiring.targets[1].Get(), &body);
    EXPECT_EQ(holder.id, eye.Id());
}

TEST_F(InstantiateTest, HooksOfTheCopyRunAfterItIsAssembledAndWired) {
    // Filled in from inside Awake and checked afterwards, because the point is what the hook could
    // see at that moment.
    struct Seen {
        bool childThere = false;
        bool handleRemapped = false;
        Vec3 position{};
    };
    class Checker : public Cloneable<Checker, Behaviour> {
    public:
        explicit Checker(Seen* seen) : _seen(seen) {}
        ObjectHandle body;

    protected:
        void Awake() override {
            _seen->childThere = GetTransform().ChildCount() == 1;
            // The handle is tested first, so an empty one gives false instead of being
            // dereferenced. The rest tells the copied Body from the template's: its parent is this
            // very object and it is active.
            _seen->handleRemapped = body && body->GetTransform().Parent() == &GetTransform() &&
                                    !body->IsTemplate() && body->ActiveInHierarchy();
            _seen->position = GetTransform().Position();
        }

    private:
        Seen* _seen;
    };
    Seen seen;
    // Set on the template's component, to the template's own Body. The copy must already hold the
    // remapped handle when its Awake runs during Instantiate.
    prefab.AddComponent<Checker>(&seen).body = ObjectHandle(&body);
    engine.Instantiate(prefab, nullptr, {7, 8, 9}, Quat(1, 0, 0, 0));
    EXPECT_TRUE(seen.childThere);
    EXPECT_TRUE(seen.handleRemapped);
    ExpectNear(seen.position, {7, 8, 9});
}

TEST_F(InstantiateTest, CopyUnderAnInactiveParentDefersItsHooks) {
    GameObject& shelf = engine.CreateObject("Shelf");
    shelf.SetActive(false);
    // The source is an inner object of the template and is switched off itself, so the copy starts
    // with two reasons to sleep: its own flag and the shelf.
    GameObject& copy = engine.Instantiate(eye, &shelf.GetTransform(), {0, 0, 0}, Quat(1, 0, 0, 0));
    // Removes the first reason; Awake still has to wait for the parent.
    copy.SetActive(true);
    EXPECT_EQ(counters.awake, 0);
    // Now the whole chain is active and Awake runs inside this call. Start waits for the next
    // frame, where it runs along with the first Update.
    shelf.SetActive(true);
    EXPECT_EQ(counters.awake, 1);
    engine.Step(1.0f / 60);
    EXPECT_EQ(counters.start, 1);
    EXPECT_EQ(counters.update, 1);
}

}  // namespace
}  // namespace upshot
