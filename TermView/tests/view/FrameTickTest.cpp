#include <gtest/gtest.h>

#include "TermView/view/FrameTick.h"

namespace TermView {
namespace {

// One tick per display refresh at most, never faster than the preferred rate; an unknown rate
// keeps the preferred rate.
TEST(FrameTickTest, IntervalFollowsTheDisplayRefreshRate) {
    const int preferred = 1000 / FrameTick::preferredFramesPerSecond;
    const struct {
        double refreshRate;
        int interval;
    } cases[] = {{60, 17},         {59.94, 17},      {30, 34},       {75, 14},
                 {144, preferred}, {240, preferred}, {0, preferred}, {-1, preferred}};
    for (const auto& c : cases)
        EXPECT_EQ(FrameTick::intervalFor(c.refreshRate), c.interval) << c.refreshRate;
}

}  // namespace
}  // namespace TermView
