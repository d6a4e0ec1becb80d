#pragma once
/// What the renderer draws, as scene data: materials, mesh renderers and sprite renderers. The
/// headless build keeps only the data; the window backend draws it.

#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "platform/GameObject.h"

namespace upshot {

/// A shape drawn on a cube's face beside its colour, so that materials can be told apart
/// without colour (the colour-blind aid). The numbers are what the box shader draws.
enum class CubeSymbol : int { None = 0, Circle, Triangle, Square, Cross, Diamond, Plus };

/// The names designer data gives the symbols, indexed by the enum's value.
inline constexpr const char* kCubeSymbolNames[] = {"none",  "circle",  "triangle", "square",
                                                   "cross", "diamond", "plus"};

/// The symbol of a designer name ("circle"); false when no symbol has that name.
inline bool CubeSymbolFromName(const std::string& name, CubeSymbol& out) {
    for (int i = 0; i < int(std::size(kCubeSymbolNames)); ++i)
        if (name == kCubeSymbolNames[i]) {
            out = CubeSymbol(i);
            return true;
        }
    return false;
}

/// A render material, shared by every renderer that uses it.
struct Material {
    std::string Name;
    upshot::Color Color{1, 1, 1, 1};
    std::map<std::string, float> Floats;  ///< named float properties ("_Blend")
    /// Drawn on the faces of boxes that show symbols, while the camera shows them.
    CubeSymbol Symbol = CubeSymbol::None;

    float GetFloat(const std::string& key) const {
        auto it = Floats.find(key);
        return it == Floats.end() ? 0.0f : it->second;
    }
    void SetFloat(const std::string& key, float v) { Floats[key] = v; }
};

using MaterialRef = std::shared_ptr<Material>;
/// Materials of the designer data by name.
using MaterialLibrary = std::map<std::string, MaterialRef>;

/// Something whose opacity an animation track can drive.
class AlphaTarget {
public:
    virtual ~AlphaTarget() = default;
    virtual void SetAlpha(float alpha) = 0;
    virtual float Alpha() const = 0;
};

/// Draws a mesh (by name: "Cube" is the unit cube) with a shared material.
class MeshRenderer final : public Cloneable<MeshRenderer> {
public:
    std::string Mesh = "Cube";
    Vec3 MeshScale{1, 1, 1};  ///< size of the mesh in the object's local units
    MaterialRef SharedMaterial;
    /// Whether the material's symbol is drawn on the face towards the camera (cubes, not their
    /// debris), while the camera shows symbols.
    bool ShowsSymbol = false;
};

/// Draws a flat sprite (by name) tinted with a colour, facing the camera's plane.
class SpriteRenderer final : public Cloneable<SpriteRenderer, Component>, public AlphaTarget {
public:
    std::string Sprite;
    upshot::Color Color{1, 1, 1, 1};
    Vec2 Size{1, 1};  ///< world units before the object's scale
    int SortingOrder = 0;

    void SetAlpha(float alpha) override { Color.a = alpha; }
    float Alpha() const override { return Color.a; }
};

}  // namespace upshot
