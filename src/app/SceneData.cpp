/*
 * Turns the designer's JSON files into one SceneData, or into a list of faults. Load reads what
 * others refer to first (materials, animations), then the settings record, sprites, scene, panels,
 * rules and audio; the section readers fill SceneData and add to one shared DataErrors instead of
 * stopping at the first fault. LoadSceneData throws when that list is not empty, so half-read data
 * never leaves it, while CheckSceneData returns just the lines. DataSource decides for each file
 * whether the overlay or the shipped folder supplies it. Load also computes the hash that ties
 * replays to the rules they were played by.
 */
#include "app/SceneData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

#include "app/AssetsLocation.h"
#include "app/AudioData.h"
#include "app/PlayabilityCheck.h"
#include "app/SpriteArtData.h"
#include "framework/config/Configuration.h"
#include "framework/config/ResourceStore.h"
#include "game/GameConfigurationLoader.h"
#include "platform/Input.h"
#include "ui/GameMenuController.h"

namespace upshot {

using nlohmann::json;

namespace {

/// Whether the overlay speaks for `relative`: when anything stands at its path (a link to
/// nothing, a FIFO or a folder included, so the reader refuses it rather than falling back to
/// the shipped file), or when a folder on its path is something else than a folder.
bool OverlayHas(const std::string& overlayDir, const std::string& relative) {
    // No overlay folder: the shipped file answers for every name.
    if (overlayDir.empty()) return false;
    // Walks down one path part at a time. For `scenes/rules.json` it tests the overlay folder,
    // then `scenes`, and after the loop the file itself. A missing step ends the walk with false,
    // a `scenes` that is no folder with true.
    std::filesystem::path p(overlayDir);
    for (const auto& part : std::filesystem::path(relative)) {
        std::error_code ec;
        // symlink_status looks at the link and not at its target, so a link to nothing counts as
        // present. The error_code form reports trouble without throwing.
        const auto status = std::filesystem::symlink_status(p, ec);
        if (!std::filesystem::exists(status)) return false;
        // The overlay folder itself is exempt, so only folders named in `relative` can give this
        // answer.
        if (p != std::filesystem::path(overlayDir) && !std::filesystem::is_directory(p, ec))
            return true;  // "scenes" is a file: the reader says so
        p /= part;
    }
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

}  // namespace

std::string DataSource::Resolve(const std::string& relative) const {
    // A file comes whole from one folder. An overlay file replaces the shipped one and is not
    // merged with it, so it must hold every required field.
    if (OverlayHas(overlayDir, relative))
        return (std::filesystem::path(overlayDir) / relative).string();
    return (std::filesystem::path(shippedDir) / relative).string();
}

std::string DataSource::DisplayName(const std::string& relative) const {
    // The same test as in Resolve, so a fault line names the file that was read. A shipped file is
    // shown under `assets/`, whatever folder it was found in.
    if (OverlayHas(overlayDir, relative))
        return (std::filesystem::path(overlayDir) / relative).string();
    return "assets/" + relative;
}

DataSource DataSource::Shipped() {
    DataSource s;
    s.shippedDir = AssetsLocation::Find("").folder;
    return s;
}

namespace {

const char* kMaterialsFile = "scenes/materials.json";
const char* kGameFile = "scenes/game.json";
const char* kSceneFile = "scenes/scene.json";
const char* kAnimationsFile = "scenes/animations.json";
const char* kPanelsFile = "scenes/panels.json";
const char* kRulesFile = "scenes/rules.json";
// These three bounds are inclusive: 1000000 points pass, 1000001 are a fault.
constexpr int kMaxPoints = 1000000;
constexpr int kMaxDailyTurns = 1000;
constexpr int kMaxMissionTurns = 1000;

/// Points, the daily board and the missions' length. Every value is a whole number in a range
/// that keeps a long game's score far from overflowing.
void ReadRules(const DataReader& r, GameRules& out) {
    // The fields below are optional, so a misspelt one would go unnoticed if unknown names were
    // not refused.
    r.RejectUnknown({"Score", "Daily", "Missions"});
    // Built on the parent node only to have a reader to hand over; Child points it at the section.
    // With `false` a missing section is no fault and its block is skipped.
    DataReader score(r.Node(), r.File(), r.Path(), r.Errors());
    if (r.Child("Score", score, false)) {
        score.RejectUnknown({"Row", "ComboOfTwo", "ComboOfThree", "Mission", "TurnSurvived"});
        // Each key is paired with the address of its field, so one loop holds the five values to
        // the same range. The range is tested only when Read returns true: 0 passes, -1 is
        // refused, and an absent key is not tested.
        const std::pair<const char*, int*> points[] = {{"Row", &out.Score.Row},
                                                       {"ComboOfTwo", &out.Score.ComboOfTwo},
                                                       {"ComboOfThree", &out.Score.ComboOfThree},
                                                       {"Mission", &out.Score.Mission},
                                                       {"TurnSurvived", &out.Score.TurnSurvived}};
        for (auto [key, value] : points)
            if (score.Read(key, *value, false) && (*value < 0 || *value > kMaxPoints))
                score.Fail(key, "must be from 0 to " + std::to_string(kMaxPoints) + " points");
    }
    DataReader daily(r.Node(), r.File(), r.Path(), r.Errors());
    if (r.Child("Daily", daily, false)) {
        daily.RejectUnknown({"Turns", "LossEndsGame"});
        // A daily game needs at least one turn: 0 is refused, 1 and 1000 pass.
        if (daily.Read("Turns", out.Daily.Turns, false) &&
            (out.Daily.Turns < 1 || out.Daily.Turns > kMaxDailyTurns))
            daily.Fail("Turns", "must be from 1 to " + std::to_string(kMaxDailyTurns));
        daily.Read("LossEndsGame", out.Daily.LossEndsGame, false);
    }
    DataReader missions(r.Node(), r.File(), r.Path(), r.Errors());
    if (r.Child("Missions", missions, false)) {
        missions.RejectUnknown({"TurnLimit"});
        // Without the field a mission lasts until it is done.
        if (missions.Read("TurnLimit", out.Missions.TurnLimit, false) &&
            (out.Missions.TurnLimit < 1 || out.Missions.TurnLimit > kMaxMissionTurns))
            missions.Fail("TurnLimit",
                          "must be from 1 to " + std::to_string(kMaxMissionTurns) + " turns");
    }
}

/// FNV-1a, 64 bits, over the texts, each ended by a zero byte.
std::string HashTexts(const std::vector<std::string>& texts) {
    // This start value and the multiplier below are the constants of FNV-1a. Another value for
    // either would change every RulesHash, and recorded replays would no longer match unchanged
    // data.
    uint64_t h = 14695981039346656037ull;
    for (const std::string& text : texts) {
        // Unsigned matters: where char is signed, a byte above 127 would be sign-extended and flip
        // the upper bits of h, so the hash of the same text would depend on the platform.
        for (unsigned char c : text) {
            h ^= c;
            h *= 1099511628211ull;
        }
        // The zero byte that ends a text. XOR with 0 leaves h as it is, so only the multiplication
        // remains. It keeps the borders between texts in the hash: "ab", "c" and "a", "bc" give
        // different results.
        h *= 1099511628211ull;
    }
    // Sixteen digits and the ending zero. The format pads on the left with zeros, so every hash
    // has the same length.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

/// A --set value: JSON when it parses, "6,12" as a list of numbers, otherwise a string.
/// Throws json::out_of_range for a number too large for a double.
json ParseOverride(const std::string& value) {
    // `12`, `true` and `[6,12]` parse as they stand. `6,12` fails at its comma and goes on to the
    // list below, and a bare word goes on to the plain string at the end. Only parse_error is
    // caught here, so out_of_range reaches Load, which reports it.
    try {
        return json::parse(value);
    } catch (const json::parse_error&) {
    }
    // "6,12": every comma-separated item a JSON number.
    if (value.find(',') != std::string::npos) {
        json list = json::array();
        size_t start = 0;
        for (;;) {
            const size_t comma = value.find(',', start);
            const std::string item =
                value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            // Parsed without exceptions: a bad item comes back discarded. One such item makes the
            // whole value a string, so `6,x` and `6,` stay text while `6,12` becomes a list of two
            // numbers.
            json number = json::parse(item, nullptr, false);
            if (number.is_discarded() || !number.is_number()) return value;
            list.push_back(number);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        return list;
    }
    return value;
}

// Fills the map, keyed by name, in which the settings record and the Drawing section look up their
// materials, so it has to run before both.
void ReadMaterials(const DataReader& r, SceneData& out) {
    r.RejectUnknown({"Materials"});
    DataReader list(r.Node(), r.File(), "", r.Errors());
    if (!r.Child("Materials", list)) return;
    for (auto it = list.Node().begin(); it != list.Node().end(); ++it) {
        DataReader m(*it, r.File(), "Materials." + it.key(), r.Errors());
        if (!m.IsObject()) {
            m.Fail("", "must be an object");
            continue;
        }
        m.RejectUnknown({"Color", "Symbol"});
        auto material = std::make_shared<Material>();
        material->Name = it.key();
        m.Read("Color", material->Color);
        std::string symbol;
        // CubeSymbolFromName writes the symbol into the material and returns whether it knew the
        // name. The field is optional, so a material without it is no fault.
        if (m.Read("Symbol", symbol, false) && !CubeSymbolFromName(symbol, material->Symbol))
            m.Fail("Symbol", "unknown symbol \"" + Shorten(symbol) +
                                 "\" (circle, triangle, square, cross, diamond, plus or none)");
        // Stored even when a field was faulty, so that the names referring to it still resolve and
        // the fault is told once. An entry that is not an object was skipped above and is not in
        // the map.
        out.Materials[it.key()] = material;
    }
}

// The match is exact, upper and lower case included. On a miss the LocalScale returned is only a
// filler; since it is also a real answer, a caller has to test `ok` and not the value.
TrackProperty ParseProperty(const std::string& s, bool& ok) {
    static const std::pair<const char*, TrackProperty> kNames[] = {
        {"LocalPositionX", TrackProperty::LocalPositionX},
        {"LocalPositionY", TrackProperty::LocalPositionY},
        {"LocalPositionZ", TrackProperty::LocalPositionZ},
        {"LocalScaleX", TrackProperty::LocalScaleX},
        {"LocalScaleY", TrackProperty::LocalScaleY},
        {"LocalScaleZ", TrackProperty::LocalScaleZ},
        {"LocalScale", TrackProperty::LocalScale},
        {"Alpha", TrackProperty::Alpha},
        {"Active", TrackProperty::Active}};
    for (auto& [name, p] : kNames)
        if (s == name) {
            ok = true;
            return p;
        }
    ok = false;
    return TrackProperty::LocalScale;
}

// Names of clips and states must be unique within their controller, not between controllers,
// because each lookup goes through the controller being built.
void ReadAnimators(const DataReader& r, SceneData& out) {
    r.RejectUnknown({"Controllers"});
    DataReader controllers(r.Node(), r.File(), "", r.Errors());
    if (!r.Child("Controllers", controllers)) return;
    for (auto it = controllers.Node().begin(); it != controllers.Node().end(); ++it) {
        DataReader c(*it, r.File(), "Controllers." + it.key(), r.Errors());
        if (!c.IsObject()) {
            c.Fail("", "must be an object");
            continue;
        }
        c.RejectUnknown({"States", "Clips"});
        auto controller = std::make_shared<AnimatorController>();
        controller->Name = it.key();
        std::vector<DataReader> clips;
        // Clips are read before States, whatever their order in the file, because each state's
        // Clip is looked up among the clips of this controller.
        if (c.Array("Clips", clips)) {
            for (auto& clipReader : clips) {
                clipReader.RejectUnknown({"Name", "Length", "Loop", "Tracks"});
                AnimationClip clip;
                clipReader.Read("Name", clip.Name);
                // Written as `!(x > 0)` rather than `x <= 0`, which also refuses a NaN, since
                // every ordering comparison with one is false. Many range tests on fractions below
                // have the same form.
                if (clipReader.Read("Length", clip.Length) && !(clip.Length > 0))
                    clipReader.Fail("Length", "must be greater than 0");
                clipReader.Read("Loop", clip.Loop, false);
                // Asked before the clip is added; afterwards the clip would find itself and each
                // one would count as a duplicate. The states below keep the same order.
                if (controller->FindClip(clip.Name))
                    clipReader.Fail("Name", "clip \"" + Shorten(clip.Name) + "\" is defined twice");
                std::vector<DataReader> tracks;
                if (clipReader.Array("Tracks", tracks, false)) {
                    for (auto& t : tracks) {
                        t.RejectUnknown({"Path", "Property", "Curve"});
                        AnimationTrack track;
                        t.Read("Path", track.Path, false);
                        std::string property;
                        if (t.Read("Property", property)) {
                            bool ok = false;
                            // A track with an unknown property is still added, with the filler
                            // value. That does no harm, because the fault recorded next makes
                            // LoadSceneData throw.
                            track.Property = ParseProperty(property, ok);
                            if (!ok)
                                t.Fail("Property",
                                       "unknown property \"" + Shorten(property) + "\"");
                        }
                        t.Read("Curve", track.Curve);
                        clip.Tracks.push_back(std::move(track));
                    }
                }
                controller->Clips.push_back(std::move(clip));
            }
        }
        std::vector<DataReader> states;
        if (c.Array("States", states)) {
            for (auto& s : states) {
                s.RejectUnknown({"Name", "Clip"});
                AnimatorState state;
                s.Read("Name", state.Name);
                if (s.Read("Clip", state.Clip) && !controller->FindClip(state.Clip))
                    s.Fail("Clip", "no clip named \"" + Shorten(state.Clip) + "\"");
                if (controller->FindState(state.Name))
                    s.Fail("Name", "state \"" + Shorten(state.Name) + "\" is defined twice");
                controller->States.push_back(std::move(state));
            }
        }
        out.Animators[it.key()] = controller;
    }
}

/// Reads the section `key` of the scene file with `read` when it is there; a required section
/// that is missing, or a section that is not an object, is a fault.
template <class ReadSection>
void Section(const DataReader& r, const std::string& key, ReadSection&& read,
             bool required = true) {
    // `read` is called only when Child returns true, so a section's reader need not handle a
    // missing section itself.
    DataReader section(r.Node(), r.File(), "", r.Errors());
    if (r.Child(key, section, required)) read(section);
}

// Reads the fields that sprites share. As RejectUnknown refuses whatever is not listed, a section
// with more fields passes their names in `extraFields` and reads them itself afterwards, as
// ReadWarning does with Controller and Pulse.
void ReadSpriteFields(const DataReader& s, const SpriteArtTable* arts, SpriteData& out,
                      const std::vector<std::string>& extraFields = {}) {
    std::vector<std::string> known = {"Sprite",      "Color", "Position",
                                      "EulerAngles", "Size",  "SortingOrder"};
    known.insert(known.end(), extraFields.begin(), extraFields.end());
    s.RejectUnknown(known);
    // Sprite is the one required field here. `arts` comes from SceneData::Sprites, which Load
    // leaves unset when the sprites file has faults.
    if (s.Read("Sprite", out.Sprite)) RequireSpriteArt(s, "Sprite", out.Sprite, arts);
    s.Read("Color", out.Tint, false);
    s.Read("Position", out.Position, false);
    s.Read("EulerAngles", out.EulerAngles, false);
    s.Read("Size", out.Size, false);
    s.Read("SortingOrder", out.SortingOrder, false);
}

void ReadSprite(const DataReader& r, const std::string& key, const SpriteArtTable* arts,
                SpriteData& out) {
    Section(r, key, [&](const DataReader& s) { ReadSpriteFields(s, arts, out); });
}

void RequireController(const DataReader& r, const std::string& field, const std::string& name,
                       const SceneData& data, const std::vector<std::string>& states,
                       const std::vector<std::string>& clips) {
    // An unknown controller gives one fault and ends the check, as its states would each fail for
    // the same reason. For a known one, every absent state or clip gets its own line.
    auto it = data.Animators.find(name);
    if (it == data.Animators.end()) {
        r.Fail(field,
               "no animation controller named \"" + Shorten(name) + "\" in " + kAnimationsFile);
        return;
    }
    for (auto& s : states)
        if (!it->second->FindState(s))
            r.Fail(field,
                   "controller \"" + Shorten(name) + "\" lacks the state \"" + Shorten(s) + "\"");
    for (auto& c : clips)
        if (!it->second->FindClip(c))
            r.Fail(field,
                   "controller \"" + Shorten(name) + "\" lacks the clip \"" + Shorten(c) + "\"");
}

void ReadRecordingHand(const DataReader& recording, const SpriteArtTable* arts,
                       SceneData::RecordingHandData& h) {
    recording.RejectUnknown({"Enabled", "Key", "Sprite", "Color", "Size", "Offset"});
    recording.Read("Enabled", h.Enabled, false);
    // KeyFromName answers Key::None for a name it does not know, so a name that means no key is
    // refused as well. To do without the field, it is left out.
    if (recording.Read("Key", h.Key, false) && KeyFromName(h.Key) == Key::None)
        recording.Fail("Key", "unknown key \"" + Shorten(h.Key) + "\"");
    if (recording.Read("Sprite", h.Sprite, false))
        RequireSpriteArt(recording, "Sprite", h.Sprite, arts);
    recording.Read("Color", h.Tint, false);
    recording.Read("Size", h.Size, false);
    recording.Read("Offset", h.Offset, false);
}

void ReadBackgrounds(const DataReader& r, const SpriteArtTable* arts,
                     std::vector<SpriteData>& out) {
    std::vector<DataReader> backgrounds;
    if (!r.Array("Backgrounds", backgrounds, false)) return;
    for (const DataReader& b : backgrounds) {
        // An entry that is not an object still adds a default sprite, so positions in `out` keep
        // matching those in the file.
        SpriteData sprite;
        if (b.IsObject())
            ReadSpriteFields(b, arts, sprite);
        else
            b.Fail("", b.Node().is_null() ? "missing" : "must be an object");
        out.push_back(sprite);
    }
}

void ReadCamera(const DataReader& cam, CameraData& out) {
    cam.RejectUnknown({"Position", "EulerAngles", "FieldOfView", "NearClip", "FarClip",
                       "Background", "FrameMin", "FrameMax", "FrameZ", "MinCellPoints"});
    cam.Read("Position", out.Position);
    cam.Read("EulerAngles", out.EulerAngles, false);
    // Both ends are excluded: 1 and 179 are refused, 1.5 passes.
    if (cam.Read("FieldOfView", out.FieldOfView) && !(out.FieldOfView > 1 && out.FieldOfView < 179))
        cam.Fail("FieldOfView", "must be between 1 and 179 degrees");
    if (cam.Read("NearClip", out.NearClip, false) && !(out.NearClip > 0))
        cam.Fail("NearClip", "must be greater than 0");
    // Compared with NearClip as it stands by now, so that field has to be read first. With a
    // NearClip of 0.5, a FarClip of 0.5 is refused and 0.6 passes.
    if (cam.Read("FarClip", out.FarClip, false) && !(out.FarClip > out.NearClip))
        cam.Fail("FarClip", "must be greater than NearClip");
    cam.Read("Background", out.Background, false);
    const bool min = cam.Read("FrameMin", out.FrameMin, false);
    const bool max = cam.Read("FrameMax", out.FrameMax, false);
    // The corners are given as a pair or not at all. The fault goes to the one that was not read:
    // with only FrameMin given, `min` is true and FrameMax is named.
    if (min != max)
        cam.Fail(min ? "FrameMax" : "FrameMin", "missing (the frame needs both corners)");
    // Both directions need a positive extent. FrameMin (-2, 0) with FrameMax (2, 0) is refused,
    // because the frame would have no height.
    if (min && max && !(out.FrameMax.x > out.FrameMin.x && out.FrameMax.y > out.FrameMin.y))
        cam.Fail("FrameMax", "must lie above and to the right of FrameMin");
    cam.Read("FrameZ", out.FrameZ, false);
    if (cam.Read("MinCellPoints", out.MinCellPoints, false) && !(out.MinCellPoints > 0))
        cam.Fail("MinCellPoints", "must be greater than 0");
}

void ReadCube(const DataReader& cube, CubeData& c) {
    cube.RejectUnknown({"MeshScale", "FadeInCurve", "FadeOutCurve", "Duration", "RandomVariation",
                        "DestroyAfterFadeOut", "SpringDamping", "SpringMass", "SpringStiffness",
                        "ExplosionForce", "ExplosionRadius", "ExplosionUpwardsModifier",
                        "ReducedMotion"});
    cube.Read("MeshScale", c.MeshScale, false);
    cube.Read("FadeInCurve", c.FadeInCurve);
    cube.Read("FadeOutCurve", c.FadeOutCurve);
    cube.Read("Duration", c.Duration, false);
    cube.Read("RandomVariation", c.RandomVariation, false);
    cube.Read("DestroyAfterFadeOut", c.DestroyAfterFadeOut, false);
    cube.Read("SpringDamping", c.SpringDamping, false);
    if (cube.Read("SpringMass", c.SpringMass, false) && !(c.SpringMass > 0))
        cube.Fail("SpringMass", "must be greater than 0");
    cube.Read("SpringStiffness", c.SpringStiffness, false);
    cube.Read("ExplosionForce", c.ExplosionForce, false);
    cube.Read("ExplosionRadius", c.ExplosionRadius, false);
    cube.Read("ExplosionUpwardsModifier", c.ExplosionUpwardsModifier, false);
    // The section may be left out, but once it is there its three fields are required, since their
    // Read calls do not pass `false`.
    Section(
        cube, "ReducedMotion",
        [&](const DataReader& r) {
            r.RejectUnknown({"DebrisPieces", "DebrisLifetime", "WobbleScale"});
            ReducedMotion& m = c.ReducedMotion;
            if (r.Read("DebrisPieces", m.DebrisPieces) && m.DebrisPieces < 0)
                r.Fail("DebrisPieces", "must not be negative");
            // The lower end is excluded and the upper included: 0 is refused, 4 passes.
            if (r.Read("DebrisLifetime", m.DebrisLifetime) &&
                !(m.DebrisLifetime > 0 && m.DebrisLifetime <= 4))
                r.Fail("DebrisLifetime", "must be above 0 and at most 4 seconds (the full life)");
            if (r.Read("WobbleScale", m.WobbleScale) && !(m.WobbleScale >= 0 && m.WobbleScale <= 1))
                r.Fail("WobbleScale", "must be between 0 and 1");
        },
        false);
}

void ReadFracturedCube(const DataReader& fractured, std::vector<FracturePiece>& out,
                       DebrisCollisions& collisions, float& longestStep) {
    fractured.RejectUnknown({"Pieces", "PieceCollisions", "LongestStep"});
    if (fractured.Read("LongestStep", longestStep, false) &&
        !(longestStep >= 0 && longestStep <= kMaxDebrisStep))
        fractured.Fail("LongestStep", "must be between 0 and 0.1 seconds");
    std::string pieceCollisions;
    // An absent or unknown name leaves `collisions` as the caller passed it; the names are
    // compared exactly.
    if (fractured.Read("PieceCollisions", pieceCollisions, false)) {
        if (pieceCollisions == "All")
            collisions = DebrisCollisions::All;
        else if (pieceCollisions == "OtherCubes")
            collisions = DebrisCollisions::OtherCubes;
        else if (pieceCollisions == "None")
            collisions = DebrisCollisions::None;
        else
            fractured.Fail("PieceCollisions", "must be \"All\", \"OtherCubes\" or \"None\"");
    }
    std::vector<DataReader> pieces;
    if (!fractured.Array("Pieces", pieces)) return;
    // Past the bound only the fault matters: the pieces beyond it are not read.
    if (pieces.size() > kMaxFracturePieces + 1)
        pieces.erase(pieces.begin() + long(kMaxFracturePieces) + 1, pieces.end());
    // The cut above leaves one piece more than the bound allows. With a bound of N, a list of N +
    // 5 is cut to N + 1, so the size test after the loop still sees too many while the rest costs
    // no reading.
    for (auto& p : pieces) {
        p.RejectUnknown({"Position", "Size"});
        FracturePiece piece;
        p.Read("Position", piece.Position);
        if (p.Read("Size", piece.Size) &&
            !(piece.Size.x > 0 && piece.Size.y > 0 && piece.Size.z > 0))
            p.Fail("Size", "must be positive on every axis");
        // Added even when its Size is faulty, so the two counts below speak of the list and a bad
        // piece does not also cause a fault about too few.
        out.push_back(piece);
    }
    if (out.size() < 8) fractured.Fail("Pieces", "a cube breaks into at least 8 pieces");
    // Every burst cube becomes this many rigid bodies; a full row of a wide board stays playable.
    if (out.size() > kMaxFracturePieces)
        fractured.Fail("Pieces", "a cube breaks into at most " +
                                     std::to_string(kMaxFracturePieces) + " pieces");
}

void ReadDrawing(const DataReader& drawing, SceneData& out) {
    drawing.RejectUnknown(
        {"CubeDrawingMaterial", "DrawingCancellationZoneHeight", "DrawingCancellationTolerance"});
    // Looked up in what ReadMaterials stored. Load does not read the scene at all when the
    // materials file could not be parsed, so a broken file does not show up here as an unknown
    // name.
    if (drawing.Read("CubeDrawingMaterial", out.CubeDrawingMaterial) &&
        !out.Materials.count(out.CubeDrawingMaterial))
        drawing.Fail("CubeDrawingMaterial",
                     "no material named \"" + Shorten(out.CubeDrawingMaterial) + "\"");
    if (drawing.Read("DrawingCancellationZoneHeight", out.DrawingCancellationZoneHeight, false) &&
        out.DrawingCancellationZoneHeight < 0)
        drawing.Fail("DrawingCancellationZoneHeight", "must not be negative");
    // Measured in rows and kept below a whole one: 0 and 0.5 pass, 1 is refused.
    if (drawing.Read("DrawingCancellationTolerance", out.DrawingCancellationTolerance, false) &&
        !(out.DrawingCancellationTolerance >= 0 && out.DrawingCancellationTolerance < 1))
        drawing.Fail("DrawingCancellationTolerance", "must be at least 0 and below 1 row");
}

void ReadWarning(const DataReader& warning, SceneData& out) {
    ReadSpriteFields(warning, out.Sprites.get(), out.Warning, {"Controller", "Pulse"});
    if (warning.Read("Controller", out.WarningController))
        RequireController(warning, "Controller", out.WarningController, out,
                          {"WarningShowUp_anim", "WarningHide_anim"}, {});
    // Pulse is a second sprite inside the Warning section, with a controller of its own. Both
    // fields may name the same controller, as long as it has the states asked for in each place.
    Section(warning, "Pulse", [&](const DataReader& s) {
        ReadSpriteFields(s, out.Sprites.get(), out.WarningPulse, {"Controller"});
        if (s.Read("Controller", out.WarningPulseController))
            RequireController(s, "Controller", out.WarningPulseController, out, {"Pulse", "Steady"},
                              {});
    });
}

void ReadPopup(const DataReader& popup, SceneData& out) {
    popup.RejectUnknown(
        {"Controller", "LabelColor", "LabelSize", "TutorialText", "OutOfTurnsText"});
    // MissionPopup is asked for as a state only; the other three names must exist both as a state
    // and as a clip.
    if (popup.Read("Controller", out.PopupController))
        RequireController(popup, "Controller", out.PopupController, out,
                          {"MissionPopup", "WinPopup", "FailPopup", "TutorialPopup"},
                          {"WinPopup", "FailPopup", "TutorialPopup"});
    popup.Read("LabelColor", out.PopupLabelColor, false);
    popup.Read("LabelSize", out.PopupLabelSize, false);
    // An empty text is read successfully, so it has to be tested separately. This field is
    // required, while OutOfTurnsText below may be left out but not be empty.
    if (popup.Read("TutorialText", out.PopupTutorialText) && out.PopupTutorialText.empty())
        popup.Fail("TutorialText", "must not be empty (the popup that ends the tutorial shows it)");
    if (popup.Read("OutOfTurnsText", out.PopupOutOfTurnsText, false) &&
        out.PopupOutOfTurnsText.empty())
        popup.Fail("OutOfTurnsText",
                   "must not be empty (the popup says it when a mission runs out of turns)");
}

void ReadTutorialHand(const DataReader& hand, SceneData& out) {
    ReadSpriteFields(hand, out.Sprites.get(), out.TutorialHand, {"Controller"});
    // The hand may do without a controller; the state Hint is asked for only when one is named.
    if (hand.Read("Controller", out.TutorialHandController, false))
        RequireController(hand, "Controller", out.TutorialHandController, out, {"Hint"}, {});
}

void ReadWinParticles(const DataReader& particles, SceneData& out) {
    particles.RejectUnknown({"Position", "Duration", "Rate", "Burst", "Lifetime", "Speed", "Size",
                             "Gravity", "SpreadDegrees", "Colors"});
    ParticleSettings& p = out.WinParticles;
    particles.Read("Position", out.WinParticlesPosition, false);
    // Bounds a celebration can play within: a few thousand particles alive at most.
    particles.ReadBetween("Duration", p.Duration, 0, kMaxParticleSeconds);
    particles.ReadBetween("Rate", p.Rate, 0, kMaxParticleRate);
    particles.ReadBetween("Burst", p.Burst, 0, kMaxParticleBurst);
    particles.ReadBetween("Lifetime", p.Lifetime, 0.01f, kMaxParticleSeconds);
    // The file gives each pair as one [min, max] list, while the settings hold two numbers. The
    // locals start from the present values and are written back only when the field was read.
    Vec2 speed(p.SpeedMin, p.SpeedMax), size(p.SizeMin, p.SizeMax);
    if (particles.Read("Speed", speed, false)) {
        // [2, 5] passes; [5, 2] fails at speed.x <= speed.y. A lowest speed of 0 is allowed,
        // whereas the lowest size below has to be above 0.
        if (!(speed.x >= 0 && speed.x <= speed.y && speed.y <= kMaxParticleSpeed))
            particles.Fail("Speed", "must be [min, max] with 0 <= min <= max <= " +
                                        std::to_string(int(kMaxParticleSpeed)));
        p.SpeedMin = speed.x, p.SpeedMax = speed.y;
    }
    if (particles.Read("Size", size, false)) {
        if (!(size.x > 0 && size.x <= size.y && size.y <= kMaxParticleSize))
            particles.Fail("Size", "must be [min, max] with 0 < min <= max <= " +
                                       std::to_string(int(kMaxParticleSize)));
        p.SizeMin = size.x, p.SizeMax = size.y;
    }
    particles.Read("Gravity", p.Gravity, false);
    particles.ReadBetween("SpreadDegrees", p.SpreadDegrees, 0, 180);
    // Has is asked first because `[]` on a const json object requires the key to exist; unlike the
    // non-const form, it cannot add one.
    if (particles.Has("Colors")) {
        const json& colors = particles.Node()["Colors"];
        // A list in the file replaces the default colours and does not add to them.
        p.Colors.clear();
        bool ok = colors.is_array() && !colors.empty() &&
                  particles.CheckCount("Colors", colors.size(), kMaxListEntries);
        // `ok` in the condition ends the loop at the first entry that is no colour, so the fault
        // after it is given once however many are bad. A list that is empty or over the limit is
        // not walked at all.
        for (size_t i = 0; ok && i < colors.size(); ++i) {
            Color c;
            ok = DataReader::ToColor(colors[i], c);
            p.Colors.push_back(c);
        }
        if (!ok) particles.Fail("Colors", "must be a non-empty list of colours");
    }
}

void ReadFeedback(const DataReader& f, SceneData& out) {
    SceneData::FeedbackData& d = out.Feedback;
    f.RejectUnknown({"FlashSprite", "FlashSize", "FlashSortingOrder", "RefusedColor", "BusyColor",
                     "FlashDuration", "StripBand", "StripLitColor", "StripText", "StripTextColor",
                     "StripTextSize", "ShortDrawingText", "TutorialCellText", "ReasonTextColor",
                     "ReasonTextSize", "ReasonDuration", "GhostColor", "GhostLosingColor"});
    if (f.Read("FlashSprite", d.FlashSprite, false))
        RequireSpriteArt(f, "FlashSprite", d.FlashSprite, out.Sprites.get());
    // Zero in either direction is refused. The value is tested only when the file gives one.
    if (f.Read("FlashSize", d.FlashSize, false) && !(d.FlashSize.x > 0 && d.FlashSize.y > 0))
        f.Fail("FlashSize", "must be greater than 0 in both directions");
    f.Read("FlashSortingOrder", d.FlashSortingOrder, false);
    f.Read("RefusedColor", d.RefusedColor);
    f.Read("BusyColor", d.BusyColor);
    if (f.Read("FlashDuration", d.FlashDuration) && !(d.FlashDuration > 0 && d.FlashDuration <= 2))
        f.Fail("FlashDuration", "must be greater than 0 and at most 2 seconds");
    // With no backgrounds in the scene none_of is true, so any StripBand is then refused. The
    // comparison is with the Sprite names, exactly as written.
    if (f.Read("StripBand", d.StripBand)) {
        const auto& bands = out.Backgrounds;
        if (std::none_of(bands.begin(), bands.end(),
                         [&](const SpriteData& b) { return b.Sprite == d.StripBand; }))
            f.Fail("StripBand", "must name the Sprite of one of the Backgrounds");
    }
    f.Read("StripLitColor", d.StripLitColor);
    if (f.Read("StripText", d.StripText) && d.StripText.empty())
        f.Fail("StripText", "must not be empty (the strip says what it does)");
    f.Read("StripTextColor", d.StripTextColor, false);
    if (f.Read("StripTextSize", d.StripTextSize, false) && !(d.StripTextSize > 0))
        f.Fail("StripTextSize", "must be greater than 0");
    f.Read("ShortDrawingText", d.ShortDrawingText, false);
    f.Read("TutorialCellText", d.TutorialCellText, false);
    f.Read("ReasonTextColor", d.ReasonTextColor, false);
    if (f.Read("ReasonTextSize", d.ReasonTextSize, false) && !(d.ReasonTextSize > 0))
        f.Fail("ReasonTextSize", "must be greater than 0");
    // 0 is refused, while 10 itself passes.
    if (f.Read("ReasonDuration", d.ReasonDuration, false) &&
        !(d.ReasonDuration > 0 && d.ReasonDuration <= 10))
        f.Fail("ReasonDuration", "must be greater than 0 and at most 10 seconds");
    f.Read("GhostColor", d.GhostColor, false);
    f.Read("GhostLosingColor", d.GhostLosingColor, false);
}

// The words a panels file may use. Actions and values come from GameMenuController, so a name
// added there is accepted here at once; kinds, settings and panel names are written out here and
// have to be extended by hand when a new one is introduced.
const std::vector<std::string> kElementKinds = {"Label", "Button", "Switch", "Value"};
const std::vector<std::string> kActions = GameMenuController::ActionNames();
const std::vector<std::string> kSettings = {"Music", "SoundEffects", "Vibration",
                                            "ColourBlindSymbols", "ReducedMotion"};
// The texts of the menu controller, and the hints' line.
const std::vector<std::string> kValues = [] {
    std::vector<std::string> names = GameMenuController::ShownValueNames();
    names.push_back("Hint");
    return names;
}();
const std::vector<std::string> kPanelNames = {
    "Menu",  "Settings",  "Gameplay",       "GameoverWin",  "GameoverLose",
    "Pause", "HowToPlay", "ConfirmRestart", "ConfirmWatch", "ConfirmNewGame"};

bool OneOf(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Joins the names for a fault text, with no comma before the first because `out` is still empty
// then: Label, Button, Switch, Value.
std::string Listed(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

void ReadElement(const DataReader& e, const SwitchLayoutData& switches, UiElementData& out) {
    e.RejectUnknown({"Kind", "Text", "Action", "Setting", "Value", "DesktopOnly", "Watching",
                     "Anchor", "Position", "Size", "FontSize", "TextColor", "Tint", "Beside"});
    // Kind is read first, because it decides which of the fields below are required and which are
    // refused.
    if (e.Read("Kind", out.Kind) && !OneOf(kElementKinds, out.Kind))
        e.Fail("Kind", "must be one of " + Listed(kElementKinds));
    // Optional for a Value alone. A Button that shows a value as its caption still has to give a
    // Text.
    e.Read("Text", out.Text, out.Kind != "Value");
    const bool button = out.Kind == "Button", toggle = out.Kind == "Switch",
               value = out.Kind == "Value";
    // The third argument makes the field required: Action for a Button here, Setting for a Switch
    // and Value for a Value below.
    if (e.Read("Action", out.Action, button) && !OneOf(kActions, out.Action))
        e.Fail("Action", "must be one of " + Listed(kActions));
    if (e.Read("Setting", out.Setting, toggle) && !OneOf(kSettings, out.Setting))
        e.Fail("Setting", "must be one of " + Listed(kSettings));
    // A button may show a value as its caption instead of a fixed text.
    if (e.Read("Value", out.Value, value) && !OneOf(kValues, out.Value))
        e.Fail("Value", "must be one of " + Listed(kValues));
    struct Owned {
        const char* field;
        bool wanted;
        const char* owner;
    };
    // The reverse of the required fields: one set on a kind that has no use for it. For Value,
    // `wanted` is wider than what is required, so a Button may have one or not, while a Label with
    // one gets a fault.
    for (const Owned& o : {Owned{"Action", button, "Button"}, Owned{"Setting", toggle, "Switch"},
                           Owned{"Value", value || button, "Value or Button"}})
        if (!o.wanted && e.Has(o.field))
            e.Fail(o.field, std::string("only a ") + o.owner + " has one");
    e.Read("DesktopOnly", out.DesktopOnly, false);
    // Read into a local, so out.Watching is touched only when the file gives the field.
    if (bool watching = false; e.Read("Watching", watching, false)) out.Watching = watching;
    e.Read("Anchor", out.Anchor, false);
    e.Read("Position", out.Position, false);
    // The else branch also runs when Size is absent, so a Switch is measured at its default size
    // too. With a knob 40 wide and a padding of 5, `least` is 40 + 3 * 5 = 55: a width of 55 is
    // refused, 56 passes.
    if (e.Read("Size", out.Size, false) && !(out.Size.x > 0 && out.Size.y > 0))
        e.Fail("Size", "must be positive");
    else if (const float least = switches.KnobWidth + 3 * switches.Padding;
             toggle && !(out.Size.x > least))
        e.Fail("Size", "a Switch must be wider than its knob and three paddings (" +
                           std::to_string(int(std::ceil(least))) + ", the Switch section)");
    if (e.Read("FontSize", out.FontSize, false) && !(out.FontSize >= 8 && out.FontSize <= 400))
        e.Fail("FontSize", "must lie within 8 .. 400");
    e.Read("TextColor", out.TextColor, false);
    e.Read("Tint", out.Tint, false);
    DataReader beside(e.Node(), e.File(), "", e.Errors());
    if (e.Child("Beside", beside, false)) {
        beside.RejectUnknown({"Position", "Size"});
        // Position and Size are independent here: either may be given without the other, and the
        // one left out is not set.
        if (Vec2 at; beside.Read("Position", at, false)) out.BesidePosition = at;
        if (Vec2 size; beside.Read("Size", size, false)) {
            if (size.x > 0 && size.y > 0)
                out.BesideSize = size;
            else
                beside.Fail("Size", "must be positive");
        }
    }
}

void ReadElements(const DataReader& r, const std::string& key, const SwitchLayoutData& switches,
                  std::vector<UiElementData>& out) {
    std::vector<DataReader> elements;
    if (!r.Array(key, elements)) return;
    // An over-long list ends here, before any element is read, so it does not also bring a fault
    // for each of its elements.
    if (!r.CheckCount(key, elements.size(), kMaxListEntries)) return;
    for (const DataReader& e : elements) {
        UiElementData element;
        if (e.IsObject())
            ReadElement(e, switches, element);
        else
            e.Fail("", "must be an object");
        out.push_back(element);
    }
}

/// A panel the game opens must be there, and must offer the control that leaves it.
void RequirePanel(const DataReader& r, const MenuData& menus, const std::string& name,
                  const std::string& action) {
    // The first panel of that name decides. One Button with the action is enough; another kind of
    // element with it does not count. A missing panel and a panel without the button give
    // different faults.
    for (const PanelData& p : menus.Panels) {
        if (p.Name != name) continue;
        for (const UiElementData& e : p.Elements)
            if (e.Kind == "Button" && e.Action == action) return;
        r.Fail("Panels", "the panel " + name + " needs a Button with the Action " + action);
        return;
    }
    r.Fail("Panels", "needs a panel named " + name);
}

void ReadMenus(const DataReader& r, MenuData& out) {
    r.RejectUnknown({"Hud", "TutorialSteps", "TutorialCellColor", "TutorialCellSize", "Panels",
                     "PanelDimReach", "ShareAddress", "Hints", "HintSeconds", "TurnPromptText",
                     "TurnPromptVeil", "TurnPromptVeilReach", "TurnPromptBox", "TurnPromptFontSize",
                     "Switch", "ResumedNotice", "ResumedNoticeSeconds"});
    // Read before Hud and Panels, because ReadElement measures each Switch against these sizes.
    // Taken later, it would measure against the defaults.
    DataReader switches(r.Node(), r.File(), "", r.Errors());
    if (r.Child("Switch", switches, false)) {
        SwitchLayoutData& s = out.Switch;
        switches.RejectUnknown({"KnobWidth", "KnobHeight", "Padding", "StateTextScale"});
        switches.ReadBetween("KnobWidth", s.KnobWidth, 1, 1000);
        switches.ReadBetween("KnobHeight", s.KnobHeight, 0.1f, 1);
        switches.ReadBetween("Padding", s.Padding, 0, 200);
        switches.ReadBetween("StateTextScale", s.StateTextScale, 0.1f, 2);
    }
    // rfind from position 0 can match only at the very start, so this tests how the address
    // begins. An empty text fails too; to do without an address, the field is left out.
    if (r.Read("ShareAddress", out.ShareAddress, false) &&
        out.ShareAddress.rfind("https://", 0) != 0 && out.ShareAddress.rfind("http://", 0) != 0)
        r.Fail("ShareAddress", "must be an http:// or https:// address");
    DataReader hints(r.Node(), r.File(), "", r.Errors());
    if (r.Child("Hints", hints, false)) {
        // names[i] and out.Hints[i] both use the number of the hint, which keeps each text with
        // its name. RejectUnknown gets the same list, so a hint counted in kGameHintCount is
        // accepted here without another change.
        std::vector<std::string> names;
        for (size_t i = 0; i < kGameHintCount; ++i) names.push_back(GameHintName(GameHint(i)));
        hints.RejectUnknown(names);
        for (size_t i = 0; i < kGameHintCount; ++i)
            if (hints.Read(names[i], out.Hints[i], false) && out.Hints[i].empty())
                hints.Fail(names[i], "must not be empty (leave the hint out instead)");
    }
    if (r.Read("HintSeconds", out.HintSeconds, false) &&
        !(out.HintSeconds >= 1 && out.HintSeconds <= 30))
        r.Fail("HintSeconds", "must lie within 1 .. 30 s");
    if (r.Read("ResumedNotice", out.ResumedNotice, false) && out.ResumedNotice.empty())
        r.Fail("ResumedNotice",
               "must not be empty (the game says it when a saved game comes back)");
    if (r.Read("ResumedNoticeSeconds", out.ResumedNoticeSeconds, false) &&
        !(out.ResumedNoticeSeconds >= 1 && out.ResumedNoticeSeconds <= 30))
        r.Fail("ResumedNoticeSeconds", "must lie within 1 .. 30 s");
    ReadElements(r, "Hud", out.Switch, out.Hud);
    std::vector<DataReader> steps;
    // When the list is missing or too long the block is skipped, so no step is read and the test
    // for an empty list inside it is not made.
    if (r.Array("TutorialSteps", steps) &&
        r.CheckCount("TutorialSteps", steps.size(), kMaxListEntries)) {
        for (const DataReader& step : steps) {
            // An empty text is refused like a number or an object, each at its own place in the
            // list, and is not added; the other steps are still read.
            if (step.Node().is_string() && !step.Node().get<std::string>().empty())
                out.TutorialSteps.push_back(step.Node().get<std::string>());
            else
                step.Fail("", "must be a text that is not empty");
        }
        if (steps.empty()) r.Fail("TutorialSteps", "must not be empty");
    }
    r.Read("TutorialCellColor", out.TutorialCellColor, false);
    r.ReadBetween("TutorialCellSize", out.TutorialCellSize, 0.1f, 1);
    r.Read("TurnPromptText", out.TurnPromptText, false);
    r.Read("TurnPromptVeil", out.TurnPromptVeil, false);
    if (r.Read("TurnPromptBox", out.TurnPromptBox, false) &&
        !(out.TurnPromptBox.x > 0 && out.TurnPromptBox.y > 0))
        r.Fail("TurnPromptBox", "must be positive");
    r.ReadBetween("TurnPromptFontSize", out.TurnPromptFontSize, 8, 400);
    // Below one canvas a veil would leave part of the canvas itself uncovered.
    r.ReadBetween("TurnPromptVeilReach", out.TurnPromptVeilReach, 1, 20);
    r.ReadBetween("PanelDimReach", out.PanelDimReach, 1, 20);
    std::vector<DataReader> panels;
    if (!r.Array("Panels", panels)) return;
    for (const DataReader& p : panels) {
        PanelData panel;
        if (!p.IsObject()) {
            p.Fail("", "must be an object");
            continue;
        }
        p.RejectUnknown({"Name", "Type", "Hide", "Size", "Beside", "Dim", "Elements"});
        if (p.Read("Name", panel.Name)) {
            if (!OneOf(kPanelNames, panel.Name))
                p.Fail("Name", "must be one of " + Listed(kPanelNames));
            // Compared with the panels stored so far. This one is added at the end of the loop, so
            // it cannot match itself, and of two panels with one name the second gets the fault.
            for (const PanelData& earlier : out.Panels)
                if (earlier.Name == panel.Name) p.Fail("Name", "a second panel " + panel.Name);
        }
        // What holds when Type or Hide is absent. Another word is a fault; the two flags set below
        // would then be false.
        std::string type = "Popup", hide = "Fade";
        if (p.Read("Type", type, false) && type != "Popup" && type != "Screen")
            p.Fail("Type", "must be Popup or Screen");
        if (p.Read("Hide", hide, false) && hide != "Fade" && hide != "Pop")
            p.Fail("Hide", "must be Fade or Pop");
        panel.Popup = type == "Popup";
        panel.Pop = hide == "Pop";
        if (p.Read("Size", panel.Size, false) && !(panel.Size.x > 0 && panel.Size.y > 0))
            p.Fail("Size", "must be positive");
        DataReader beside(p.Node(), p.File(), "", p.Errors());
        if (p.Child("Beside", beside, false)) {
            beside.RejectUnknown({"Size"});
            if (Vec2 size; beside.Read("Size", size, false)) {
                if (size.x > 0 && size.y > 0)
                    panel.BesideSize = size;
                else
                    beside.Fail("Size", "must be positive");
            }
        }
        p.Read("Dim", panel.Dim, false);
        ReadElements(p, "Elements", out.Switch, panel.Elements);
        // A switch's caption and knob are laid out once, for its one size.
        for (const UiElementData& e : panel.Elements)
            if (e.Kind == "Switch" && e.BesideSize && *e.BesideSize != e.Size)
                p.Fail("Elements", "Beside: a Switch keeps its Size beside the board");
        out.Panels.push_back(std::move(panel));
    }
    // Asked after the loop, when out.Panels is complete, so the panels may stand in any order in
    // the file.
    RequirePanel(r, out, "Pause", "Resume");
    RequirePanel(r, out, "Settings", "Back");
    RequirePanel(r, out, "GameoverLose", "Continue");
    // A replay asked for over the player's game (the page's board, a link), and a new game
    // asked for while the player's own waits under a watched one, ask first: yes or back.
    for (const char* ask : {"ConfirmWatch", "ConfirmNewGame"}) {
        RequirePanel(r, out, ask, "Confirm");
        RequirePanel(r, out, ask, "Back");
    }
    // "How to play" is offered by a button; its panel must then be there and lead back.
    for (const PanelData& p : out.Panels)
        for (const UiElementData& e : p.Elements)
            if (e.Kind == "Button" && e.Action == "HowToPlay")
                RequirePanel(r, out, "HowToPlay", "Back");
    // A restart that asks first needs the panel that asks, with both answers.
    for (const PanelData& p : out.Panels)
        for (const UiElementData& e : p.Elements)
            if (e.Kind == "Button" && e.Action == "AskRestart") {
                RequirePanel(r, out, "ConfirmRestart", "Restart");
                RequirePanel(r, out, "ConfirmRestart", "Back");
            }
}

// The sections receive `out` itself or parts of it and look up names there, so the materials,
// controllers and sprites must already be in it when this is called.
void ReadScene(const DataReader& r, SceneData& out) {
    r.RejectUnknown({"Camera", "Cube", "FracturedCube", "Drawing", "ColumnHighlight", "Warning",
                     "Popup", "TutorialOverlay", "TutorialHand", "WinParticles", "Backgrounds",
                     "RecordingHand", "Feedback"});
    // In this order: a section may refer to what an earlier one read (materials, controllers).
    Section(
        r, "RecordingHand",
        [&](const DataReader& s) { ReadRecordingHand(s, out.Sprites.get(), out.RecordingHand); },
        false);
    // Has to come before Feedback, whose StripBand must name the Sprite of one of these.
    ReadBackgrounds(r, out.Sprites.get(), out.Backgrounds);
    Section(r, "Camera", [&](const DataReader& s) { ReadCamera(s, out.Camera); });
    Section(r, "Cube", [&](const DataReader& s) { ReadCube(s, out.Cube); });
    Section(r, "FracturedCube", [&](const DataReader& s) {
        ReadFracturedCube(s, out.FracturedCube, out.FracturedCubeCollisions,
                          out.FracturedCubeLongestStep);
    });
    Section(r, "Drawing", [&](const DataReader& s) { ReadDrawing(s, out); });
    ReadSprite(r, "ColumnHighlight", out.Sprites.get(), out.ColumnHighlight);
    Section(r, "Warning", [&](const DataReader& s) { ReadWarning(s, out); });
    Section(r, "Popup", [&](const DataReader& s) { ReadPopup(s, out); });
    ReadSprite(r, "TutorialOverlay", out.Sprites.get(), out.TutorialOverlay);
    Section(r, "TutorialHand", [&](const DataReader& s) { ReadTutorialHand(s, out); });
    Section(r, "WinParticles", [&](const DataReader& s) { ReadWinParticles(s, out); });
    Section(r, "Feedback", [&](const DataReader& s) { ReadFeedback(s, out); });
}

/// The names of the ".json" entries of `folder`, of any type: an odd one is refused by its
/// reader rather than skipped.
std::set<std::string> JsonEntries(const std::filesystem::path& folder) {
    // A set, so the names come out sorted and the order of the faults does not depend on how the
    // system lists the folder.
    std::set<std::string> names;
    std::error_code ec;
    // A folder that is missing or cannot be opened sets `ec`, and the loop ends at once with no
    // names; that is no fault here. increment(ec) likewise ends the loop on an error instead of
    // throwing.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // More than five characters are needed, so a file called just `.json` is left out, while
        // `a.json` with its six is taken.
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) names.insert(name);
    }
    return names;
}

/// The framework's settings records (the shipped ones overlaid), each read as the game will
/// read it: a bad file is one fault line.
void CheckSettingsRecords(const DataSource& source, DataErrors& errors) {
    const std::string folder = Configuration::Folder;
    std::set<std::string> names = JsonEntries(std::filesystem::path(source.shippedDir) / folder);
    if (!source.overlayDir.empty()) {
        const std::filesystem::path over = std::filesystem::path(source.overlayDir) / folder;
        std::error_code ec;
        // Only something that exists and is no folder is a fault. An overlay without this folder
        // is normal and adds no names.
        if (std::filesystem::exists(std::filesystem::symlink_status(over, ec)) &&
            !std::filesystem::is_directory(over, ec)) {
            errors.Add(over.string(), "", "must be a folder of settings records");
            return;  // each record below it would say the same
        }
        // A name found in both folders stays one entry, and Resolve then picks the overlay's file
        // for it. A record found only in the overlay is checked as well.
        names.merge(JsonEntries(over));
    }
    for (const std::string& name : names) {
        const std::string relative = folder + "/" + name;
        std::string text;
        if (!ReadDataFile(source.Resolve(relative), source.DisplayName(relative), text, errors))
            continue;
        try {
            // Parsed only for its faults; the result is dropped. The text of the exception becomes
            // the whole fault line, which is why the display name is passed in.
            ResourceStore::Parse(text, source.DisplayName(relative));
        } catch (const std::runtime_error& e) {
            errors.AddLine(e.what());
        }
    }
}

// Does the reading for both public functions. It goes on after a fault, so what it returns can be
// relied on only when `errors` is empty, and each caller has to deal with that list.
SceneData Load(const DataSource& source, DataErrors& errors) {
    SceneData out;
    json materials, game, scene, animations;
    bool configSound = false;  // read whole and by every rule of its own
    // The other files name materials and controllers: when their file cannot be read at all,
    // the files that refer to them are not read, so one bad file is one line, not one per name.
    const bool materialsRead = ParseJsonFile(source.Resolve(kMaterialsFile),
                                             source.DisplayName(kMaterialsFile), materials, errors);
    // True says that the file parsed, not that every material in it was good. A fault in a single
    // material does not keep the files that refer to it from being read.
    if (materialsRead)
        ReadMaterials(DataReader(materials, source.DisplayName(kMaterialsFile), "", errors), out);
    const bool animationsRead = ParseJsonFile(
        source.Resolve(kAnimationsFile), source.DisplayName(kAnimationsFile), animations, errors);
    if (animationsRead)
        ReadAnimators(DataReader(animations, source.DisplayName(kAnimationsFile), "", errors), out);
    const std::string gameName = source.DisplayName(kGameFile);
    // The parse comes first in the condition, so a syntax fault in this file is told even when the
    // materials failed; only the reading of its fields depends on them.
    if (ParseJsonFile(source.Resolve(kGameFile), gameName, game, errors) && materialsRead) {
        for (auto& [field, value] : source.settingsOverrides) {
            // Overrides go into the parsed JSON before the record is read from it. A --set value
            // therefore passes the same checks as one in the file, and it becomes part of the
            // RulesHash below.
            const auto& known = GameConfigurationFields();
            if (std::find(known.begin(), known.end(), field) == known.end())
                errors.Add("--set", field, "not a field of the game's settings record");
            else
                try {
                    game[field] = ParseOverride(value);
                } catch (const json::out_of_range&) {
                    errors.Add("--set", field, "number out of range (at most 3.4e38 in size)");
                }
        }
        auto config = std::make_shared<GameConfiguration>();
        // The number of fault lines so far; if it is the same after a reader has run, that reader
        // found nothing. Taken after the overrides, so a bad --set does not keep the record from
        // being validated.
        const size_t before = errors.Lines().size();
        ReadGameConfiguration(DataReader(game, gameName, "", errors), out.Materials, *config);
        // The rules need a record that was read whole.
        if (errors.Lines().size() == before) ValidateGameConfiguration(*config, gameName, errors);
        // True when neither the reading nor the validation added a line. CheckPlayability at the
        // end depends on it.
        configSound = errors.Lines().size() == before;
        // Set even for a faulty record, so that the tutorial's cells and the rules are still
        // checked and their faults appear in the same run.
        out.Configuration = config;
    }
    // The scene names sprites: checked against their file when it could be read.
    json sprites;
    if (ParseJsonFile(source.Resolve(kSpritesFile), source.DisplayName(kSpritesFile), sprites,
                      errors)) {
        // Filled aside and handed to `out` only when its file gave no fault. Otherwise out.Sprites
        // stays unset, and the scene's readers pass that on to RequireSpriteArt.
        auto arts = std::make_shared<SpriteArtTable>();
        const size_t before = errors.Lines().size();
        ReadSpriteArts(DataReader(sprites, source.DisplayName(kSpritesFile), "", errors), *arts);
        // A faulty file is its own lines, not one more for every name it would have had.
        if (errors.Lines().size() == before) out.Sprites = arts;
    }
    if (ParseJsonFile(source.Resolve(kSceneFile), source.DisplayName(kSceneFile), scene, errors) &&
        materialsRead && animationsRead)
        ReadScene(DataReader(scene, source.DisplayName(kSceneFile), "", errors), out);
    json panels;
    if (ParseJsonFile(source.Resolve(kPanelsFile), source.DisplayName(kPanelsFile), panels, errors))
        ReadMenus(DataReader(panels, source.DisplayName(kPanelsFile), "", errors), out.Menus);
    // The tutorial's cells must be drawable: not in the cancellation strip, which is scene data.
    const GameConfiguration* c = out.Configuration.get();
    if (c && c->TutorialMode != TutorialMode::Never) {
        // The cells come from the settings record and the strip's height from the scene, so this
        // check has to wait until both have been read.
        for (size_t i = 0; i < c->TutorialAllowedDrawPoints.size(); ++i) {
            const Int2 p = c->TutorialAllowedDrawPoints[i];
            // A row belongs to the strip when its number is below the height: with a height of
            // 1.5, rows 0 and 1 are refused and row 2 passes.
            if (float(p.y) < out.DrawingCancellationZoneHeight) {
                char below[32];
                // `%g` writes 2 as 2 and 1.5 as 1.5, where std::to_string would add zeros, as in
                // 2.000000.
                std::snprintf(below, sizeof below, "%g", double(out.DrawingCancellationZoneHeight));
                errors.Add(gameName, "TutorialAllowedDrawPoints[" + std::to_string(i) + "]",
                           "cell " + ToString(p) + " lies in the cancellation strip (rows below " +
                               below + ")");
                // A cell in the strip counts against the record, so CheckPlayability is not run on
                // it.
                configSound = false;
            }
        }
    }
    // The rules are stored inside the settings record. Without one the file is still parsed, so
    // its syntax faults are told, but its fields are not read.
    json rules;
    if (ParseJsonFile(source.Resolve(kRulesFile), source.DisplayName(kRulesFile), rules, errors) &&
        out.Configuration)
        ReadRules(DataReader(rules, source.DisplayName(kRulesFile), "", errors),
                  out.Configuration->Rules);
    // What a game's outcome depends on: the settings record (with any --set), the scene (the
    // cancellation strip) and the rules. Hashed as parsed, so layout and key order do not count.
    // The out-of-turns words and how the debris pieces collide and are stepped change no game
    // and came after the hash had been given to saved games and links: left out, so that
    // neither they nor a new value orphan those.
    json hashedScene = scene;
    // Works on the copy, so `scene` stays as parsed. erase by key throws on a value that is not an
    // object, hence the tests; on an absent key it does nothing, so a scene with the field and one
    // without it hash alike.
    const auto leaveOut = [&](const char* section, const char* field) {
        if (hashedScene.is_object() && hashedScene.contains(section) &&
            hashedScene[section].is_object())
            hashedScene[section].erase(field);
    };
    leaveOut("Popup", "OutOfTurnsText");
    leaveOut("FracturedCube", "PieceCollisions");
    leaveOut("FracturedCube", "LongestStep");
    // dump writes compact text with sorted keys, because json keeps its objects in a std::map.
    // Numbers keep their kind: 1 and 1.0 give different texts and so different hashes. The order
    // of the three texts counts as well. The materials, animations, sprites, panels and audio
    // files are not hashed, so a change in them leaves the hash as it is.
    out.RulesHash = HashTexts({game.dump(), hashedScene.dump(), rules.dump()});
    json audio;
    if (ParseJsonFile(source.Resolve(kAudioFile), source.DisplayName(kAudioFile), audio, errors))
        ReadAudioData(DataReader(audio, source.DisplayName(kAudioFile), "", errors), out.Audio);
    // Needs nothing of what was read above, so it runs whatever faults the other files had.
    CheckSettingsRecords(source, errors);
    // Whether the data can be played: checked on a record sound by every other rule.
    if (c && configSound) CheckPlayability(*c, out.DrawingCancellationZoneHeight, gameName, errors);
    return out;
}

}  // namespace

SceneData LoadSceneData(const DataSource& source) {
    DataErrors errors;
    SceneData data = Load(source, errors);
    // Throws when there was any fault, so `data` is returned only after a pass without one.
    errors.ThrowIfAny();
    return data;
}

// Makes the same pass as LoadSceneData but drops the data and returns the faults instead of
// throwing them. An empty list means that LoadSceneData would accept the same files.
std::vector<std::string> CheckSceneData(const DataSource& source) {
    DataErrors errors;
    Load(source, errors);
    return errors.Lines();
}

}  // namespace upshot
