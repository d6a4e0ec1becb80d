#pragma once
/// A deformable mesh renderer: draws a mesh whose blend shapes (morph targets) are mixed by
/// per-renderer weights.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Rendering.h"

namespace upshot {

/// A deformable mesh as the renderer sees it: a name and its blend shapes by index.
struct SkinnedMesh {
    std::string Name;
    std::vector<std::string> BlendShapeNames;
    int BlendShapeCount() const { return int(BlendShapeNames.size()); }
};

using SkinnedMeshRef = std::shared_ptr<const SkinnedMesh>;

class SkinnedMeshRenderer final : public Cloneable<SkinnedMeshRenderer> {
public:
    /// The mesh drawn; empty means the renderer has no mesh.
    SkinnedMeshRef SharedMesh;
    MaterialRef SharedMaterial;

    /// The weight of blend shape `index` (0 until set). An index outside the mesh's blend
    /// shapes (or any index without a mesh) throws std::out_of_range.
    float GetBlendShapeWeight(int index) const {
        CheckIndex(index);
        return size_t(index) < _weights.size() ? _weights[size_t(index)] : 0.0f;
    }
    /// Sets the weight of blend shape `index`; the same indices as GetBlendShapeWeight.
    void SetBlendShapeWeight(int index, float weight) {
        CheckIndex(index);
        if (_weights.size() <= size_t(index)) _weights.resize(size_t(index) + 1, 0.0f);
        _weights[size_t(index)] = weight;
    }

private:
    void CheckIndex(int index) const {
        int count = SharedMesh ? SharedMesh->BlendShapeCount() : 0;
        if (index < 0 || index >= count)
            throw std::out_of_range("blend shape " + std::to_string(index) + " of a mesh with " +
                                    std::to_string(count));
    }
    std::vector<float> _weights;
};

}  // namespace upshot
