// Every screen shape: the board keeps its proportions and grows until the width or the height
// binds, the HUD takes the strips the screen has (or a column beside the board), everything
// stays inside the safe area, a phone held sideways with too small a board asks to be turned;
// the camera shows the board's frame exactly where the layout puts it, and presses reach small
// buttons over a finger's width.

#include <gtest/gtest.h>

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/ScreenLayout.h"
#include "platform/Ui.h"
#include "platform/UiCanvas.h"

namespace upshot {
namespace {

/// The shipped game's needs: its board's frame and the HUD's strips, in reference pixels.
ScreenLayoutNeeds GameNeeds() {
    ScreenLayoutNeeds n;
    n.BoardMin = {-0.7f, -0.6f};
    n.BoardMax = {7.7f, 15.6f};
    n.BoardZ = -0.97f;
    n.TopStrip = 134;
    n.BottomStrip = 104;
    n.SideColumn = 1000;
    return n;
}

ScreenMetrics Screen(float cssWidth, float cssHeight, float ratio, bool handheld,
                     float insetTop = 0, float insetBottom = 0) {
    ScreenMetrics m;
    m.Size = {cssWidth * ratio, cssHeight * ratio};
    m.PixelsPerPoint = ratio;
    m.InsetTop = insetTop * ratio;
    m.InsetBottom = insetBottom * ratio;
    m.Handheld = handheld;
    return m;
}

bool Inside(const ScreenRect& inner, const ScreenRect& outer) {
    const float e = 0.01f;
    return inner.Min.x >= outer.Min.x - e && inner.Min.y >= outer.Min.y - e &&
           inner.Max.x <= outer.Max.x + e && inner.Max.y <= outer.Max.y + e;
}

struct ShapeCase {
    const char* name;
    ScreenMetrics screen;
    ScreenLayout::Arrangement kind;
    bool askToTurn;
    bool widthBinds;  ///< else the height binds
};

class ScreenShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ScreenShapes, TheBoardFillsWhatBindsInsideTheSafeAreaWithTheHudInItsStrips) {
    const ShapeCase& c = GetParam();
    const ScreenLayoutNeeds needs = GameNeeds();
    const ScreenLayout l = ScreenLayout::Compute(c.screen, needs);
    EXPECT_EQ(l.Kind, c.kind);
    EXPECT_EQ(l.AskToTurn, c.askToTurn);
    EXPECT_TRUE(Inside(l.Board, l.Safe)) << "the board leaves the safe area";
    EXPECT_TRUE(Inside(l.Top, l.Safe) && Inside(l.Bottom, l.Safe)) << "a HUD strip leaves it";
    // The board keeps its proportions.
    const Vec2 world = needs.BoardMax - needs.BoardMin;
    EXPECT_NEAR(l.Board.Size().x / l.Board.Size().y, world.x / world.y, 1e-3f);
    // It grows until one side binds: there only the margins are left.
    const float margin = needs.Margin * l.UiScale;
    if (c.widthBinds)
        EXPECT_NEAR(l.Board.Size().x, l.Safe.Size().x - 2 * margin, 1.0f);
    else if (c.kind == ScreenLayout::Arrangement::Stacked)
        EXPECT_NEAR(l.Board.Size().y,
                    l.Safe.Size().y - 2 * margin - (needs.TopStrip + needs.BottomStrip) * l.UiScale,
                    1.0f);
    else
        EXPECT_NEAR(l.Board.Size().y, l.Safe.Size().y - 2 * margin, 1.0f);
    if (c.kind == ScreenLayout::Arrangement::Stacked) {
        // The strips hold what the HUD needs and do not overlap the board.
        EXPECT_GE(l.Top.Size().y + 0.5f, needs.TopStrip * l.UiScale);
        EXPECT_GE(l.Bottom.Size().y + 0.5f, needs.BottomStrip * l.UiScale);
        EXPECT_GE(l.Top.Min.y, l.Board.Max.y);
        EXPECT_LE(l.Bottom.Max.y, l.Board.Min.y);
        EXPECT_EQ(l.Panels, l.Safe) << "a panel stands in the middle of the screen";
    } else {
        EXPECT_LE(l.Top.Max.x, l.Board.Min.x) << "the column stands beside the board";
        EXPECT_GE(l.Top.Size().x + 0.5f, needs.SideColumn * l.UiScale);
        // A panel stands in the safe area clear of the column, over the board.
        const float half = needs.PanelWidth * l.UiScale * 0.5f;
        EXPECT_TRUE(Inside(l.Panels, l.Safe));
        EXPECT_GE(l.Panels.Center().x - half, l.Top.Max.x) << "a panel covers the column";
        EXPECT_LE(l.Panels.Center().x - half, l.Board.Max.x);
    }
    if (c.screen.Handheld && !c.askToTurn) {
        EXPECT_GE(l.CellPoints, needs.MinCellPoints) << "a phone would have asked to be turned";
    }
    // The smallest text the HUD uses (36 reference pixels) reads at 13 points on a phone.
    if (c.screen.Handheld && !c.askToTurn && c.screen.Size.x / c.screen.PixelsPerPoint >= 390) {
        EXPECT_GE(36 * l.UiScale / c.screen.PixelsPerPoint, 13.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenShapes,
    ::testing::Values(ShapeCase{"TallPhone", Screen(390, 844, 3, true),
                                ScreenLayout::Arrangement::Stacked, false, true},
                      ShapeCase{"TallPhoneWithNotchAndHomeBar", Screen(390, 844, 3, true, 47, 34),
                                ScreenLayout::Arrangement::Stacked, false, false},
                      ShapeCase{"ShortPhone", Screen(375, 667, 2, true),
                                ScreenLayout::Arrangement::Stacked, false, false},
                      ShapeCase{"Tablet", Screen(768, 1024, 2, true),
                                ScreenLayout::Arrangement::Stacked, false, false},
                      ShapeCase{"TabletSideways", Screen(1024, 768, 2, true),
                                ScreenLayout::Arrangement::Beside, false, false},
                      ShapeCase{"PhoneSideways", Screen(844, 390, 3, true),
                                ScreenLayout::Arrangement::Beside, true, false},
                      ShapeCase{"DesktopWideWindow", Screen(1280, 720, 1, false),
                                ScreenLayout::Arrangement::Beside, false, false},
                      ShapeCase{"DesktopSmallWideWindowNeverAsks", Screen(844, 390, 1, false),
                                ScreenLayout::Arrangement::Beside, false, false},
                      ShapeCase{"DesktopPortraitWindow", Screen(540, 960, 1, false),
                                ScreenLayout::Arrangement::Stacked, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Panels laid out across a landscape screen are wider than their own shape: they are taken
// where they fit beside the HUD's column (a short landscape window keeps its words readable so),
// and never where they would reach over the column (a tablet held sideways, whose column is
// wide, keeps the panels' own shape clear of it); a screen of strips never takes them.
TEST(ScreenLayoutTest, PanelsAreLaidOutAcrossOnlyWhereTheyFitBesideTheColumn) {
    ScreenLayoutNeeds needs = GameNeeds();
    needs.PanelWidth = 900;
    needs.AcrossPanelWidth = 1440;
    struct Case {
        const char* name;
        ScreenMetrics screen;
        bool across;
    };
    const Case cases[] = {
        {"a small landscape window", Screen(568, 320, 1, false), true},
        {"a landscape window", Screen(844, 390, 1, false), true},
        {"a wide desktop window", Screen(1280, 720, 1, false), true},
        {"a tablet held sideways", Screen(1024, 768, 2, true), false},
        {"a phone held upright", Screen(390, 844, 3, true), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenLayout l = ScreenLayout::Compute(c.screen, needs);
        EXPECT_EQ(l.PanelsAcross, c.across);
        if (l.Kind != ScreenLayout::Arrangement::Beside) continue;
        const float width = (c.across ? needs.AcrossPanelWidth : needs.PanelWidth) * l.UiScale;
        EXPECT_TRUE(Inside(l.Panels, l.Safe));
        EXPECT_GE(l.Panels.Center().x - width * 0.5f, l.Top.Max.x) << "a panel covers the column";
        EXPECT_LE(l.Panels.Center().x + width * 0.5f, l.Safe.Max.x + 0.01f);
    }
    needs.AcrossPanelWidth = 0;
    EXPECT_FALSE(ScreenLayout::Compute(Screen(568, 320, 1, false), needs).PanelsAcross)
        << "no panel has a shape across the screen";
}

TEST(ScreenLayoutTest, WithoutMetricsOrABoardEveryRegionIsTheWholeFixedView) {
    ScreenMetrics unknown;
    unknown.Size = {0, 0};
    ScreenMetrics known = Screen(390, 844, 3, true);
    ScreenLayoutNeeds noBoard = GameNeeds();
    noBoard.BoardMax = noBoard.BoardMin;
    for (const auto& [screen, needs] :
         {std::pair{unknown, GameNeeds()}, std::pair{known, noBoard}}) {
        const ScreenLayout l = ScreenLayout::Compute(screen, needs);
        EXPECT_FALSE(l.Adaptive());
        const ScreenRect whole{{0, 0}, l.Size};
        EXPECT_EQ(l.Board, whole);
        EXPECT_EQ(l.Top, whole);
        EXPECT_FALSE(l.AskToTurn);
    }
}

TEST(ScreenLayoutTest, InsetsLargerThanTheScreenLeaveAnEmptySafeAreaNotANegativeOne) {
    ScreenMetrics m = Screen(390, 844, 1, true);
    m.InsetTop = m.InsetBottom = 600;
    m.InsetLeft = m.InsetRight = 300;
    const ScreenLayout l = ScreenLayout::Compute(m, GameNeeds());
    EXPECT_GE(l.Safe.Size().x, 0);
    EXPECT_GE(l.Safe.Size().y, 0);
    EXPECT_GE(l.Board.Size().x, 0);
    EXPECT_GE(l.Board.Size().y, 0);
}

class FramedCameraTest : public ::testing::Test {
protected:
    FramedCameraTest() {
        GameObject& eye = engine.CreateObject("Main Camera");
        eye.GetTransform().SetPosition({3.5f, 7.6f, -100});
        camera = &eye.AddComponent<Camera>();
        camera->FieldOfView = 10.91f;
        camera->NearClip = 1;
        camera->FarClip = 200;
        engine.SetLayoutNeeds(GameNeeds());
    }
    void SetScreen(const ScreenMetrics& m) {
        InputState s = engine.Input();
        s.Screen = m;
        s.ScreenSize = m.Size;
        engine.SetInput(s);
    }
    Engine engine;
    Camera* camera = nullptr;
};

TEST_F(FramedCameraTest, TheBoardsFrameLandsOnTheLayoutsBoardAndPressesFindTheirCells) {
    const ScreenLayoutNeeds needs = GameNeeds();
    for (const ScreenMetrics& m :
         {Screen(390, 844, 3, true), Screen(768, 1024, 2, true), Screen(1280, 720, 1, false)}) {
        SetScreen(m);
        const ScreenLayout& l = engine.Layout();
        ASSERT_TRUE(l.Adaptive());
        const Vec2 lo = camera->WorldToScreenPoint(Vec3(needs.BoardMin, needs.BoardZ), m.Size);
        const Vec2 hi = camera->WorldToScreenPoint(Vec3(needs.BoardMax, needs.BoardZ), m.Size);
        EXPECT_NEAR(glm::distance(lo, l.Board.Min), 0, 0.5f) << m.Size.x << " x " << m.Size.y;
        EXPECT_NEAR(glm::distance(hi, l.Board.Max), 0, 0.5f) << m.Size.x << " x " << m.Size.y;
        // A press where a cell is shown finds that cell.
        const Vec2 seen = camera->WorldToScreenPoint(Vec3(2, 3, 0), m.Size);
        const Ray ray = camera->ScreenPointToRay(seen, m.Size);
        float enter = 0;
        ASSERT_TRUE(Plane(Vec3(0, 0, -1), 0).Raycast(ray, enter));
        EXPECT_NEAR(glm::distance(Vec2(ray.GetPoint(enter)), Vec2(2, 3)), 0, 1e-3f);
    }
}

TEST_F(FramedCameraTest, WithoutMetricsTheCameraKeepsItsOwnView) {
    const Vec2 reference(1080, 1920);
    const Mat4 own = camera->ProjectionMatrix(reference.x / reference.y);
    const Mat4 used = camera->ProjectionFor(reference);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(own[i][j], used[i][j]);
}

TEST_F(FramedCameraTest, RegionsPlaceTheirChildrenAndSmallButtonsTakePressesAFingerWideAround) {
    const ScreenMetrics phone = Screen(390, 844, 3, true);
    SetScreen(phone);
    const ScreenLayout& l = engine.Layout();
    GameObject& top = engine.CreateObject("Top");
    top.AddComponent<UiRegion>().Region = UiRegion::Area::Top;
    GameObject& pause = engine.CreateObject("Pause", &top.GetTransform());
    auto& rect = pause.AddComponent<RectTransform>();
    rect.Anchor = {1, 1};
    rect.AnchoredPosition = {-40, -40};
    rect.SizeDelta = {60, 60};  // smaller than a finger at this scale
    pause.AddComponent<UiButton>();
    const UiCanvas::Rect seen = UiCanvas::RectOf(pause, phone.Size);
    // In the upper strip's top right corner, offset in reference pixels times the layout's scale.
    EXPECT_NEAR(seen.center.x, l.Top.Max.x - 40 * l.UiScale, 0.01f);
    EXPECT_NEAR(seen.center.y, l.Top.Max.y - 40 * l.UiScale, 0.01f);
    const UiCanvas::Rect touch = UiCanvas::TouchRectOf(pause, phone.Size);
    EXPECT_NEAR(touch.size.x, 44 * phone.PixelsPerPoint, 0.01f);
    EXPECT_EQ(touch.center, seen.center);
    // A press just outside the drawn button but within a finger's reach takes it.
    const Vec2 nearby = seen.center + Vec2(seen.size.x * 0.5f + 10, 0);
    EXPECT_FALSE(seen.Contains(nearby));
    EXPECT_EQ(UiEventDispatcher::ButtonAt(engine, nearby, phone.Size),
              pause.GetComponent<UiButton>());
    // Two such buttons closer together than a finger (a short screen's panel): a press on
    // either's face takes that one, though the other's area reaches over it; between them
    // the nearer face takes it.
    GameObject& below = engine.CreateObject("Below", &top.GetTransform());
    auto& belowRect = below.AddComponent<RectTransform>();
    belowRect.Anchor = rect.Anchor;
    belowRect.AnchoredPosition = rect.AnchoredPosition - Vec2(0, 70);
    belowRect.SizeDelta = rect.SizeDelta;
    below.AddComponent<UiButton>();
    const UiCanvas::Rect under = UiCanvas::RectOf(below, phone.Size);
    ASSERT_LT(seen.center.y - under.center.y, touch.size.y) << "the areas do not overlap";
    const float edge = seen.size.y * 0.5f - 1;
    struct Press {
        const char* where;
        Vec2 at;
        const GameObject* takes;
    };
    const Press presses[] = {
        {"on the upper face's lower edge", seen.center - Vec2(0, edge), &pause},
        {"on the lower face's upper edge", under.center + Vec2(0, edge), &below},
        {"just under the upper face", seen.center - Vec2(0, edge + 2), &pause},
        {"just over the lower face", under.center + Vec2(0, edge + 2), &below},
    };
    for (const Press& p : presses)
        EXPECT_EQ(UiEventDispatcher::ButtonAt(engine, p.at, phone.Size),
                  p.takes->GetComponent<UiButton>())
            << p.where;
    // Without metrics the region is the whole canvas and the button only its own rectangle.
    SetScreen(ScreenMetrics{});
    const Vec2 reference(1080, 1920);
    const UiCanvas::Rect fixed = UiCanvas::RectOf(pause, reference);
    EXPECT_NEAR(fixed.center.x, 1080 - 40, 0.01f);
    EXPECT_EQ(UiCanvas::TouchRectOf(pause, reference).size, fixed.size);
}

}  // namespace
}  // namespace upshot
