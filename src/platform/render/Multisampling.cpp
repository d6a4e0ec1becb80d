#include "platform/render/Multisampling.h"

namespace upshot::render {

int Multisampling::Samples(double pixelsPerPoint) {
    // Written so that NaN lands on "off": every comparison with it is false.
    return pixelsPerPoint > 0 && pixelsPerPoint < kDenseScreen ? kSamples : 0;
}

}  // namespace upshot::render
