#pragma once
/// Shows where a recognised drawing will land before it is released: a ghost cube at each cell
/// the figure will stop in, worked out with the turn's own rules on a copy of the board. A
/// drawing whose turn would lose the game at the descent shows its ghost in the warning colour
/// with the warning sign over it. When a game is lost, the block that lost it is marked until
/// the board is wiped.

#include <optional>
#include <string>
#include <vector>

#include "input/DrawingController.h"
#include "platform/GameObject.h"
#include "platform/Rendering.h"

namespace upshot {

class LandingGhost final : public Cloneable<LandingGhost, Behaviour> {
public:
    /// The drawing controller whose drawing is previewed; designer value.
    Handle<DrawingController> Drawing;
    /// Parent of the ghost sprites (in front of the bands, behind the cubes); designer value.
    ObjectHandle Plane;
    /// Sprite, size (world units) and sorting order of a ghost cube; designer values.
    std::string GhostSprite = "cell-flash";
    Vec2 GhostSize{0.8f, 0.8f};
    int SortingOrder = -7;
    /// A safe landing, and one that loses the game; designer values.
    Color GhostColor{1, 1, 1, 0.35f};
    Color LosingColor{1, 0.3f, 0.35f, 0.7f};
    /// The warning sign over a losing ghost and over the block that lost a game; designer
    /// values.
    std::string WarningSprite = "warning";
    Vec2 WarningSize{1.6f, 0.6f};
    /// The mark over the block that lost the game; designer values.
    std::string MarkSprite = "cell-flash";
    Color MarkColor{1, 0.25f, 0.3f, 0.9f};

    /// The cells the ghost shows now (empty while hidden).
    const std::vector<Int2>& Cells() const { return _cells; }
    /// Whether the ghost shows a drawing that would lose the game.
    bool Losing() const { return _losing; }
    /// The cell of the block marked as having lost the game, while marked.
    std::optional<Int2> MarkedCell() const { return _markedCell; }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Show(const std::vector<Int2>& cells, bool losing);
    void Hide();
    void OnGameLosing(const std::string& reason, std::optional<Int2> cell);
    SpriteRenderer& MakeSprite(const char* name, const std::string& sprite, Vec2 size, Color color);

    std::vector<Int2> _drawing;  // the drawing the ghost was worked out for
    std::vector<Int2> _cells;
    bool _losing = false;
    std::vector<ObjectHandle> _sprites;  // one per ghost cell
    ObjectHandle _sign;
    ObjectHandle _mark, _markSign;
    std::optional<Int2> _markedCell;
    bool _subscribed = false;
};

}  // namespace upshot
