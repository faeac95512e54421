// Axis scales: the tick spacing of nice_scale, the axis lines and the tick
// labels as they appear on the screen.

#include "gfx/axes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/state.h"
#include "gfx/window.h"
#include "gfx/world.h"
#include "support/context.h"
#include "support/harness.h"
#include "support/scale_labels.h"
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

// Screen row of a world y in the graph window, as the display maps it: y
// flipped within the world range, then half a pixel down from the top edge.
int sy(double y) {
    const window* w = graph_window;
    const double flipped = (w->wy_max + w->wy_min) - y;
    return w->top + kOriginY +
           static_cast<int>(std::trunc((flipped - w->wy_min) / w->y_per_px + 0.5));
}

TEST_F(WinDscales, EveryLabelReadsAsTheNumberOfItsTick) {
    // Each scale is drawn alone in the graph window, the other direction's
    // range 0 to 10, and its labels are read back through the font.  Every
    // label must read as a number of the range, at a major tick, in
    // increasing order, with a blank between neighbours; where labels at
    // every tick would touch, every second, fifth, tenth ... tick from the
    // first carries one.
    struct Case {
        const char* what;
        const char* reference;
        int axis;
        double lo, hi;
        size_t least;                     // labels at least
        std::vector<std::string> labels;  // exactly these, when given
    };
    const Case cases[] = {
        {"0 to 10",
         "nice_scale's edge case: first tick 0, major step 5; labels one character wide",
         1,
         0,
         10,
         3,
         {"0", "5", "10"}},
        {"-22.4 to 134.2",
         "nice_scale's edge case: first tick 0, major step 50",
         1,
         -22.4,
         134.2,
         3,
         {"0", "50", "100"}},
        {"a unit apart near 1e7",
         "ticks 1 apart from 10000000 (111 pixels) beside labels of 8 characters (64)",
         1,
         1e7,
         10000003.2,
         4,
         {"10000000", "10000001", "10000002", "10000003"}},
        {"1.000008 to 1.00002",
         "the automatic x range of ten values 1.00001 + k 1e-6: ticks 2e-6 apart from 1.000008 "
         "(59 pixels) beside labels of 8 characters (64), so every second one",
         1,
         1.000008,
         1.00002,
         3,
         {"1.000008", "1.000012", "1.000016"}},
        {"-1.00002 to -1.000008",
         "the same range below zero; labels of 9 characters",
         1,
         -1.00002,
         -1.000008,
         2,
         {}},
        {"739990 to 845000",
         "ticks 20000 (67 pixels) apart from the left edge; the first label, centred on the edge, "
         "is moved right to start on it, 5 pixels into the second (6 characters each)",
         1,
         739990,
         845000,
         3,
         {}},
        {"9.99998e-301 to 1.00001e-300",
         "the automatic x range of ten values 1e-300 (1 + k 1e-6): ticks 2e-306 apart (59 "
         "pixels) beside labels of 12 or 13 characters (96, 104)",
         1,
         9.99998e-301,
         1.00001e-300,
         2,
         {}},
        {"1e12 - 1.8 to 1e12 + 9.9",
         "nice_scale gives no ticks when the scaled ends pass 32 bits (RangesWithoutRepresentable"
         "TicksGiveNone)",
         1,
         1e12 - 1.8,
         1e12 + 9.9,
         0,
         {}},
        {"y 0 to 10",
         "nice_scale's edge case: first tick 0, major step 5",
         2,
         0,
         10,
         3,
         {"0", "5", "10"}},
        {"y 1000000.15 to 1000001.2",
         "ticks 0.2 apart (52 rows) from 1000000.2; the length rule lifts every label of 9 "
         "characters less than 76 rows above the bottom edge to 68 rows above it, so "
         "1000000.2 (13 rows up) and 1000000.4 (65) land on each other",
         2,
         1000000.15,
         1000001.2,
         2,
         {}},
        {"y 999999.5 to 1000002",
         "ticks 0.5 apart (55 rows); the length rule lifts 999999.5 (8 characters) from the "
         "bottom edge to 60 rows above it, and 1000000 (7) from 55 rows to 52, below it",
         2,
         999999.5,
         1000002,
         2,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " (" << c.reference << ")");
        const bool along_x = c.axis == 1;
        if (along_x) {
            start_scaled(c.lo, 0, c.hi, 10);
        } else {
            start_scaled(0, c.lo, 10, c.hi);
        }
        ASSERT_EQ(win_dscales(graph_window, CYAN, static_cast<int16_t>(c.axis)), 255);

        // The major ticks: 2 % of the other range long, so their sixth pixel
        // from the edge is theirs alone (a minor tick has four).
        std::vector<int> ticks;
        if (along_x) {
            for (int x = left_px(); x <= right_px(); ++x) {
                if (vtest::colour_at(x, bottom_px() - 5) == CYAN) ticks.push_back(x);
            }
        } else {
            for (int y = bottom_px(); y >= top_px(); --y) {
                if (vtest::colour_at(left_px() + 5, y) == CYAN) ticks.push_back(y);
            }
        }
        // x labels stand on one row of glyph tops (see above); y labels start
        // in one column, 7 + 8 - 4 columns in, from the top down.
        std::vector<vtest::ScaleLabel> labels =
            along_x ? vtest::row_labels(bottom_px() - 16, left_px(), right_px(), CYAN)
                    : vtest::column_labels(left_px() + 11, top_px(), bottom_px() - 7, CYAN);
        if (!along_x) std::reverse(labels.begin(), labels.end());

        EXPECT_GE(labels.size(), c.least);
        std::vector<std::string> texts;
        std::vector<size_t> at_tick;
        const double per_px = along_x ? graph_window->x_per_px : graph_window->y_per_px;
        double previous = 0;
        for (size_t i = 0; i < labels.size(); ++i) {
            const vtest::ScaleLabel& label = labels[i];
            SCOPED_TRACE("label " + label.text);
            texts.push_back(label.text);
            double v = 0;
            ASSERT_TRUE(vtest::label_value(label.text, &v));
            EXPECT_GE(v, c.lo - per_px / 2);
            EXPECT_LE(v, c.hi + per_px / 2);
            if (i > 0) {
                EXPECT_GT(v, previous);
                if (along_x) {
                    EXPECT_GE(label.first_lit - labels[i - 1].last_lit - 1, 1);
                } else {
                    // The rows of the one above end before this one starts.
                    EXPECT_GE(labels[i - 1].y - (label.y + 7), 1);
                }
            }
            previous = v;
            // The label's number is a major tick's place, give or take the
            // pixel its digits round away.
            const int place = along_x ? sx(v) : sy(v);
            size_t k = 0;
            while (k < ticks.size() && std::abs(ticks[k] - place) > 1) ++k;
            ASSERT_LT(k, ticks.size()) << "no major tick at " << place;
            at_tick.push_back(k);
        }
        // The labelled ticks are the first and every so many after it.
        for (size_t i = 0; i < at_tick.size(); ++i) {
            const size_t every = at_tick.size() > 1 ? at_tick[1] : 1;
            EXPECT_EQ(at_tick[i], i * every) << "label " << texts[i];
        }
        if (!c.labels.empty()) {
            EXPECT_EQ(texts, c.labels);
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
