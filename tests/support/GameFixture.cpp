#include "support/GameFixture.h"

#include <map>
#include <set>

#include "effects/CubeController.h"
#include "platform/KeyValueStore.h"
#include "platform/Random.h"
#include "platform/Storage.h"
#include "ui/UiController.h"

namespace upshot::test {

GameFixture::GameFixture(GameOptions options) : _options(std::move(options)) {
    Storage::SetPersistentDataPath(_saveDir.Path());
    KeyValueStore::ResetInstance();
    Analytics::SetSink(std::make_unique<RecordingAnalytics>(_analytics));
    Random::InitState(_options.seed);
    _engine = std::make_unique<Engine>();
    _physics = std::make_unique<PhysicsWorld>(*_engine);
    DataSource source = DataSource::Shipped();
    source.settingsOverrides = _options.settings;
    _data = std::make_shared<SceneData>(LoadSceneData(source));
    if (_options.edit) _options.edit(*_data);
    RegisterGameScene(*_engine, _data);
    if (_options.start) Start();
}

GameFixture::~GameFixture() {
    _engine->UnloadActiveScene();
    _physics.reset();
    _engine.reset();
    Analytics::SetSink(nullptr);
    KeyValueStore::ResetInstance();
}

void GameFixture::Start() {
    _engine->InputEvents().SetScreenSize(_screen);
    _engine->LoadSceneNow(kGameSceneName);
}

GameManager& GameFixture::gm() const {
    GameManager* gm = GameManager::Instance();
    if (!gm) throw std::logic_error("no game manager");
    return *gm;
}

void GameFixture::Step(float dt) { _engine->Step(dt); }

void GameFixture::Steps(int n, float dt) {
    for (int i = 0; i < n; ++i) Step(dt);
}

void GameFixture::Wait(float seconds) {
    const double end = _engine->Time().gameTime + double(seconds) - 1e-6;
    while (_engine->Time().gameTime < end) Step();
}

bool GameFixture::Settle(float limit) {
    const double end = _engine->Time().gameTime + double(limit);
    int quiet = 0;
    while (_engine->Time().gameTime < end) {
        const bool busy = !drawing().CanDraw || gm().RunningTurns() > 0 || _engine->Routines().RunningRoutines() > 0;
        quiet = busy ? 0 : quiet + 1;
        if (quiet >= 2) return true;
        Step();
    }
    return false;
}

void GameFixture::SetBoard(const std::vector<std::string>& rows) {
    GameManager& m = gm();
    Grid& g = m.GridObjects;
    if (int(rows.size()) != g.Height()) throw std::invalid_argument("SetBoard: wrong number of rows");
    for (int x = 0; x < g.Width(); ++x)
        for (int y = 0; y < g.Height(); ++y)
            if (GameObject* cube = g.CubeAt(x, y)) {
                _engine->DestroyImmediate(*cube);
                g(x, y) = ObjectHandle();
            }
    for (int r = 0; r < g.Height(); ++r) {
        const std::string& row = rows[size_t(r)];
        if (int(row.size()) != g.Width()) throw std::invalid_argument("SetBoard: wrong row width");
        const int y = g.Height() - 1 - r;
        for (int x = 0; x < g.Width(); ++x) {
            const char c = row[size_t(x)];
            if (c == '.') continue;
            MaterialRef material;
            if (c == '#')
                material = drawing().CubeDrawingMaterial;
            else if (c >= '0' && c <= '9' && size_t(c - '0') < config().Figures.size())
                material = config().Figures[size_t(c - '0')].Material;
            else
                throw std::invalid_argument(std::string("SetBoard: bad character ") + c);
            g(x, y) = m.SpawnTemporaryBlock(Int2(x, y), material);
        }
    }
}

std::vector<std::string> GameFixture::Board() const {
    const Grid& g = gm().GridObjects;
    std::vector<std::string> rows;
    for (int y = g.Height() - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < g.Width(); ++x) {
            GameObject* cube = g.CubeAt(x, y);
            if (!cube) {
                row += '.';
                continue;
            }
            MaterialRef m = cube->GetComponent<CubeController>()->Material();
            char c = '?';
            if (m == drawing().CubeDrawingMaterial) c = '#';
            for (size_t i = 0; i < config().Figures.size(); ++i)
                if (config().Figures[i].Material == m) c = char('0' + i);
            row += c;
        }
        rows.push_back(row);
    }
    return rows;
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
            auto [it, fresh] = seen.emplace(cube->Id().index, Int2(x, y));
            if (!fresh)
                return "cube in two cells " + ToString(it->second) + " and " + ToString(Int2(x, y));
        }
    return "";
}

Vec2 GameFixture::CellToScreen(Int2 cell) const {
    Camera* camera = Camera::Main();
    return camera->WorldToScreenPoint(Vec3(float(cell.x), float(cell.y), 0.0f), _screen);
}

void GameFixture::Press(Int2 cell) {
    _engine->InputEvents().PointerDown(CellToScreen(cell));
    Step();
}

void GameFixture::Move(Int2 cell) {
    _engine->InputEvents().PointerMove(CellToScreen(cell));
    Step();
}

void GameFixture::Release() {
    _engine->InputEvents().PointerUp(_engine->Input().pointerPosition);
    Step();
}

void GameFixture::Draw(const std::vector<Int2>& cells) {
    if (cells.empty()) return;
    Press(cells[0]);
    for (size_t i = 1; i < cells.size(); ++i) Move(cells[i]);
    Release();
}

std::shared_ptr<GameConfiguration> MakeTestConfiguration(int width, int height, int drawingAreaHeight) {
    auto c = std::make_shared<GameConfiguration>();
    c->GridSize = {width, height};
    c->DrawingAreaHeight = drawingAreaHeight;
    const char* names[] = {"Line", "Square", "T", "S", "L"};
    const std::vector<std::vector<Int2>> points = {{{0, 0}, {1, 0}, {2, 0}, {3, 0}},
                                                   {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
                                                   {{0, 0}, {1, 0}, {2, 0}, {1, 1}},
                                                   {{0, 0}, {1, 0}, {1, 1}, {2, 1}},
                                                   {{0, 0}, {0, 1}, {0, 2}, {1, 0}}};
    for (int i = 0; i < 5; ++i) {
        auto m = std::make_shared<Material>();
        m->name = names[i];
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
