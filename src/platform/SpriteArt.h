#pragma once
/// The look of a named sprite as data: one of the quad shader's generic shapes (a rounded box, a
/// soft band, a radial glow) with its parameters, and an optional icon of distance-field parts
/// over it. A game fills a table of them from its designer data; the renderer knows the shapes,
/// never the names.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace upshot {

/// The quad shader's shape programs.
enum class ArtShape : int {
    None = 0,    ///< nothing but the icon
    Flat = 1,    ///< the colour over the whole quad
    Box = 2,     ///< a rounded rectangle with optional shading, cell lines, rim and stripes
    Band = 3,    ///< a soft line along the quad's x, fading across it (and at its ends)
    Radial = 4,  ///< the whole quad, brighter around a centre
    Text = 5,    ///< a glyph of the label font's distance-field atlas (labels only)
};

/// A colour change `rgb * Scale + Add`, blended in by a weight.
struct ArtTone {
    float Scale = 1;
    Vec3 Add{0, 0, 0};
    float Mix = 0;  ///< 0 leaves the colour as it is
};

/// One distance-field part of an icon, in the icon's space.
struct IconPart {
    enum class Kind : int { Segment = 0, Box = 1, Circle = 2, Triangle = 3 };
    Kind Type = Kind::Circle;
    /// Segment: the two ends; Box: the centre and the half size; Circle, Triangle: the centre.
    Vec2 A{0, 0}, B{0, 0};
    /// Segment: its half thickness; Box: the corner radius; Circle: the radius; Triangle (upright,
    /// equilateral): half its side.
    float Radius = 0;
    float Hollow = 0;  ///< above 0: only an outline of this half thickness
};

/// An icon drawn over the shape: the union of its parts, filled, outlined, with an optional drop
/// shadow and a halo under it.
struct SpriteIcon {
    /// Quad: icon space is the quad's own 0..1 square. Ends: one icon at each end of the quad,
    /// mirrored, centred `EndInset` heights from the end, icon space in heights.
    enum class Placement : int { None = 0, Quad = 1, Ends = 2 };
    Placement At = Placement::None;
    float EndInset = 0.5f;
    std::vector<IconPart> Parts;
    /// The outline band: from `Inner` inside the parts' edge to `Outer` outside it.
    float OutlineInner = 0, OutlineOuter = 0;
    Vec3 OutlineColor{0, 0, 0};
    Vec3 Fill{1, 1, 1};
    bool FillTinted = false;  ///< the fill takes the sprite's colour (times Fill)
    /// The parts again, moved by `-ShadowOffset`, as a black shadow fading from `ShadowFrom` to
    /// `ShadowTo` beyond their edge; none when `ShadowAlpha` is 0.
    Vec2 ShadowOffset{0, 0};
    float ShadowFrom = 0, ShadowTo = 0.05f, ShadowAlpha = 0;
    /// Parts drawn in the fill colour under the icon (a touch ring), at `HaloAlpha`.
    std::vector<IconPart> Halo;
    float HaloAlpha = 0.5f;
};

/// The look of one sprite. Sizes are in the sprite's own units: world units for a world sprite,
/// reference pixels for an interface image (the radius follows the canvas scale; the other
/// widths are in view pixels there).
struct SpriteArt {
    ArtShape Shape = ArtShape::Flat;
    Color Art{1, 1, 1, 1};  ///< the sprite's own colour, which its tint multiplies
    float Radius = 0;       ///< corner radius
    /// The quad around a world sprite's pivot, as fractions of its size (an icon whose point is
    /// not its centre).
    Vec2 QuadMin{-0.5f, -0.5f}, QuadMax{0.5f, 0.5f};

