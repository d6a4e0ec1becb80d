/*
 * Turns a test's options into a headless game session and steps and inspects it for the test. The
 * constructor builds the session and, unless the start is deferred, starts it; frames then go
 * through the session or straight to its engine, depending on their duration. The counts and
 * checks read the live grid and change nothing. The key-value store is a shared instance that
 * outlives the session, so teardown resets it for the next fixture.
 */
#include "support/GameFixture.h"

#include <map>
#include <set>

#include "effects/CubeController.h"
#include "platform/KeyValueStore.h"
#include "platform/Random.h"
#include "platform/Storage.h"
#include "ui/UiController.h"

namespace upshot::test {

GameFixture::GameFixture(GameOptions options) {
    GameSessionOptions o;
    o.data.settingsOverrides = options.settings;
    o.saveDir = options.saveDir.empty() ? _saveDir.Path() : options.saveDir;
    o.resume = options.resume;
    o.capabilities.RecordReplays = options.recordReplays;
    o.seed = options.seed;
    o.audio = options.audio;
    o.hz = options.hz;
    o.mode = options.mode;
    _screen = options.screen;
    if (_screen) o.screenSize = _screen->Size;
    // The sink writes through a reference to _analytics, which is declared before _session and so
    // outlives it.
    o.analytics = std::make_unique<RecordingAnalytics>(_analytics);
    o.editData = std::move(options.edit);
    _session = std::make_unique<GameSession>(std::move(o));
    if (options.start) Start();
}

void GameFixture::Start() {
    _session->Start();
    // After the start, which gives the engine the session's screen size: the first frame takes
    // the whole screen.
    if (_screen) engine().InputEvents().SetScreenMetrics(*_screen);
}

GameFixture::~GameFixture() {
    // The session goes first, while the store and the temporary folder still exist; the folder is
    // removed later, with the members.
    _session.reset();
    KeyValueStore::ResetInstance();
}

void GameFixture::Step(float dt) {
    // Exact comparison: the default dt means one session step even at another hz, while any other
    // duration advances the engine alone.
    if (dt == GameSession::kFrameTime || dt == _session->FrameTime())
        _session->Step();
    else
        engine().Step(dt);
}

void GameFixture::Steps(int n, float dt) {
    for (int i = 0; i < n; ++i) Step(dt);
}

int GameFixture::CubeCount() const {
    const Grid& g = gm().GridObjects;
    int n = 0;
    for (int x = 0; x < g.Width(); ++x)
        for (int y = 0; y < g.Height(); ++y) n += g.IsOccupied(x, y);
    return n;
}

std::string GameFixture::CheckBoardConsistency() const {
    const Grid& g = gm().GridObjects;
    std::map<uint32_t, Int2> seen;
    for (int x = 0; x < g.Width(); ++x)
        for (int y = 0; y < g.Height(); ++y) {
            GameObject* cube = g.CubeAt(x, y);
            if (!cube) continue;
            // Keyed by the object's index, so a failed insertion means the cube was already met;
            // the scan runs column by column, and the earlier cell is named first.
            auto [it, fresh] = seen.emplace(cube->Id().Index, Int2(x, y));
            if (!fresh)
                return "cube in two cells " + ToString(it->second) + " and " + ToString(Int2(x, y));
        }
    return "";
}

std::shared_ptr<GameConfiguration> MakeTestConfiguration(int width, int height,
                                                         int drawingAreaHeight) {
    auto c = std::make_shared<GameConfiguration>();
    c->GridSize = {width, height};
    c->DrawingAreaHeight = drawingAreaHeight;
    const char* names[] = {"Line", "Square", "T", "S", "L"};
    const std::vector<std::vector<Int2>> points = {{{0, 0}, {1, 0}, {2, 0}, {3, 0}},
                                                   {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
                                                   {{0, 0}, {1, 0}, {2, 0}, {1, 1}},
                                                   {{0, 0}, {1, 0}, {1, 1}, {2, 1}},
                                                   {{0, 0}, {0, 1}, {0, 2}, {1, 0}}};
    // Names and points are parallel lists, so their order fixes each figure's index: Figures[1] is
    // the square.
    for (int i = 0; i < 5; ++i) {
        auto m = std::make_shared<Material>();
        m->Name = names[i];
        c->Figures.push_back({names[i], m, points[size_t(i)]});
    }
    const Curve linear = Curve::Linear(0, 0, 1, 1);
    c->DesentOffsetCurve = c->AscentOffsetCurve = c->SpawnOffsetCurve = linear;
    c->CollisionCurve = c->CompressionCurve = Curve::Constant(0);
    c->DebrisMassRange = {1, 2};
    c->DebrisDragRange = {0, 1};
    return c;
}

}  // namespace upshot::test
