/*
 * Turns the parsed sprite data into SpriteArt values and adds them to a SpriteArtTable.
 * ReadSpriteArts walks the sprites and gives each object to ReadArt, which picks the allowed
 * fields by shape, then passes the same reader to the shape's own function and the icon's reader
 * to ReadIcon. Faults are recorded in an error list that the nested readers share, and reading
 * mostly carries on after one, so a single run can report many. A sprite with faults may therefore
 * still reach the table, and callers must look at the errors before using it.
 */
#include "app/SpriteArtData.h"

#include <cstdio>

namespace upshot {

namespace {

// Bounds within which every look draws as designed (docs/data-format.md lists them).
constexpr float kMaxRadius = 1000;  ///< corner radius; the inner and rim bands likewise
constexpr float kMaxExtent = 10;    ///< quad corners, icon coordinates and sizes
constexpr float kMaxFactor = 4;     ///< brightness factors
constexpr float kMaxPerUnit = 100;  ///< cells, stripes or dashes a unit

// Builds the shared tail of a range message: Between(-10, 10) gives "must be between -10 and 10",
// and ReadPair puts "both numbers " before it. %g keeps each number short enough for the buffer.
std::string Between(float lo, float hi) {
    char text[96];
    std::snprintf(text, sizeof text, "must be between %g and %g", double(lo), double(hi));
    return text;
}

/// A [x, y] whose both numbers lie in [lo, hi].
bool ReadPair(const DataReader& r, const std::string& key, Vec2& out, float lo, float hi) {
    // Works on a copy, so a pair with one bad number leaves `out` as it was instead of half
    // changed.
    Vec2 v = out;
    if (!r.Read(key, v, false)) return false;
    // Written as a negated "inside" test so that a NaN, which fails every comparison, is refused
    // as well.
    if (!(v.x >= lo && v.x <= hi && v.y >= lo && v.y <= hi)) {
        r.Fail(key, "both numbers " + Between(lo, hi));
        return false;
    }
    out = v;
    return true;
}

/// "From" and "To" of a fade: both in [lo, hi], From below To.
void ReadFade(const DataReader& r, float& from, float& to, float lo, float hi) {
    r.ReadBetween("From", from, lo, hi);
    r.ReadBetween("To", to, lo, hi);
    // Compares whatever the two hold after both reads, so a From given alone is still held against
    // the To already in the struct. Equal ends are refused too: From 0.5 with To 0.5 is a fault.
    if (!(from < to)) r.Fail("To", "must be greater than From");
}

/// "Scale", "Add" and "Mix" of a colour change.
void ReadTone(const DataReader& r, ArtTone& out) {
    r.ReadBetween("Scale", out.Scale, 0, kMaxFactor);
    // Add goes through the colour reader, starting from the present value. The alpha of 1 is there
    // just to complete the Color and is dropped on the way back.
    Color add{out.Add.x, out.Add.y, out.Add.z, 1};
    if (r.Read("Add", add, false)) out.Add = {add.r, add.g, add.b};
    r.ReadBetween("Mix", out.Mix, 0, 1, true);
}

/// Reads the optional section `key` with `read` when it is an object.
template <class ReadSection>
void Section(const DataReader& r, const std::string& key, ReadSection&& read) {
    // Starts out on the parent's node as something for Child to fill in; `read` runs on it only
    // after Child succeeds. Passing r.Errors() puts the section's faults in the parent's list.
    DataReader section(r.Node(), r.File(), "", r.Errors());
    if (r.Child(key, section, false)) read(section);
}

void ReadBox(const DataReader& r, SpriteArt& a) {
    r.ReadBetween("Blur", a.Blur, 0, 1);
    ReadPair(r, "Shade", a.Shade, 0, kMaxFactor);
    Section(r, "Sheen", [&](const DataReader& s) {
        s.RejectUnknown({"Amount", "From", "To"});
        s.ReadBetween("Amount", a.SheenAmount, -1, 1, true);
        ReadFade(s, a.SheenFrom, a.SheenTo, 0, 1);
    });
    Section(r, "Grid", [&](const DataReader& s) {
        s.RejectUnknown({"PerUnit", "Width", "Scale", "Add", "Mix"});
        // The range starts at 0, so zero needs a check of its own: 0.5 is accepted, 0 is not.
        // Testing the read's result first keeps a value that was not read from being blamed here.
        if (s.ReadBetween("PerUnit", a.GridPerUnit, 0, kMaxPerUnit, true) && a.GridPerUnit <= 0)
            s.Fail("PerUnit", "must be greater than 0");
        s.ReadBetween("Width", a.GridWidth, 0, 0.5f, true);
        ReadTone(s, a.Grid);
    });
    Section(r, "Inner", [&](const DataReader& s) {
        s.RejectUnknown({"From", "To", "Factor"});
        // Inner and Rim fades run up to the corner radius limit of 1000, unlike the Sheen fade,
        // which stays within 0 to 1.
        ReadFade(s, a.InnerFrom, a.InnerTo, 0, kMaxRadius);
        s.ReadBetween("Factor", a.InnerFactor, 0, kMaxFactor, true);
    });
    Section(r, "Rim", [&](const DataReader& s) {
        s.RejectUnknown({"From", "To", "Scale", "Add", "Mix"});
        ReadFade(s, a.RimFrom, a.RimTo, 0, kMaxRadius);
        ReadTone(s, a.Rim);
    });
    Section(r, "Stripes", [&](const DataReader& s) {
        s.RejectUnknown({"PerUnit", "Shade", "Alpha", "Glow"});
        if (s.ReadBetween("PerUnit", a.StripesPerUnit, 0, kMaxPerUnit, true) &&
            a.StripesPerUnit <= 0)
            s.Fail("PerUnit", "must be greater than 0");
        ReadPair(s, "Shade", a.StripeShade, 0, kMaxFactor);
        ReadPair(s, "Alpha", a.StripeAlpha, 0, 1);
        s.ReadBetween("Glow", a.StripeGlow, 0, 1);
    });
}

void ReadBand(const DataReader& r, SpriteArt& a) {
    r.ReadBetween("Core", a.BandCore, 0, kMaxFactor);
    r.ReadBetween("Edge", a.BandEdge, 0, kMaxFactor);
    r.ReadBetween("EndFade", a.BandEndFade, 0, 0.5f);
    Section(r, "Dash", [&](const DataReader& s) {
        s.RejectUnknown({"PerUnit", "Floor"});
        if (s.ReadBetween("PerUnit", a.DashPerUnit, 0, kMaxPerUnit, true) && a.DashPerUnit <= 0)
            s.Fail("PerUnit", "must be greater than 0");
        s.ReadBetween("Floor", a.DashFloor, 0, 1, true);
    });
}

void ReadRadial(const DataReader& r, SpriteArt& a) {
    ReadPair(r, "Centre", a.RadialCentre, -kMaxExtent, kMaxExtent);
    ReadPair(r, "Stretch", a.RadialStretch, -kMaxExtent, kMaxExtent);
    r.ReadBetween("Base", a.RadialBase, 0, kMaxFactor);
    // Slope may be negative, from -4 to 4, whereas Base starts at 0.
    r.ReadBetween("Slope", a.RadialSlope, -kMaxFactor, kMaxFactor);
}

// Appends to `out` the parts listed under `key`. A and B change meaning with the kind: a Segment
// keeps its two ends there, a Box its centre and half size, while a Circle or Triangle sets A
// alone.
void ReadParts(const DataReader& r, const std::string& key, std::vector<IconPart>& out,
               bool required) {
    std::vector<DataReader> parts;
    if (!r.Array(key, parts, required)) return;
    if (required && parts.empty()) r.Fail(key, "must list at least one part");
    // Caps this one list before any part is read; ReadSpriteArts caps the sum over all the
    // sprites.
    if (!r.CheckCount(key, parts.size(), size_t(SpriteArtTable::kMaxParts))) return;
    for (const DataReader& p : parts) {
        if (!p.IsObject()) {
            p.Fail("", "must be an object");
            // A bad entry is skipped and the rest are still read, so their faults show up in the
            // same run.
            continue;
        }
        IconPart part;
        std::string kind;
        p.Read("Kind", kind);
        if (kind == "Segment") {
            part.Type = IconPart::Kind::Segment;
            p.RejectUnknown({"Kind", "From", "To", "Radius", "Hollow"});
            // ReadPair treats its key as optional, so a missing end has to be reported here.
            if (!p.Has("From")) p.Fail("From", "missing");
            if (!p.Has("To")) p.Fail("To", "missing");
            ReadPair(p, "From", part.A, -kMaxExtent, kMaxExtent);
            ReadPair(p, "To", part.B, -kMaxExtent, kMaxExtent);
        } else if (kind == "Box" || kind == "Circle" || kind == "Triangle") {
            part.Type = kind == "Box"      ? IconPart::Kind::Box
                        : kind == "Circle" ? IconPart::Kind::Circle
                                           : IconPart::Kind::Triangle;
            if (kind == "Box") {
                p.RejectUnknown({"Kind", "Centre", "Half", "Radius", "Hollow"});
                if (!p.Has("Half")) p.Fail("Half", "missing");
                // Half is a size and starts at 0, unlike the coordinates, which may go down to
                // -10.
                ReadPair(p, "Half", part.B, 0, kMaxExtent);
            } else {
                p.RejectUnknown({"Kind", "Centre", "Radius", "Hollow"});
            }
            if (!p.Has("Centre")) p.Fail("Centre", "missing");
            ReadPair(p, "Centre", part.A, -kMaxExtent, kMaxExtent);
        } else if (!kind.empty()) {
            p.Fail("Kind",
                   "unknown part \"" + Shorten(kind) + "\" (Segment, Box, Circle or Triangle)");
        }
        // The last argument is false for a Box alone, the one kind that may leave its Radius out.
        p.ReadBetween("Radius", part.Radius, 0, kMaxExtent, kind != "Box");
        p.ReadBetween("Hollow", part.Hollow, 0, kMaxExtent);
        // A part of an unknown kind is added as well; its fault is already recorded, and it counts
        // towards the total.
        out.push_back(part);
    }
}

void ReadIcon(const DataReader& r, SpriteIcon& icon) {
    r.RejectUnknown({"At", "EndInset", "Parts", "Outline", "Fill", "FillTinted", "Shadow", "Halo",
                     "HaloAlpha"});
    std::string at;
    if (r.Read("At", at)) {
        if (at == "Quad")
            icon.At = SpriteIcon::Placement::Quad;
        else if (at == "Ends")
            icon.At = SpriteIcon::Placement::Ends;
        else
            r.Fail("At", "unknown placement \"" + Shorten(at) + "\" (Quad or Ends)");
    }
    // Must follow the reading of At, since it judges EndInset by the placement just read.
    if (r.ReadBetween("EndInset", icon.EndInset, 0, kMaxExtent) &&
        icon.At != SpriteIcon::Placement::Ends)
        r.Fail("EndInset", "only an icon At the Ends has it");
    ReadParts(r, "Parts", icon.Parts, true);
    Section(r, "Outline", [&](const DataReader& s) {
        s.RejectUnknown({"Inner", "Outer", "Color"});
        s.ReadBetween("Inner", icon.OutlineInner, 0, kMaxExtent);
        s.ReadBetween("Outer", icon.OutlineOuter, 0, kMaxExtent);
        Color c{0, 0, 0, 1};
        if (s.Read("Color", c, false)) icon.OutlineColor = {c.r, c.g, c.b};
    });
    Color fill{1, 1, 1, 1};
    if (r.Read("Fill", fill, false)) icon.Fill = {fill.r, fill.g, fill.b};
    r.Read("FillTinted", icon.FillTinted, false);
    Section(r, "Shadow", [&](const DataReader& s) {
        s.RejectUnknown({"Offset", "From", "To", "Alpha"});
        ReadPair(s, "Offset", icon.ShadowOffset, -kMaxExtent, kMaxExtent);
        ReadFade(s, icon.ShadowFrom, icon.ShadowTo, -kMaxExtent, kMaxExtent);
        s.ReadBetween("Alpha", icon.ShadowAlpha, 0, 1, true);
    });
    ReadParts(r, "Halo", icon.Halo, false);
    r.ReadBetween("HaloAlpha", icon.HaloAlpha, 0, 1);
}

// These lists must match the keys that the readers below and above ask for: a key that is read but
// not listed here would be rejected as unknown. ReadArt also tells the shape lists apart by
// address, so each must stay a separate object.
const std::vector<std::string> kCommonFields = {"Shape",   "Color",   "Radius",
                                                "QuadMin", "QuadMax", "Icon"};
const std::vector<std::string> kBoxFields = {"Blur",  "Shade", "Sheen",  "Grid",
                                             "Inner", "Rim",   "Stripes"};
const std::vector<std::string> kBandFields = {"Core", "Edge", "EndFade", "Dash"};
const std::vector<std::string> kRadialFields = {"Centre", "Stretch", "Base", "Slope"};

void ReadArt(const DataReader& r, SpriteArt& a) {
    std::string shape;
    // Stays null for None, Flat and an unrecognised shape, which leaves just the common fields
    // allowed.
    const std::vector<std::string>* fields = nullptr;
    if (r.Read("Shape", shape)) {
        if (shape == "None")
            a.Shape = ArtShape::None;
        else if (shape == "Flat")
            a.Shape = ArtShape::Flat;
        else if (shape == "Box")
            a.Shape = ArtShape::Box, fields = &kBoxFields;
        else if (shape == "Band")
            a.Shape = ArtShape::Band, fields = &kBandFields;
        else if (shape == "Radial")
            a.Shape = ArtShape::Radial, fields = &kRadialFields;
        else
            r.Fail("Shape",
                   "unknown shape \"" + Shorten(shape) + "\" (None, Flat, Box, Band or Radial)");
    }
    std::vector<std::string> known = kCommonFields;
    if (fields) known.insert(known.end(), fields->begin(), fields->end());
    // A field of another shape says which shape has it, rather than only "unknown".
    for (const auto* other : {&kBoxFields, &kBandFields, &kRadialFields})
        if (other != fields && !shape.empty())
            for (const std::string& f : *other)
                if (r.Has(f)) {
                    r.Fail(f, "only a " +
                                  std::string(other == &kBoxFields    ? "Box"
                                              : other == &kBandFields ? "Band"
                                                                      : "Radial") +
                                  " has it");
                    // Counts the field as known from here on, so RejectUnknown does not report it
                    // a second time. A Flat sprite with Blur gets the one message "only a Box has
                    // it".
                    known.push_back(f);
                }
    r.RejectUnknown(known);
    r.Read("Color", a.Art, false);
    r.ReadBetween("Radius", a.Radius, 0, kMaxRadius);
    ReadPair(r, "QuadMin", a.QuadMin, -kMaxExtent, kMaxExtent);
    ReadPair(r, "QuadMax", a.QuadMax, -kMaxExtent, kMaxExtent);
    // Checked even when neither corner is in the data, and equal edges fail: (-1, -1) to (1, -1)
    // has no height.
    if (!(a.QuadMin.x < a.QuadMax.x && a.QuadMin.y < a.QuadMax.y))
        r.Fail("QuadMax", "must be greater than QuadMin in both directions");
    if (a.Shape == ArtShape::Box) ReadBox(r, a);
    if (a.Shape == ArtShape::Band) ReadBand(r, a);
    if (a.Shape == ArtShape::Radial) ReadRadial(r, a);
    DataReader icon(r.Node(), r.File(), "", r.Errors());
    if (r.Child("Icon", icon, false)) ReadIcon(icon, a.Icon);
    if (a.Shape == ArtShape::None && !r.Has("Icon"))
        r.Fail("Shape", "None draws nothing without an Icon");
}

}  // namespace

// The list is built on the first call and shared by reference afterwards. Adding a name here makes
// ReadSpriteArts demand it from the data file.
const std::vector<CodeSprite>& CodeSprites() {
    static const std::vector<CodeSprite> sprites = {
        {kButtonSprite, "the panels' buttons and switches"},
        {kPanelSprite, "the panels and the popup"},
        {kTutorialCellSprite, "the tutorial's lit cells"},
        {"cell-flash", "the landing ghost"},
        {"warning", "the landing ghost's sign of a losing drawing"},
    };
    return sprites;
}

void ReadSpriteArts(const DataReader& r, SpriteArtTable& out) {
    r.RejectUnknown({"Sprites"});
    DataReader list(r.Node(), r.File(), "", r.Errors());
    if (!r.Child("Sprites", list)) return;
    // JSON has no comments, so a key that starts with "//" serves as one; it is neither counted
    // nor read as a sprite.
    auto comment = [](const std::string& key) { return key.rfind("//", 0) == 0; };
    size_t count = 0;
    for (auto it = list.Node().begin(); it != list.Node().end(); ++it) count += !comment(it.key());
    // The built-ins already take up places in `out`, so the file may fill just the remainder.
    const size_t most = size_t(SpriteArtTable::kMaxArts - SpriteArtTable::kBuiltIns);
    if (!r.CheckCount("Sprites", count, most)) return;
    int parts = 0;
    for (auto it = list.Node().begin(); it != list.Node().end(); ++it) {
        if (comment(it.key())) continue;
        DataReader s(*it, r.File(), "Sprites." + it.key(), r.Errors());
        if (!s.IsObject()) {
            s.Fail("", "must be an object");
            continue;
        }
        // A fresh value for each sprite, so nothing set by one carries over to the next.
        SpriteArt art;
        ReadArt(s, art);
        parts += int(art.Icon.Parts.size() + art.Icon.Halo.size());
        // Two lists can each be within their own cap and still exceed it together. Returning here
        // leaves this sprite and the later ones out of the table, and also skips the check for
        // missing names, which would otherwise blame sprites that were simply not reached.
        if (parts > SpriteArtTable::kMaxParts) {
            s.Fail("Icon", "more than " + std::to_string(SpriteArtTable::kMaxParts) +
                               " icon and halo parts in all the sprites");
            return;
        }
        out.Add(it.key(), art);
    }
    // Runs after the whole list is read, as the sprites may come in any order.
    for (const CodeSprite& c : CodeSprites())
        if (out.Find(c.name) < 0)
            list.Fail(c.name, std::string("missing: ") + c.drawnBy + " draw it");
}

void RequireSpriteArt(const DataReader& r, const std::string& key, const std::string& name,
                      const SpriteArtTable* arts) {
    // Find answers with an index, where 0 is a valid sprite, so absence is tested as below zero.
    if (arts && arts->Find(name) < 0)
        r.Fail(key, "no sprite named \"" + Shorten(name) + "\" in " + kSpritesFile);
}

}  // namespace upshot