    // Box.
    /// 0: a crisp edge. 1: a shadow, its box inset by the radius and fading over twice it.
    float Blur = 0;
    Vec2 Shade{1, 1};  ///< brightness at the bottom and at the top
    /// Light added towards the top: `Amount` from `SheenFrom` to `SheenTo` of the height.
    float SheenAmount = 0, SheenFrom = 0.5f, SheenTo = 1;
    /// Lines between cells (cells centred on whole coordinates of the batch's space): `GridPerUnit`
    /// cells a unit, lines `GridWidth` wide on each side, in `Grid`'s colour. Off at 0.
    float GridPerUnit = 0, GridWidth = 0;
    ArtTone Grid;
    /// A darker band inside the edge, from `InnerFrom` to `InnerTo`, times `InnerFactor`.
    float InnerFrom = 0, InnerTo = 1, InnerFactor = 1;
    /// The rim: from the edge to `RimFrom` in `Rim`'s colour, fading out by `RimTo`.
    float RimFrom = 0, RimTo = 1;
    ArtTone Rim;
    /// Diagonal stripes, `StripesPerUnit` a unit along x + y (off at 0); lighter and darker
    /// stripes scale the colour by `StripeShade` and the opacity by `StripeAlpha`, and the
    /// opacity falls to `StripeGlow` at the long edges.
    float StripesPerUnit = 0;
    Vec2 StripeShade{1, 1}, StripeAlpha{1, 1};
    float StripeGlow = 1;

    // Band.
    float BandCore = 1, BandEdge = 0;  ///< weights of the soft core and of the brighter edges
    float BandEndFade = 0;             ///< fraction of the length over which the ends fade in
    /// Dashes along the world's x, `DashPerUnit` a unit (off at 0), gaps at `DashFloor` opacity.
    float DashPerUnit = 0, DashFloor = 1;

    // Radial.
    Vec2 RadialCentre{0.5f, 0.5f}, RadialStretch{1, 1};
    float RadialBase = 1, RadialSlope = 0;  ///< brightness `Base - Slope * distance`

    SpriteIcon Icon;
};

/// The arts a scene draws, by name, with the engine's own (the backdrop, the boxes' shadows, the
/// particles, label glyphs, and the flat quad of a sprite or image that names no sprite) at
/// fixed indices before them. Also the numbers the quad shader reads:
/// `Packed()` holds kStride vectors per art, then two per icon part.
class SpriteArtTable {
public:
    static constexpr int kBackdrop = 0, kShadow = 1, kParticle = 2, kText = 3, kFlat = 4;
    static constexpr int kBuiltIns = 5;
    static constexpr int kMaxArts = 32;   ///< the built-ins included
    static constexpr int kMaxParts = 64;  ///< icon and halo parts of all arts together
    static constexpr int kStride = 18;    ///< vectors of four floats per art
    static constexpr int kPartsAt = kMaxArts * kStride;
    static constexpr int kPackedSize = kPartsAt + 2 * kMaxParts;

    /// The table of the built-ins alone.
    SpriteArtTable();

    /// Adds `art` under `name`; returns its index, or -1 when the name is taken, the table is
    /// full or its parts do not fit (the data check keeps within these).
    int Add(const std::string& name, const SpriteArt& art);
    /// The index of the art named `name` (kFlat for ""), or -1.
    int Find(const std::string& name) const;
    const SpriteArt& At(int index) const { return _arts[size_t(index)]; }
    int Count() const { return int(_arts.size()); }
    int PartCount() const { return _parts; }
    /// The sprite names, in the order they were added.
    const std::vector<std::string>& Names() const { return _names; }

    /// kPackedSize vectors; unused ones are zero.
    const std::vector<Vec4>& Packed() const { return _packed; }

    /// A table of the built-ins alone, shared by whatever has no table of its own.
    static const std::shared_ptr<const SpriteArtTable>& BuiltIns();

private:
    void Pack(int index);

    std::vector<SpriteArt> _arts;
    std::vector<std::string> _names;
    std::map<std::string, int> _index;
    std::vector<Vec4> _packed;
    int _parts = 0;
};

}  // namespace upshot
