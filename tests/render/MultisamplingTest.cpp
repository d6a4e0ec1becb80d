#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/render/Multisampling.h"

namespace upshot::render {
namespace {

TEST(Multisampling, OnBelowTwoPixelsPerPointOffFromTwo) {
    struct Case {
        double ratio;
        int samples;
    };
    const Case cases[] = {
        {1.0, 4},    // a desktop monitor, a page at 100 %
        {1.25, 4},   // a laptop scaled by a quarter
        {1.999, 4},  // just below dense
        {2.0, 0},    // a phone or a HiDPI monitor
        {2.625, 0},  // a common Android ratio
        {3.0, 0},    // a dense phone
        {0.5, 4},    // a page zoomed out keeps its smooth edges
        {0.0, 0},    // not a screen: nothing to pay for
        {-1.0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Multisampling::Samples(c.ratio), c.samples) << "pixels per point " << c.ratio;
}

}  // namespace
}  // namespace upshot::render
