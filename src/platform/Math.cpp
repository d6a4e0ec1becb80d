/*
 * Formats an integer pair as text, such as (3, -1).
 */
#include "platform/Math.h"

namespace upshot {

std::string ToString(Int2 v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ")";
}

}  // namespace upshot
