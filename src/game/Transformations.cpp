/*
 * Builds the rotation and mirror matrices, keeps one shared table of them and applies a matrix to
 * a grid cell. The table is made on first access, and rebuilding swaps in a new array, so a caller
 * still holding the old pointer keeps the old array.
 */
#include "game/Transformations.h"

namespace upshot {

std::shared_ptr<std::vector<Mat4>> Transformations::CreateTransformationMatrices() {
    auto list = std::make_shared<std::vector<Mat4>>();
    list->reserve(16);
    // Mirroring both axes equals a half turn, so r = 2 with m = 3 (index 11) gives the identity
    // again, like index 0.
    static const Vec3 kScales[4] = {{1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {-1, -1, 1}};
    for (int r = 0; r < 4; ++r) {
        const Quat q = QuatFromEulerDegrees(Vec3(0, 0, float(r) * 90.0f));
        const Mat4 rotation = glm::mat4_cast(q);
        for (int m = 0; m < 4; ++m) {
            // Scale on the left: a point is rotated first and mirrored second.
            list->push_back(glm::scale(Mat4(1.0f), kScales[m]) * rotation);
        }
    }
    return list;
}

std::shared_ptr<std::vector<Mat4>>& Transformations::Matrices() {
    static std::shared_ptr<std::vector<Mat4>> matrices = CreateTransformationMatrices();
    return matrices;
}

void Transformations::CreateMatrices() {
    Matrices() = CreateTransformationMatrices();
}

Int2 Transformations::TransformCell(const Mat4& m, Int2 p) {
    const Vec3 t = TransformPoint(m, Vec3(float(p.x), float(p.y), 0.0f));
    return {RoundHalfEven(t.x), RoundHalfEven(t.y)};
}

}  // namespace upshot
