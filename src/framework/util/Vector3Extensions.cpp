/*
 * Turns float vectors into integer cells, midpoints and ground-plane pairs, without keeping state:
 * the caller passes in the previous tile that the hysteresis needs.
 */
#include "framework/util/Vector3Extensions.h"

namespace upshot {

namespace {
int RoundWithHysteresis(float value, int previous, float minOffset) {
    float shift = 0;
    if (value - float(previous) > 0.5f)
        shift = -minOffset;
    else if (value - float(previous) < -0.5f)
        shift = minOffset;
    return RoundHalfEven(value + shift);
}
}  // namespace

Int3 Vector3Extensions::RoundVector3ToInt(Vec3 v) {
    return Int3(RoundHalfEven(v.x), RoundHalfEven(v.y), RoundHalfEven(v.z));
}

Int3 Vector3Extensions::RoundVector3ToIntWithMinOffset(Vec3 v, Int3 prevTilePos, float minOffset) {
    return Int3(RoundWithHysteresis(v.x, prevTilePos.x, minOffset), RoundHalfEven(v.y),
                RoundWithHysteresis(v.z, prevTilePos.z, minOffset));
}

Vec3 Vector3Extensions::GetMidPoint(Vec3 v, Vec3 u) {
    return Vec3((v.x + u.x) * 0.5f, (v.y + u.y) * 0.5f, (v.z + u.z) * 0.5f);
}

Vec2 Vector3Extensions::ToXZ(Vec3 v3) {
    return Vec2(v3.x, v3.z);
}

}  // namespace upshot
