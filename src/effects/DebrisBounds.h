#pragma once
/// Keeps a burst of debris off the drawing band: every piece shrinks as it falls towards the
/// band's upper edge, so that no part of it crosses that edge as the camera shows it, and is
/// hidden once it has shrunk away. The player draws again while the pieces still fall, and the
/// band stays clear for the drawing. (The renderer cuts the cubes at the board's frame, so the
/// other edges need no shrinking.) A piece that has flown out past one of the board's sides,
/// where the renderer cuts it away, and is still flying outwards is hidden at once: it would
/// never be seen again. A hidden piece leaves the physics. Only what is shown changes: the
/// bodies still in view fly on as before, and nothing is drawn from any random stream.

#include <vector>

#include "platform/GameObject.h"
#include "platform/Rendering.h"

namespace upshot {

class DebrisBounds : public Cloneable<DebrisBounds, Behaviour> {
public:
    /// The band's upper edge: world y in the plane z = `EdgeZ`, as the main camera projects onto
    /// that plane (the world's y straight on when there is no camera).
    float EdgeY = 0;
    float EdgeZ = 0;
    /// The board's sides where the renderer cuts the pieces away: world x in the plane z =
    /// `EdgeZ`, as the main camera projects onto it. No sides unless `SideRight` > `SideLeft`.
    float SideLeft = 0;
    float SideRight = 0;

protected:
    void Start() override;
    void Update() override;

private:
    struct Piece {
        Handle<MeshRenderer> mesh;
        Vec3 meshScale{1, 1, 1};  ///< the piece's own size, before any shrinking
        float shown = 1;          ///< only ever shrinks: a piece does not come back
    };
    /// Where the main camera sees from: its position when it projects in perspective.
    struct Eye {
        bool perspective = false;
        Vec3 position{0};
    };
    /// Where `world` is seen in the edge's plane from `eye`.
    Vec2 Project(const Eye& eye, Vec3 world) const;
    /// How much of the unit box placed by `box` (a world matrix), moving at `velocity` for the
    /// next `seconds`, may be shown without crossing the edge: 0 to 1.
    float RoomFor(const Eye& eye, const Mat4& box, Vec3 velocity, float seconds) const;
    /// Whether the unit box placed by `box` is seen wholly beyond a side and moving further out.
    bool GoneAside(const Eye& eye, const Mat4& box, Vec3 velocity) const;

    std::vector<Piece> _pieces;
};

}  // namespace upshot
