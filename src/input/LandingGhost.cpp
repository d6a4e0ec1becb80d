/*
 * Previews a full drawing by simulating its turn when the drawing changes, and marks the cell a
 * lost game reports. Update checks the mark first, then either hides the ghost or passes the
 * landing cells to Show. Show and Hide share a pool of sprites that are switched on and off rather
 * than destroyed, and _drawing with _cells remembers what is on screen. The mark has its own
 * objects, created in OnGameLosing and destroyed once its cell is empty.
 */
#include "input/LandingGhost.h"

#include <algorithm>

#include "game/GameManager.h"
#include "game/Occupancy.h"
#include "game/TurnSimulation.h"
#include "platform/Engine.h"

namespace upshot {

void LandingGhost::Start() {
    if (GameManager* gm = GameManager::Instance()) {
        // OnDestroy passes the same owner and number to remove this handler, since the lambda
        // itself cannot be named again.
        gm->OnGameLosingEvent.Add(this, 1,
                                  [this](const std::string& reason, std::optional<Int2> cell) {
                                      OnGameLosing(reason, cell);
                                  });
        _subscribed = true;
    }
}

void LandingGhost::OnDestroy() {
    if (!_subscribed) return;
    if (GameManager* gm = GameManager::Instance()) gm->OnGameLosingEvent.Remove(this, 1);
    _subscribed = false;
}

SpriteRenderer& LandingGhost::MakeSprite(const char* name, const std::string& sprite, Vec2 size,
                                         Color color) {
    Engine& engine = GetGameObject().GetEngine();
    GameObject& go = engine.CreateObject(name, Plane ? &Plane->GetTransform() : nullptr);
    auto& renderer = go.AddComponent<SpriteRenderer>();
    renderer.Sprite = sprite;
    renderer.Size = size;
    renderer.SortingOrder = SortingOrder;
    renderer.Color = color;
    return renderer;
}

void LandingGhost::OnGameLosing(const std::string&, std::optional<Int2> cell) {
    // The ghost goes even when the loss names no cell, in which case nothing is marked.
    Hide();
    if (!cell) return;
    _markedCell = cell;
    SpriteRenderer& mark = MakeSprite("LossMark", MarkSprite, Vec2(1.0f, 1.0f), MarkColor);
    // In front of the cube it marks.
    mark.GetTransform().SetPosition(Vec3(float(cell->x), float(cell->y), -1.05f));
    // Counted from the ghost's own order: with the default -7 the mark gets 13 and the sign 14, so
    // the sign draws over the mark.
    mark.SortingOrder = SortingOrder + 20;
    _mark = ObjectHandle(&mark.GetGameObject());
    SpriteRenderer& sign = MakeSprite("LossSign", WarningSprite, WarningSize, MarkColor);
    sign.GetTransform().SetPosition(Vec3(float(cell->x), float(cell->y) + 0.9f, -1.05f));
    sign.SortingOrder = SortingOrder + 21;
    _markSign = ObjectHandle(&sign.GetGameObject());
}

void LandingGhost::Update() {
    GameManager* gm = GameManager::Instance();
    // The mark lasts while the losing block stands; the wipe takes both away.
    if (_markedCell && (!gm || !gm->GridObjects.IsOccupied(*_markedCell))) {
        Engine& engine = GetGameObject().GetEngine();
        if (GameObject* go = _mark.Get()) engine.Destroy(*go);
        if (GameObject* go = _markSign.Get()) engine.Destroy(*go);
        _mark = _markSign = ObjectHandle();
        _markedCell.reset();
    }
    const DrawingController* dc = Drawing.Get();
    if (!gm || !dc || !dc->CanDraw || !dc->IsDrawing() ||
        int(dc->DrawnPoints().size()) != DrawingController::MaxPoints) {
        Hide();
        return;
    }
    const std::vector<Int2>& drawing = dc->DrawnPoints();
    // An unchanged drawing keeps its ghost without a new simulation. Hide clears both fields, so
    // the same drawing made again after hiding is worked out anew.
    if (drawing == _drawing && !_cells.empty()) return;
    _drawing = drawing;
    // Only a drawing the game recognises lands; the others are refused at release.
    bool recognised = true;
    try {
        // Called only to see whether it throws; the figure it finds is not used.
        gm->DetectFigure(drawing);
    } catch (const std::exception&) {
        recognised = false;
    }
    if (!recognised) {
        Hide();
        return;
    }
    const TurnOutcome outcome =
        SimulateTurn(Occupancy::Of(gm->GridObjects), drawing, gm->Configuration->DrawingAreaHeight);
    if (outcome.steps < 0) {
        Hide();
        return;
    }
    std::vector<Int2> cells;
    // The figure moves as one piece along y: with 4 steps a drawn cell (3, 1) lands at (3, 5).
    for (Int2 p : drawing) cells.emplace_back(p.x, p.y + outcome.steps);
    Show(cells, outcome.lost);
}

void LandingGhost::Show(const std::vector<Int2>& cells, bool losing) {
    const Color color = losing ? LosingColor : GhostColor;
    // The pool grows to the largest ghost shown and is not shrunk; the loop below switches off any
    // sprite past the cell count.
    while (_sprites.size() < cells.size())
        _sprites.push_back(
            ObjectHandle(&MakeSprite("Ghost", GhostSprite, GhostSize, color).GetGameObject()));
    // Needs at least one cell; Update passes one for each point of a full drawing.
    float minX = float(cells.front().x), maxX = minX;
    float minY = float(cells.front().y), maxY = minY;
    for (size_t i = 0; i < _sprites.size(); ++i) {
        GameObject* go = _sprites[i].Get();
        if (!go) continue;
        go->SetActive(i < cells.size());
        if (i >= cells.size()) continue;
        go->GetTransform().SetLocalPosition(Vec3(float(cells[i].x), float(cells[i].y), 0));
        // A reused sprite may still hold the colour of the other outcome.
        go->GetComponent<SpriteRenderer>()->Color = color;
        minY = std::min(minY, float(cells[i].y));
        maxY = std::max(maxY, float(cells[i].y));
        minX = std::min(minX, float(cells[i].x));
        maxX = std::max(maxX, float(cells[i].x));
    }
    if (losing) {
        if (!_sign) {
            SpriteRenderer& sign =
                MakeSprite("GhostSign", WarningSprite, WarningSize, {1, 1, 1, 1});
            sign.SortingOrder = SortingOrder + 1;
            _sign = ObjectHandle(&sign.GetGameObject());
        }
        if (GameObject* go = _sign.Get()) {
            go->SetActive(true);
            // Across the middle of the ghost, in front of it: the sign sits on what it warns of.
            go->GetTransform().SetLocalPosition(
                Vec3((minX + maxX) * 0.5f, (minY + maxY) * 0.5f, -0.02f));
            // The sign spans the ghost with room to spare: columns 2 to 5 give 3 + 1.2 = 4.2,
            // while a one-column ghost gives 1.2 and keeps the default 1.6.
            go->GetComponent<SpriteRenderer>()->Size =
                Vec2(std::max(WarningSize.x, maxX - minX + 1.2f), WarningSize.y);
        }
    } else if (GameObject* go = _sign.Get()) {
        go->SetActive(false);
    }
    _cells = cells;
    _losing = losing;
}

void LandingGhost::Hide() {
    for (ObjectHandle& h : _sprites)
        if (GameObject* go = h.Get()) go->SetActive(false);
    if (GameObject* go = _sign.Get()) go->SetActive(false);
    _cells.clear();
    _drawing.clear();
    _losing = false;
}

}  // namespace upshot
