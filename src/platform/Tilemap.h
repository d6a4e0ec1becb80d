#pragma once
/// A grid of tiles addressed by integer cell coordinates (x, y, layer z). Its bounds (an origin
/// cell and a size) grow to take in every tile set and shrink only on CompressBounds.

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/GameObject.h"
#include "platform/Math.h"

namespace upshot {

/// Anything that can stand in a tile map cell; games derive their own kinds.
class TileBase {
public:
    virtual ~TileBase() = default;
    std::string Name;
};

/// A plain tile drawn with a sprite.
class Tile : public TileBase {
public:
    std::string Sprite;
    upshot::Color Color{1, 1, 1, 1};
};

/// Cell bounds: `position` is the lowest cell, `size` the number of cells on each axis.
struct BoundsInt {
    Int3 Position{0, 0, 0};
    Int3 Size{0, 0, 0};
};

class Tilemap final : public Cloneable<Tilemap> {
public:
    using TileRef = std::shared_ptr<TileBase>;

    /// Puts `tile` at `cell` (nullptr clears it); the bounds grow to take in the cell.
    void SetTile(Int3 cell, TileRef tile) {
        if (!tile) {
            _tiles.erase(cell);
            return;
        }
        if (_tiles.empty() && _bounds.Size == Int3(0)) {
            _bounds = {cell, Int3(1)};
        } else {
            Int3 lo = glm::min(_bounds.Position, cell);
            Int3 hi = glm::max(_bounds.Position + _bounds.Size, cell + Int3(1));
            _bounds = {lo, hi - lo};
        }
        _tiles[cell] = std::move(tile);
    }
    /// The tile at `cell`, or nullptr.
    TileBase* GetTile(Int3 cell) const {
        auto it = _tiles.find(cell);
        return it == _tiles.end() ? nullptr : it->second.get();
    }
    /// The tile at `cell` when it is of kind T, else nullptr.
    template <class T>
    T* GetTile(Int3 cell) const {
        return dynamic_cast<T*>(GetTile(cell));
    }
    bool HasTile(Int3 cell) const { return _tiles.count(cell) != 0; }
    size_t TileCount() const { return _tiles.size(); }

    const BoundsInt& CellBounds() const { return _bounds; }
    /// Shrinks the bounds to the cells that hold tiles (empty bounds without tiles).
    void CompressBounds() {
        if (_tiles.empty()) {
            _bounds = {};
            return;
        }
        Int3 lo = _tiles.begin()->first, hi = lo;
        for (auto& [cell, tile] : _tiles) {
            lo = glm::min(lo, cell);
            hi = glm::max(hi, cell);
        }
        _bounds = {lo, hi - lo + Int3(1)};
    }

private:
    struct CellHash {
        size_t operator()(Int3 c) const noexcept {
            size_t h = std::hash<int>()(c.x);
            h = h * 31 + std::hash<int>()(c.y);
            return h * 31 + std::hash<int>()(c.z);
        }
    };
    std::unordered_map<Int3, TileRef, CellHash> _tiles;
    BoundsInt _bounds;
};

}  // namespace upshot
