#pragma once
/// Keeps a burst of debris inside the part of the screen it may be seen in: every piece shrinks
/// as it nears the edge of an area of the board, so that no part of it crosses the edge as the
/// camera shows it, and is hidden once it has shrunk away. The drawing band and the HUD around
/// the board then stay clear of falling pieces while the player draws again. Only what is shown
/// changes: the bodies fly on as before, and nothing is drawn from any random stream.

#include <vector>

#include "platform/GameObject.h"
#include "platform/Rendering.h"

namespace upshot {

class DebrisBounds : public Cloneable<DebrisBounds, Behaviour> {
public:
    /// The area in world units, in the plane z = `AreaZ`, as the main camera projects onto it
    /// (the world's x and y straight on when there is no camera).
    Vec2 AreaMin{0, 0}, AreaMax{0, 0};
    float AreaZ = 0;

protected:
    void Start() override;
    void Update() override;

private:
    struct Piece {
        Handle<MeshRenderer> mesh;
        Vec3 meshScale{1, 1, 1};  ///< the piece's own size, before any shrinking
        float shown = 1;          ///< only ever shrinks: a piece does not come back
    };
    /// Where `world` is seen in the area's plane.
    Vec2 Project(Vec3 world) const;
    /// How much of the unit box placed by `box` (a world matrix), moving at `velocity` for the
    /// next `seconds`, may be shown without crossing the area's edge: 0 to 1.
    float RoomFor(const Mat4& box, Vec3 velocity, float seconds) const;

    std::vector<Piece> _pieces;
};

}  // namespace upshot
