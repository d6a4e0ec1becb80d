#pragma once
/// The board: a 2D array of cube handles indexed [x, y], y = 0 the bottom row. A cell is occupied
/// when its handle resolves to a cube that still exists.

#include <cassert>
#include <vector>

#include "platform/GameObject.h"

namespace upshot {

class Grid {
public:
    Grid() = default;
    Grid(int width, int height) : _width(width), _height(height), _cells(size_t(width * height)) {}

    int Width() const { return _width; }
    int Height() const { return _height; }
    Int2 Size() const { return {_width, _height}; }
    bool Contains(Int2 c) const { return c.x >= 0 && c.y >= 0 && c.x < _width && c.y < _height; }

    ObjectHandle& operator()(int x, int y) {
        assert(Contains({x, y}) && "cell outside the grid");
        return _cells[size_t(y * _width + x)];
    }
    const ObjectHandle& operator()(int x, int y) const {
        assert(Contains({x, y}) && "cell outside the grid");
        return _cells[size_t(y * _width + x)];
    }
    ObjectHandle& operator[](Int2 c) { return (*this)(c.x, c.y); }
    const ObjectHandle& operator[](Int2 c) const { return (*this)(c.x, c.y); }

    /// The cube in the cell, or nullptr when the cell is empty (or its cube was destroyed).
    GameObject* CubeAt(int x, int y) const { return (*this)(x, y).Get(); }
    bool IsOccupied(int x, int y) const { return CubeAt(x, y) != nullptr; }
    bool IsOccupied(Int2 c) const { return IsOccupied(c.x, c.y); }

private:
    int _width = 0;
    int _height = 0;
    std::vector<ObjectHandle> _cells;
};

}  // namespace upshot
