#include "platform/SpriteArt.h"

namespace upshot {

namespace {

/// The engine's own arts, in the order of their indices.
std::vector<SpriteArt> BuiltInArts() {
    SpriteArt backdrop;  // the view's background, lighter towards the top
    backdrop.Shape = ArtShape::Radial;
    backdrop.RadialCentre = {0.5f, 0.72f};
    backdrop.RadialStretch = {1, 0.75f};
    backdrop.RadialBase = 1.3f;
    backdrop.RadialSlope = 0.55f;
    SpriteArt shadow;  // the soft shadow a box casts on the board
    shadow.Shape = ArtShape::Box;
    shadow.Blur = 1;
    SpriteArt particle;  // a small rounded piece, lit from above
    particle.Shape = ArtShape::Box;
    particle.Shade = {0.8f, 1.2f};
    SpriteArt text;
    text.Shape = ArtShape::Text;
    SpriteArt flat;  // what names no sprite: a quad of its colour
    return {backdrop, shadow, particle, text, flat};
}

Vec4 Tone(const ArtTone& t) {
    return {t.Scale, t.Add.x, t.Add.y, t.Add.z};
}

}  // namespace

SpriteArtTable::SpriteArtTable() : _packed(size_t(kPackedSize), Vec4(0)) {
    for (const SpriteArt& art : BuiltInArts()) {
        _arts.push_back(art);
        Pack(int(_arts.size()) - 1);
    }
}

int SpriteArtTable::Add(const std::string& name, const SpriteArt& art) {
    const int parts = int(art.Icon.Parts.size() + art.Icon.Halo.size());
    if (_index.count(name) || Count() >= kMaxArts || _parts + parts > kMaxParts) return -1;
    const int index = Count();
    _arts.push_back(art);
    _names.push_back(name);
    _index[name] = index;
    Pack(index);
    return index;
}

int SpriteArtTable::Find(const std::string& name) const {
    if (name.empty()) return kFlat;
    const auto it = _index.find(name);
    return it == _index.end() ? -1 : it->second;
}

const std::shared_ptr<const SpriteArtTable>& SpriteArtTable::BuiltIns() {
    static const std::shared_ptr<const SpriteArtTable> table =
        std::make_shared<const SpriteArtTable>();
    return table;
}

// The layout the quad shader reads (GlRenderer's kQuadFragment), from o = index * kStride:
//   o+0  shape, blur, icon placement, end inset
//   o+1  shade bottom, shade rise to the top, sheen amount, sheen from
//   o+2  sheen to, grid cells a unit, grid line width, grid mix
//   o+3  grid scale, grid add (rgb)
//   o+4  inner from, inner to, inner factor, rim mix
//   o+5  rim from, rim to
//   o+6  rim scale, rim add (rgb)
//   o+7  stripes a unit, stripe glow, band core, band edge
//   o+8  stripe shade (dark, light), stripe alpha (dark, light)
//   o+9  band end fade, dashes a unit, dash floor
//   o+10 radial centre (xy), radial stretch (xy)
//   o+11 radial base, radial slope
//   o+12 first part, part count, first halo part, halo part count
//   o+13 outline inner, outline outer, halo alpha, fill tinted (0 or 1)
//   o+14 outline colour (rgb), shadow alpha
//   o+15 fill (rgb)
//   o+16 shadow offset (xy), shadow from, shadow to
// and from kPartsAt + 2 * part: (kind, radius, hollow, 0), (a.x, a.y, b.x, b.y).
void SpriteArtTable::Pack(int index) {
    const SpriteArt& a = _arts[size_t(index)];
    const SpriteIcon& icon = a.Icon;
    Vec4* o = &_packed[size_t(index * kStride)];
    o[0] = {float(int(a.Shape)), a.Blur, float(int(icon.At)), icon.EndInset};
    o[1] = {a.Shade.x, a.Shade.y - a.Shade.x, a.SheenAmount, a.SheenFrom};
    o[2] = {a.SheenTo, a.GridPerUnit, a.GridWidth, a.Grid.Mix};
    o[3] = Tone(a.Grid);
    o[4] = {a.InnerFrom, a.InnerTo, a.InnerFactor, a.Rim.Mix};
    o[5] = {a.RimFrom, a.RimTo, 0, 0};
    o[6] = Tone(a.Rim);
    o[7] = {a.StripesPerUnit, a.StripeGlow, a.BandCore, a.BandEdge};
    o[8] = {a.StripeShade.x, a.StripeShade.y, a.StripeAlpha.x, a.StripeAlpha.y};
    o[9] = {a.BandEndFade, a.DashPerUnit, a.DashFloor, 0};
    o[10] = {a.RadialCentre.x, a.RadialCentre.y, a.RadialStretch.x, a.RadialStretch.y};
    o[11] = {a.RadialBase, a.RadialSlope, 0, 0};
    const int first = _parts, halo = _parts + int(icon.Parts.size());
    o[12] = {float(first), float(icon.Parts.size()), float(halo), float(icon.Halo.size())};
    o[13] = {icon.OutlineInner, icon.OutlineOuter, icon.HaloAlpha, icon.FillTinted ? 1.0f : 0.0f};
    o[14] = {icon.OutlineColor.x, icon.OutlineColor.y, icon.OutlineColor.z, icon.ShadowAlpha};
    o[15] = {icon.Fill.x, icon.Fill.y, icon.Fill.z, 0};
    o[16] = {icon.ShadowOffset.x, icon.ShadowOffset.y, icon.ShadowFrom, icon.ShadowTo};
    for (const auto* list : {&icon.Parts, &icon.Halo})
        for (const IconPart& p : *list) {
            Vec4* q = &_packed[size_t(kPartsAt + 2 * _parts++)];
            q[0] = {float(int(p.Type)), p.Radius, p.Hollow, 0};
            q[1] = {p.A.x, p.A.y, p.B.x, p.B.y};
        }
}

}  // namespace upshot
