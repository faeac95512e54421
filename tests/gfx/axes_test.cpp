// Axis scales: the tick spacing of nice_scale, the axis lines and the tick
// labels as they appear on the screen.

#include "gfx/axes.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(NiceScale, ChoosesTheLargestStepWithAtLeastThreeTicks) {
    struct Case {
        double low, high;
        double first, major, minor;
    };
    const Case cases[] = {
        {0, 10, 0, 5, 1},              // counts 11, 6, 3
        {-1.2, 8.7, 0, 2, 0.5},        // counts 10, 5, 2 + 50
        {0, 0.5, 0, 0.2, 0.05},        // scaled up by 10
        {3, 5, 3, 0.5, 0.1},           // scaled up by 10, first tick not at 0
        {0, 31, 0, 10, 2},             // scaled down by 10; step 2 gives only two ticks
        {-22.4, 134.2, 0, 50, 10},     // only minor ticks left of 0
        {0, 7, 0, 2, 0.5},             // step 5 gives only two ticks
        {-2, 11, 0, 5, 1},             // the automatic range of data from 0 to 10
        {-0.1, 1.1, 0, 0.5, 0.1},      // its y range for a tallest bin of 1
        {1000.5, 1004, 1001, 1, 0.2},  // first tick above the low end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.low << " to " << c.high);
        double first = -99, major = -99, minor = -99;
        ASSERT_EQ(nice_scale(c.low, c.high, &first, &major, &minor), 255);
        EXPECT_NEAR(first, c.first, 1e-9 * c.major);
        EXPECT_NEAR(major, c.major, 1e-12 * c.major);
        EXPECT_NEAR(minor, c.minor, 1e-12 * c.major);
    }
}

TEST(NiceScale, RangesWithoutRepresentableTicksGiveNone) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        double low, high;
    };
    const Case cases[] = {
        {"narrow range far from zero", 1e12, 1e12 + 100},
        {"negative range far from zero", -1e10, -1e10 + 10},
        {"tiny range at a large value", 1e6, 1e6 + 1e-6},
        {"infinite high end", 0, inf},
        {"infinite low end", -inf, 0},
        {"not a number", nan, 1},
        {"empty range", 2, 2},
        {"reversed range", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double first = -99, major = -99, minor = -99;
        EXPECT_EQ(nice_scale(c.low, c.high, &first, &major, &minor), 0);
        EXPECT_EQ(first, -99);
        EXPECT_EQ(major, -99);
        EXPECT_EQ(minor, -99);
    }
}

}  // namespace
