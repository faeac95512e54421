// Axis scales: the tick spacing of nice_scale, the axis lines and the tick
// labels as they appear on the screen.

#include "gfx/axes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/state.h"
#include "gfx/window.h"
#include "gfx/world.h"
#include "support/context.h"
#include "support/harness.h"
#include "support/screen.h"

namespace {

class NiceScale : public vtest::Context {};

TEST_F(NiceScale, ChoosesTheLargestStepWithAtLeastThreeTicks) {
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

TEST_F(NiceScale, RangesWithoutRepresentableTicksGiveNone) {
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

// ---- on the screen, in the graph window of the running program ----------

constexpr int CYAN = 3;
constexpr int BROWN = 6;
constexpr int LIGHT_BLUE = 9;
constexpr int kOriginX = 319;
constexpr int kOriginY = 174;

// Screen pixels of the graph window's inner area.
int left_px() {
    return graph_window->left + kOriginX;
}
int right_px() {
    return graph_window->right + kOriginX;
}
int top_px() {
    return graph_window->top + kOriginY;
}
int bottom_px() {
    return graph_window->bottom + kOriginY;
}

// Screen column of a world x in the graph window, as the display maps it.
int sx(double x) {
    const window* w = graph_window;
    return w->left + kOriginX + static_cast<int>(std::trunc((x - w->wx_min) / w->x_per_px + 0.5));
}

void start_scaled(double x_min, double y_min, double x_max, double y_max) {
    vtest::boot("", /*mouse=*/false);
    vtest::start();
    ASSERT_EQ(scale_grafwin(graph_window, x_min, y_min, x_max, y_max), 255);
}

class WinDscales : public vtest::Context {};

TEST_F(WinDscales, XLabelsStartOnTheLeftEdgeAndEndOnTheRightEdge) {
    start_scaled(0, 0, 10, 10);
    ASSERT_EQ(win_dscales(graph_window, CYAN, 1), 255);
    // 2 % of the y range is 5 rows: glyph tops 8 + 5 + 3 rows above the
    // bottom edge.
    const int top = bottom_px() - 16;
    // "0" would be centred on the left edge; it is moved to start on it.
    EXPECT_EQ(vtest::text_at(left_px(), top, 1, CYAN), "0");
    // "10" would be centred on the right edge; it is moved to end on it.
    EXPECT_EQ(vtest::text_at(right_px() - 16, top, 2, CYAN), "10");
    // "5" is centred on its tick, with no rounding of the tick's column.
    const int col5 = static_cast<int>(std::trunc(5 / graph_window->x_per_px));
    EXPECT_EQ(vtest::text_at(left_px() + col5 - 4, top, 1, CYAN), "5");
    // Only those three labels: the row has no cyan outside their cells.
    const long in_cells =
        vtest::count_colour(left_px(), top, left_px() + 7, top + 7, CYAN) +
        vtest::count_colour(right_px() - 16, top, right_px() - 1, top + 7, CYAN) +
        vtest::count_colour(left_px() + col5 - 4, top, left_px() + col5 + 3, top + 7, CYAN);
    EXPECT_GT(in_cells, 0);
    EXPECT_EQ(vtest::count_colour(left_px(), top, right_px(), top + 7, CYAN), in_cells);
}

TEST_F(WinDscales, YLabelsAreKeptInsideByTheirLength) {
    struct Case {
        const char* what;
        double y_min, y_max;
        double value;
        const char* label;
        int glyph_top;  // rows from the bottom edge (negative) or the top edge
        bool from_top;
    };
    const Case cases[] = {
        // One character on the bottom edge: lifted by 8 - 4.
        {"0 on the bottom edge", 0, 10, 0, "0", -7, false},
        // Three characters whose tick is 13 rows up: lifted to bottom - 20.
        {"0.2 13 rows up moves up", 0.18, 0.6, 0.2, "0.2", -23, false},
        // Three characters whose tick is 22 rows up: lowered to bottom - 20.
        {"0.2 22 rows up moves down", 0.165, 0.6, 0.2, "0.2", -23, false},
        // A label in the middle stands on its tick's own row.
        {"5 in the middle", 0, 10, 5, "5", -140, false},
        // On the top edge: pushed down to top + 4.
        {"10 on the top edge", 0, 10, 10, "10", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_scaled(0, c.y_min, 10, c.y_max);
        ASSERT_EQ(win_dscales(graph_window, CYAN, 2), 255);
        // 2 % of the x range is 7 columns; the label starts 8 further on.
        const int left = left_px() + 7 + 8 - 4;
        const int top = c.from_top ? top_px() + c.glyph_top : bottom_px() + c.glyph_top;
        const int n = static_cast<int>(std::string(c.label).size());
        EXPECT_EQ(vtest::text_at(left, top, n, CYAN), c.label);
    }
}

TEST_F(WinDscales, TicksInTheColourLabelsAlwaysCyan) {
    start_scaled(-22.4, 0, 134.2, 10);
    ASSERT_EQ(win_dscales(graph_window, LIGHT_BLUE, 1), 255);
    const int bottom = bottom_px();
    // Major ticks every 50 are 2 % of the y range (5.5 rows: 6 pixels from
    // the bottom edge up), minor ones every 10 are 1 % (2.75 rows: 4 pixels);
    // the stretch left of 0 carries only minor ticks.
    struct Tick {
        double x;
        int rows;
    };
    const Tick ticks[] = {{0, 6}, {50, 6}, {100, 6}, {-10, 4}, {-20, 4}, {10, 4}, {130, 4}};
    for (const Tick& t : ticks) {
        SCOPED_TRACE(testing::Message() << "tick at " << t.x);
        EXPECT_EQ(vtest::count_colour(sx(t.x), bottom - 10, sx(t.x), bottom, LIGHT_BLUE), t.rows);
    }
    EXPECT_GT(vtest::count_colour(left_px(), top_px(), right_px(), bottom, CYAN), 0);
    EXPECT_EQ(vtest::count_colour(left_px(), top_px(), right_px(), bottom - 9, LIGHT_BLUE), 0);
}

TEST_F(WinDscales, RangesAtTheEndsOfTheDoubles) {
    struct Case {
        const char* what;
        double x_min, x_max;
        const char* right_label;  // null: no labels at all
    };
    const Case cases[] = {
        {"tiny range", 0, 1e-300, "1e-300"},
        {"narrow range at 1e20", 1e20, 1e20 + 1e6, nullptr},
        {"range over the doubles", -1e308, 1e308, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_scaled(c.x_min, 0, c.x_max, 10);
        ASSERT_EQ(win_dscales(graph_window, CYAN, 1), 255);
        const long cyan = vtest::count_colour(left_px(), top_px(), right_px(), bottom_px(), CYAN);
        if (c.right_label == nullptr) {
            EXPECT_EQ(cyan, 0);
        } else {
            const int n = static_cast<int>(std::string(c.right_label).size());
            EXPECT_EQ(vtest::text_at(right_px() - 8 * n, bottom_px() - 16, n, CYAN), c.right_label);
        }
    }
}

TEST_F(WinDscales, LabelsCarryTheDigitsThatTellNeighboursApart) {
    // "%g" gives every tick of these ranges the same six digits ("1e+07",
    // "1"); the labels take as many more as make each differ from the one
    // before it, and no more: the ticks are a unit apart from 10000000, and
    // 2e-7 apart from 1 (nice_scale: major step 2 after scaling by 1e7).
    struct Case {
        const char* what;
        double lo, hi;
        std::vector<std::string> labels;
        const char* not_shown;  // a label that "%g" alone would write
    };
    const Case cases[] = {
        {"a unit apart near 1e7",
         1e7,
         10000003.2,
         {"10000000", "10000001", "10000002", "10000003"},
         "1e+07"},
        {"2e-7 apart near 1", 1.0, 1.0000005, {"1", "1.0000002", "1.0000004"}, nullptr},
        // Ordinary ranges keep "%g": "0.5" is not written "0.500000".
        {"ordinary", 0.0, 1.1, {"0", "0.5", "1"}, "0.500000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int axis : {1, 2}) {
            SCOPED_TRACE(axis == 1 ? "x scale" : "y scale");
            if (axis == 1) {
                start_scaled(c.lo, 0, c.hi, 10);
            } else {
                start_scaled(0, c.lo, 10, c.hi);
            }
            ASSERT_EQ(win_dscales(graph_window, CYAN, static_cast<int16_t>(axis)), 255);
            // x labels on one row of glyph tops (see above); y labels in one
            // column of glyph starts, 7 + 8 - 4 columns in.
            auto found = [&](const std::string& text) {
                const int n = static_cast<int>(text.size());
                for (int i = 0; axis == 1 && left_px() + i + 8 * n - 1 <= right_px(); ++i) {
                    if (vtest::text_at(left_px() + i, bottom_px() - 16, n, CYAN) == text)
                        return true;
                }
                for (int y = top_px(); axis == 2 && y + 7 <= bottom_px(); ++y) {
                    if (vtest::text_at(left_px() + 11, y, n, CYAN) == text) return true;
                }
                return false;
            };
            for (const std::string& label : c.labels) EXPECT_TRUE(found(label)) << label;
            if (c.not_shown != nullptr) {
                EXPECT_FALSE(found(c.not_shown));
            }
        }
    }
}

TEST_F(WinDscales, UnscaledWindowDrawsNothing) {
    vtest::boot("", /*mouse=*/false);
    vtest::start();
    EXPECT_EQ(win_dscales(graph_window, CYAN, 1), 0);
    EXPECT_EQ(win_dscales(graph_window, CYAN, 2), 0);
    EXPECT_EQ(vtest::count_colour(left_px(), top_px(), right_px(), bottom_px(), CYAN), 0);
}

class WinAxes : public vtest::Context {};

TEST_F(WinAxes, LinesThroughZeroOnlyWhereZeroIsInRange) {
    struct Case {
        double x_min, x_max, y_min, y_max;
        bool vertical, horizontal;
    };
    const Case cases[] = {
        {-5, 5, -5, 5, true, true}, {1, 5, -5, 5, false, true},     {-5, 5, 1, 5, true, false},
        {1, 5, 1, 5, false, false}, {-5, -1, -3, -2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "x " << c.x_min << ".." << c.x_max << ", y " << c.y_min << ".." << c.y_max);
        start_scaled(c.x_min, c.y_min, c.x_max, c.y_max);
        ASSERT_EQ(win_axes(graph_window, BROWN), 255);
        const long width = right_px() - left_px() + 1;
        const long height = bottom_px() - top_px() + 1;
        long expected = 0;
        if (c.vertical) {
            // The whole height, in the middle column for -5..5.
            EXPECT_EQ(vtest::count_colour(sx(0), top_px(), sx(0), bottom_px(), BROWN), height);
            expected += height;
        }
        if (c.horizontal) {
            expected += width - (c.vertical ? 1 : 0);
        }
        EXPECT_EQ(vtest::count_colour(left_px(), top_px(), right_px(), bottom_px(), BROWN),
                  expected);
    }
}

class AxesNullWindow : public vtest::Context {};

TEST_F(AxesNullWindow, EachOperationNamesItselfAndFails) {
    struct Case {
        const char* message;
        int16_t (*call)();
    };
    const Case cases[] = {
        {"No window ptr in win_axes()", [] { return win_axes(nullptr, 6); }},
        {"No window ptr in win_dscales()", [] { return win_dscales(nullptr, 3, 1); }},
    };
    for (const Case& c : cases) vtest::expect_null_window_box(c.message, c.call);
}

}  // namespace
