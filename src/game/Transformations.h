#pragma once
/// The shared table of the sixteen matrices with which figures are rotated and mirrored: each
/// of the eight symmetries of the square twice, at index 4r + m for the quarter turn r and the
/// mirror m. Enemy placement reorders the array in place; recognition tries it in any order.

#include <memory>
#include <vector>

#include "platform/Math.h"

namespace upshot {

class Transformations {
public:
    Transformations() = delete;

    /// The current table. Built at first use, rebuilt as a new array by CreateMatrices.
    static std::shared_ptr<std::vector<Mat4>>& Matrices();
    /// Replaces Matrices() with a freshly built array in build order.
    static void CreateMatrices();
    /// A new array in build order, not shared (checks of designer data use it).
    static std::vector<Mat4> BuildOrder() { return *CreateTransformationMatrices(); }
    /// The cell transform: applies `m` to (p.x, p.y, 0) and rounds x and y half to even.
    static Int2 TransformCell(const Mat4& m, Int2 p);

private:
    static std::shared_ptr<std::vector<Mat4>> CreateTransformationMatrices();
};

}  // namespace upshot
