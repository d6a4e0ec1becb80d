#pragma once
/// Rounding of 3D vectors to integer cells (with hysteresis for moving points) and small
/// conversions.

#include "platform/Math.h"

namespace upshot {

class Vector3Extensions {
public:
    /// Each component rounded to the nearest integer, a half going to the even neighbour.
    static Int3 RoundVector3ToInt(Vec3 v);
    /// Snaps a moving point to a tile, holding on to `prevTilePos` on x and z: a component more
    /// than half a tile away from the previous tile is pulled back by `minOffset` before
    /// rounding, so a point must pass the tile edge by `minOffset` to change tile. y is rounded
    /// plainly.
    static Int3 RoundVector3ToIntWithMinOffset(Vec3 v, Int3 prevTilePos, float minOffset);
    static Vec3 GetMidPoint(Vec3 v, Vec3 u);
    /// (x, z): the ground-plane part.
    static Vec2 ToXZ(Vec3 v3);
};

}  // namespace upshot
