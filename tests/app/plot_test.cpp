// The data plot, the fitted curve and the titles, checked on the headless
// screen of the running program's layout.

#include "app/plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/numconv.h"
#include "core/state.h"
#include "data/freq.h"
#include "data/rawlist.h"
#include "data/reader.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "gfx/world.h"
#include "machine/files.h"
#include "stats/fval.h"
#include "support/context.h"
#include "support/harness.h"
#include "support/screen.h"

namespace {

constexpr int GREEN = 2;
constexpr int CYAN = 3;
constexpr int BROWN = 6;
constexpr int DARK_GREY = 8;
constexpr int YELLOW = 14;
constexpr int WHITE = 15;

// Logical coordinates to screen pixels.
constexpr int kOriginX = 319;
constexpr int kOriginY = 174;

// Screen pixel of a world point of the window, computed as the display
// maps it: y flipped within the world range, then half a pixel up from the
// window's left and top edges.
int sx(const window* w, double x) {
    return w->left + kOriginX + static_cast<int>(std::trunc((x - w->wx_min) / w->x_per_px + 0.5));
}
int sy(const window* w, double y) {
    const double flipped = (w->wy_max + w->wy_min) - y;
    return w->top + kOriginY +
           static_cast<int>(std::trunc((flipped - w->wy_min) / w->y_per_px + 0.5));
}

// The message on the first row of the error box, which stands open at
// (112, 100) while it waits.
std::string error_message() {
    return vtest::box_row(0, YELLOW);
}

void boot_fresh(const std::string& script, bool mouse) {
    vtest::release_data();
    vtest::boot(script, mouse);
}

class Plot : public testing::Test {
  protected:
    void TearDown() override { vtest::release_data(); }
};
using PlotData = Plot;
using WinFunc = Plot;
using PlotTitles = Plot;

// The running program's screen with the observations of `data` (one a line)
// as raw_list and the bin count text set.  Boxes that the test expects are
// acknowledged by `script` (keys, since there is no mouse).
void start_with(const std::string& data, const char* bins, const std::string& script = "") {
    boot_fresh(script, /*mouse=*/false);
    vtest::start();
    machine::File* stream = machine::file_open_memory(data.data(), data.size());
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(parse_data_stream(stream, &raw_list), 255);
    machine::file_close(stream);
    set_field_text(bins_text, bins);
}

// Turns Auto Scale off with the Manual Scale dialog's four texts.
void manual_scale(const char* min_x, const char* max_x, const char* min_y, const char* max_y) {
    auto_scale = 0;
    set_field_text(scale_min_x, min_x);
    set_field_text(scale_max_x, max_x);
    set_field_text(scale_min_y, min_y);
    set_field_text(scale_max_y, max_y);
}

// The inner area of the graph window in screen pixels.
struct area {
    int x1, y1, x2, y2;
};
area graph_area() {
    return {graph_window->left + kOriginX, graph_window->top + kOriginY,
            graph_window->right + kOriginX, graph_window->bottom + kOriginY};
}
long graph_pixels(int colour) {
    const area a = graph_area();
    return vtest::count_colour(a.x1, a.y1, a.x2, a.y2, colour);
}
bool graph_is_blank() {
    const area a = graph_area();
    return vtest::rect_is_colour(a.x1, a.y1, a.x2, a.y2, 0);
}

const char* kZeroToTen = "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";

TEST_F(PlotData, ContinuousHistogramWithScalesMeanAndPanelLines) {
    start_with(kZeroToTen, "5");
    ASSERT_EQ(plot_data(PLOT_CONTINUOUS), 255);
    const window* w = graph_window;

    // The automatic range leaves a fifth of the data range free on the left,
    // a tenth on the right and a tenth of the tallest bin (3) below and above.
    EXPECT_STREQ(scale_min_x, "-2");
    EXPECT_STREQ(scale_max_x, "11");
    EXPECT_STREQ(scale_min_y, "-0.3");
    EXPECT_STREQ(scale_max_y, "3.3");
    EXPECT_STREQ(bins_text, "5");

    // Bins of width 2: (0..2] holds 0, 1 and 2; the others two values each.
    struct Bar {
        double lo, count;
    };
    const Bar bars[] = {{0, 3}, {2, 2}, {4, 2}, {6, 2}, {8, 2}};
    for (const Bar& b : bars) {
        SCOPED_TRACE(testing::Message() << "bar from " << b.lo);
        EXPECT_EQ(vtest::colour_at(sx(w, b.lo), sy(w, b.count / 2)), DARK_GREY) << "left side";
        EXPECT_EQ(vtest::colour_at(sx(w, b.lo + 2), sy(w, b.count / 2)), DARK_GREY) << "right side";
        EXPECT_EQ(vtest::colour_at(sx(w, b.lo + 0.5), sy(w, b.count)), DARK_GREY) << "top";
        EXPECT_EQ(vtest::colour_at(sx(w, b.lo + 0.5), sy(w, 0)), DARK_GREY) << "bottom";
        EXPECT_EQ(vtest::colour_at(sx(w, b.lo + 1), sy(w, b.count)), WHITE) << "dot";
        EXPECT_EQ(vtest::colour_at(sx(w, b.lo + 1), sy(w, b.count / 2)), 0) << "not filled";
    }

    // The axes through zero, where no bar covers them.
    EXPECT_EQ(vtest::colour_at(sx(w, -1), sy(w, 0)), BROWN);
    EXPECT_EQ(vtest::colour_at(sx(w, 0), sy(w, 3.2)), BROWN);

    // The mean mark stands 3 % of the y range up from the bottom edge at the
    // mean, 5; its top pixel is above the major tick there.
    const int bottom = w->bottom + kOriginY;
    EXPECT_EQ(vtest::colour_at(sx(w, 5), bottom), WHITE);
    EXPECT_EQ(vtest::colour_at(sx(w, 5), bottom - 8), WHITE);
    EXPECT_EQ(vtest::colour_at(sx(w, 5), bottom - 9), 0);

    // Labels sit on one row just above the major ticks (5 rows high here):
    // glyph tops 8 + 5 + 3 rows above the bottom edge.
    const int label_top = bottom - 16;
    // "mean" centred on the mean: the column of 5 less 16, less the 4 of
    // the glyph point.
    const int mean_col = static_cast<int>(std::trunc((5 - w->wx_min) / w->x_per_px));
    EXPECT_EQ(vtest::text_at(w->left + kOriginX + mean_col - 20, label_top, 4, WHITE), "mean");
    // The x tick labels in cyan, each centred on its tick.
    const int col0 = static_cast<int>(std::trunc((0 - w->wx_min) / w->x_per_px));
    const int col10 = static_cast<int>(std::trunc((10 - w->wx_min) / w->x_per_px));
    EXPECT_EQ(vtest::text_at(w->left + kOriginX + col0 - 4, label_top, 1, CYAN), "0");
    EXPECT_EQ(vtest::text_at(w->left + kOriginX + col10 - 12, label_top, 2, CYAN), "10");
    // The y tick labels 0 to 3 in cyan, right of the ticks on the left edge.
    const int reach = static_cast<int>(std::trunc(0.02 * 13 / w->x_per_px));
    for (int v = 0; v <= 3; ++v) {
        SCOPED_TRACE(testing::Message() << "y label " << v);
        const int row = static_cast<int>(std::trunc((v + 0.3) / w->y_per_px));
        EXPECT_EQ(vtest::text_at(w->left + kOriginX + reach + 4, bottom - row - 3, 1, CYAN),
                  std::to_string(v));
    }

    // The sample figures on the last two rows of the parameter panel.
    EXPECT_EQ(vtest::window_text(param_window, 18, WHITE), "mean = 5");
    EXPECT_EQ(vtest::window_text(param_window, 19, WHITE), "variance = 11");
}

// Whether a text stands in cyan somewhere along a row of glyph tops.
bool cyan_text_on_row(int top, const std::string& text) {
    const area a = graph_area();
    const int n = static_cast<int>(text.size());
    for (int x = a.x1; x + 8 * n - 1 <= a.x2; ++x) {
        if (vtest::text_at(x, top, n, CYAN) == text) return true;
    }
    return false;
}

TEST_F(PlotData, AutomaticScaleKeepsTheDigitsTheDataNeed) {
    // Data whose spread is tiny beside their size: the scale texts, read
    // back, must still give a range beyond the smallest and the largest
    // observation, so each carries the fewest digits (six at least, as
    // "%-g" writes) that keep it on the far side of the data.  10000001 -
    // 0.2 * 2 = 10000000.6 is below 10000001 already as "1e+07"; 10000003.2
    // needs all its digits, since "10000003" is not above 10000003.
    // -2000000.0 + 0.1 * 0.5 is stored as -1999999.94999999995..., whose
    // eight digits "-1999999.9" lie above -2000000.  The x labels, one a
    // unit for the first data, read 10000000 to 10000003, never "1e+07";
    // the labels looked for are those that no tick of the y scale crosses
    // (at the left edge) and "mean" does not cover.
    struct Case {
        const char* what;
        const char* data;
        const char *min_x, *max_x;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"10000001 to 10000003",
         "10000001\n10000003\n10000002\n",
         "1e+07",
         "10000003.2",
         {"10000001", "10000003"}},
        {"1.000001 to 1.000003",
         "1.000001\n1.000002\n1.000003\n",
         "1",
         "1.0000032",
         {"1.000001", "1.000003"}},
        {"-2000000.5 to -2000000",
         "-2000000.5\n-2000000.25\n-2000000.0\n",
         "-2000001",
         "-1999999.9",
         {"-2000000.5", "-2000000"}},
        // Ordinary data keep the texts of "%-g".
        {"0 to 10", kZeroToTen, "-2", "11", {"10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_with(c.data, "2");
        ASSERT_EQ(plot_data(PLOT_CONTINUOUS), 255);
        EXPECT_STREQ(scale_min_x, c.min_x);
        EXPECT_STREQ(scale_max_x, c.max_x);
        EXPECT_STREQ(scale_min_y, c.data == kZeroToTen ? "-0.6" : "-0.2");
        EXPECT_STREQ(scale_max_y, c.data == kZeroToTen ? "6.6" : "2.2");
        // Both bars stand in the window, each with its white dot.
        const window* w = graph_window;
        for (const freq_bin* b = freq_dist->bins; b != nullptr; b = b->next) {
            SCOPED_TRACE(testing::Message() << "bin at " << b->x);
            EXPECT_GE(b->lo, w->wx_min);
            EXPECT_LE(b->lo + freq_dist->bin_width, w->wx_max);
            EXPECT_EQ(vtest::colour_at(sx(w, b->x), sy(w, b->count)), WHITE);
        }
        const int label_top = w->bottom + kOriginY - 16;
        for (const std::string& label : c.labels) {
            EXPECT_TRUE(cyan_text_on_row(label_top, label)) << label;
        }
        EXPECT_FALSE(cyan_text_on_row(label_top, "1e+07"));
    }
}

TEST_F(PlotData, DataWiderThanTheDoublesAreRefused) {
    // The span of the data, or of the automatic range around them, passes
    // the largest double: a message and no plot, and nothing left to fit.
    struct Case {
        const char* what;
        const char* data;
        const char* message;
    };
    const Case cases[] = {
        {"span", "-1e308\n1e308\n", "The data range from -1e+308 to 1e+308 is too wide to plot."},
        {"margins", "0\n1.5e308\n", "The data range from 0 to 1.5e+308 is too wide to plot."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_with(c.data, "20");
        EXPECT_EQ(vtest::status_of([] { plot_data(PLOT_CONTINUOUS); }), 255);
        // The message wraps onto the box's second row.
        EXPECT_EQ(error_message() + " " + vtest::trimmed(vtest::text_at(116, 113, 50, YELLOW)),
                  c.message);

        start_with(c.data, "20", "key Enter\n");
        EXPECT_EQ(plot_data(PLOT_CONTINUOUS), 0);
        EXPECT_EQ(freq_dist, nullptr);
        EXPECT_TRUE(graph_is_blank());
    }
}

TEST_F(PlotData, DiscreteDataShowLinesWithDotsAndNoOutlines) {
    start_with("0\n1\n1\n3\n", "20");
    ASSERT_EQ(plot_data(PLOT_DISCRETE), 255);
    const window* w = graph_window;
    EXPECT_STREQ(bins_text, "4");
    EXPECT_EQ(freq_dist->kind, PLOT_DISCRETE);

    struct Value {
        double x, count;
    };
    const Value values[] = {{0, 1}, {1, 2}, {3, 1}};
    for (const Value& v : values) {
        SCOPED_TRACE(testing::Message() << "value " << v.x);
        EXPECT_EQ(vtest::colour_at(sx(w, v.x), sy(w, v.count / 2)), DARK_GREY);
        EXPECT_EQ(vtest::colour_at(sx(w, v.x), sy(w, v.count)), WHITE);
    }
    // Dark grey only in the three columns of the values that occur.
    const area a = graph_area();
    for (int x = a.x1; x <= a.x2; ++x) {
        const long grey = vtest::count_colour(x, a.y1, x, a.y2, DARK_GREY);
        if (x == sx(w, 0) || x == sx(w, 1) || x == sx(w, 3)) {
            EXPECT_GT(grey, 0) << "column " << x;
        } else {
            EXPECT_EQ(grey, 0) << "column " << x;
        }
    }

    // Plotting the same again keeps the discrete kind.
    win_clear(graph_window, 0);
    ASSERT_EQ(plot_data(PLOT_SAME), 255);
    EXPECT_EQ(freq_dist->kind, PLOT_DISCRETE);
    EXPECT_EQ(vtest::colour_at(sx(w, 1), sy(w, 1)), DARK_GREY);
}

TEST_F(PlotData, ManualScaleIsReadFromTheScaleTexts) {
    start_with(kZeroToTen, "5");
    manual_scale("-10", "20", "-1", "5");
    ASSERT_EQ(plot_data(PLOT_CONTINUOUS), 255);
    EXPECT_DOUBLE_EQ(graph_window->wx_min, -10);
    EXPECT_DOUBLE_EQ(graph_window->wx_max, 20);
    EXPECT_DOUBLE_EQ(graph_window->wy_min, -1);
    EXPECT_DOUBLE_EQ(graph_window->wy_max, 5);
    EXPECT_STREQ(scale_min_x, "-10");
    EXPECT_EQ(vtest::colour_at(sx(graph_window, 0), sy(graph_window, 1.5)), DARK_GREY);

    // Back to the automatic scale: the texts follow the data again.
    win_clear(graph_window, 0);
    auto_scale = 255;
    ASSERT_EQ(plot_data(PLOT_SAME), 255);
    EXPECT_STREQ(scale_min_x, "-2");
    EXPECT_STREQ(scale_max_x, "11");
}

TEST_F(PlotData, MeanLabelIsKeptInsideTheWindow) {
    struct Case {
        const char* what;
        const char *min_x, *max_x;
        int from_left;  // glyph left of "mean" from the left edge; -1: from the right
    };
    const Case cases[] = {
        {"mean near the right edge ends on it", "-10", "5.2", -1},
        {"mean near the left edge starts on it", "4.9", "20", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_with(kZeroToTen, "5");
        manual_scale(c.min_x, c.max_x, "-0.3", "3.3");
        ASSERT_EQ(plot_data(PLOT_CONTINUOUS), 255);
        const area a = graph_area();
        const int left = c.from_left >= 0 ? a.x1 + c.from_left : a.x2 - 32;
        EXPECT_EQ(vtest::text_at(left, a.y2 - 16, 4, WHITE), "mean");
    }
}

TEST_F(PlotData, ReversedManualRangeIsReportedAndNotDrawn) {
    struct Case {
        const char* what;
        const char *min_x, *max_x, *min_y, *max_y;
    };
    const Case cases[] = {
        {"x reversed", "10", "0", "0", "5"},
        {"y reversed", "-2", "11", "5", "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto set_range = [&c] { manual_scale(c.min_x, c.max_x, c.min_y, c.max_y); };
        // The box waits for Enter; the script ends there, so the box is
        // still showing when the run stops.
        start_with(kZeroToTen, "5");
        set_range();
        EXPECT_EQ(vtest::status_of([] { plot_data(PLOT_CONTINUOUS); }), 255);
        EXPECT_EQ(error_message(), "Bad window scale for scale_grafwin()");

        start_with(kZeroToTen, "5", "key Enter\n");
        set_range();
        EXPECT_EQ(plot_data(PLOT_CONTINUOUS), 0);
        EXPECT_TRUE(graph_is_blank());
        EXPECT_NE(freq_dist, nullptr) << "the histogram is built";
    }
}

TEST_F(PlotData, RefusedBinCountsDrawNothingAndLoseNothing) {
    struct Case {
        const char* bins;
        const char* message;
        bool fits_kept;  // a count never handed to the build voids no fit
    };
    const Case cases[] = {
        {"0", "Number of bins must be greater than 0.", false},
        {"-3", "Number of bins must be greater than 0.", false},
        {"-99999", "Number of bins must be greater than 0.", false},
        {"32768", "Number of bins must be at most 32767.", true},
        {"40000", "Number of bins must be at most 32767.", true},
        {"99999999999", "Number of bins must be at most 32767.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bins);
        start_with(kZeroToTen, c.bins);
        EXPECT_EQ(vtest::status_of([] { plot_data(PLOT_CONTINUOUS); }), 255);
        EXPECT_EQ(error_message(), c.message);

        start_with(kZeroToTen, c.bins, "key Enter\n");
        last_numbins = 5;
        fit_table.mse[DT_NORMAL] = 0.25;
        EXPECT_EQ(plot_data(PLOT_CONTINUOUS), 0);
        EXPECT_TRUE(graph_is_blank());
        EXPECT_EQ(freq_dist, nullptr);
        EXPECT_STREQ(bins_text, c.bins);
        EXPECT_EQ(raw_count(raw_list), 11);
        if (c.fits_kept) {
            EXPECT_EQ(fit_table.mse[DT_NORMAL], 0.25);
        }
    }
}

TEST_F(PlotData, NoDataIsReported) {
    boot_fresh("", /*mouse=*/false);
    vtest::start();
    EXPECT_EQ(vtest::status_of([] { plot_data(PLOT_CONTINUOUS); }), 255);
    EXPECT_EQ(error_message(), "There is no data to plot.");

    boot_fresh("key Enter\n", /*mouse=*/false);
    vtest::start();
    EXPECT_EQ(plot_data(PLOT_CONTINUOUS), 0);
    EXPECT_TRUE(graph_is_blank());
    EXPECT_EQ(freq_dist, nullptr);
}

TEST_F(PlotData, EmptyManualRangeDrawsNoMeanAndNoPanelLines) {
    start_with(kZeroToTen, "5");
    manual_scale("3", "3", "0", "5");
    EXPECT_EQ(plot_data(PLOT_CONTINUOUS), 0);
    EXPECT_TRUE(graph_is_blank());
    EXPECT_EQ(vtest::window_text(param_window, 18, WHITE), "");
    EXPECT_EQ(vtest::window_text(param_window, 19, WHITE), "");
}

TEST_F(PlotData, ScaleTextsAtTheLimitsOfDoublesDrawWithoutFaults) {
    struct Case {
        const char* what;
        const char *min_x, *max_x;
        bool x_labels;
    };
    const Case cases[] = {
        {"infinite right end", "-2", "1e999", false},
        {"range wider than the doubles", "-1e308", "1e308", false},
        {"narrow range far from zero", "1e15", "1.0000000001e15", false},
        {"ordinary range", "-2", "11", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_with(kZeroToTen, "5");
        manual_scale(c.min_x, c.max_x, "-0.3", "3.3");
        plot_data(PLOT_CONTINUOUS);
        // The strip of the x tick labels, right of where y labels can be.
        const area a = graph_area();
        const long cyan = vtest::count_colour(a.x1 + 40, a.y2 - 16, a.x2, a.y2 - 9, CYAN);
        if (c.x_labels) {
            EXPECT_GT(cyan, 0);
        } else {
            EXPECT_EQ(cyan, 0);
        }
    }
}

// A Poisson curve over data from 0 to 10 with the automatic x range -2 to
// 11: dashes at the integers where the probability is defined.
TEST_F(WinFunc, DiscreteCurveIsDashesAtTheIntegers) {
    start_with(kZeroToTen, "5");
    ASSERT_EQ(plot_data(PLOT_CONTINUOUS), 255);
    const window* w = graph_window;
    fit_table.p1[DT_POISSON] = 5;
    fit_table.mag[DT_POISSON] = 11;
    ASSERT_EQ(win_func(graph_window, DT_POISSON, &fit_table, GREEN), 255);
    for (int k = 0; k <= 10; ++k) {
        SCOPED_TRACE(testing::Message() << "k = " << k);
        double p = 0;
        ASSERT_EQ(fval(DT_POISSON, k, &fit_table, 0, &p), 255);
        EXPECT_EQ(vtest::colour_at(sx(w, k), sy(w, p)), GREEN);
        // 0.2 world units wide, centred on k: nothing half a unit away.
        EXPECT_NE(vtest::colour_at(sx(w, k - 0.5), sy(w, p)), GREEN);
        EXPECT_NE(vtest::colour_at(sx(w, k + 0.5), sy(w, p)), GREEN);
    }
    // Nothing left of 0, where the probability is undefined, and nothing at
    // the right end of the range.
    const area a = graph_area();
    EXPECT_EQ(vtest::count_colour(a.x1, a.y1, sx(w, -0.2) - 1, a.y2, GREEN), 0);
    EXPECT_EQ(vtest::count_colour(sx(w, 10.2) + 1, a.y1, a.x2, a.y2, GREEN), 0);
}

TEST_F(WinFunc, ContinuousCurveLeavesGapsWhereTheDensityIsUndefined) {
    start_with(kZeroToTen, "5");
    ASSERT_EQ(plot_data(PLOT_CONTINUOUS), 255);
    const window* w = graph_window;
    // Exponential, defined from 0 up: 1.5 exp(-x / 2) in bin-count units.
    fit_table.p1[DT_EXPONENTIAL] = 0.5;
    fit_table.mag[DT_EXPONENTIAL] = 3;
    ASSERT_EQ(win_func(graph_window, DT_EXPONENTIAL, &fit_table, GREEN), 255);
    const area a = graph_area();
    EXPECT_EQ(vtest::count_colour(a.x1, a.y1, sx(w, 0) - 1, a.y2, GREEN), 0)
        << "no line to zero left of the domain";
    for (double x : {0.5, 2.0, 5.0, 10.0}) {
        SCOPED_TRACE(testing::Message() << "x = " << x);
        const int col = sx(w, x);
        const int row = sy(w, 1.5 * std::exp(-x / 2));
        EXPECT_GT(vtest::count_colour(col, row - 2, col, row + 2, GREEN), 0);
    }
}

TEST_F(WinFunc, WindowsWithoutScaleOrPixelsDrawNothing) {
    boot_fresh("", /*mouse=*/false);
    vtest::start();
    fit_table.p1[DT_NORMAL] = 0;
    fit_table.p2[DT_NORMAL] = 1;
    fit_table.mag[DT_NORMAL] = 1;
    fit_table.p1[DT_POISSON] = 3;
    fit_table.mag[DT_POISSON] = 1;
    // The graph window has no scale before the first plot.
    EXPECT_EQ(win_func(graph_window, DT_NORMAL, &fit_table, GREEN), 0);

    struct Case {
        const char* what;
        int16_t type;
        double x_min, x_max;
    };
    const Case cases[] = {
        // Steps smaller than the spacing of doubles at 1e20 would never
        // move x along.
        {"continuous, far narrower than the doubles near it", DT_NORMAL, 1e20, 1e20 + 1e6},
        {"discrete, starting beyond the 16-bit integers", DT_POISSON, 1e6, 1e6 + 100},
        // The walk ends at the last 16-bit integer rather than at 1e15.
        {"discrete, ending far beyond them", DT_POISSON, -5, 1e15},
        {"continuous, infinite end", DT_NORMAL, 0, std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every value of these curves lies below 1: nothing may be drawn.
        ASSERT_EQ(scale_grafwin(graph_window, c.x_min, 1, c.x_max, 2), 255);
        EXPECT_EQ(win_func(graph_window, c.type, &fit_table, GREEN), 255);
        EXPECT_EQ(graph_pixels(GREEN), 0);
    }
}

TEST_F(WinFunc, NullWindowIsReported) {
    boot_fresh("", /*mouse=*/false);
    vtest::start();
    EXPECT_EQ(vtest::status_of([] { win_func(nullptr, DT_NORMAL, &fit_table, GREEN); }), 255);
    EXPECT_EQ(error_message(), "No window ptr in win_func()");

    boot_fresh("key Enter\n", /*mouse=*/false);
    vtest::start();
    EXPECT_EQ(win_func(nullptr, DT_NORMAL, &fit_table, GREEN), 0);
}

TEST_F(PlotTitles, TitlesAndLabelsInTheirWindows) {
    boot_fresh("", /*mouse=*/false);
    vtest::start();
    set_field_text(graph_title, "Rainfall");
    set_field_text(graph_subtitle, "June 1987");
    set_field_text(x_label, "millimetres");
    set_field_text(y_label, "ABCDEFGHIJ");
    ASSERT_EQ(plot_titles(), 255);
    EXPECT_EQ(vtest::trimmed(vtest::window_text(title_window, 0, YELLOW)), "Rainfall");
    EXPECT_EQ(vtest::trimmed(vtest::window_text(title_window, 1, YELLOW)), "June 1987");
    // Centred in 43 columns: (43 - 8) / 2 = 17 blanks before the title.
    EXPECT_EQ(vtest::window_text(title_window, 0, YELLOW), std::string(17, ' ') + "Rainfall");
    EXPECT_EQ(vtest::trimmed(vtest::window_text(xlabel_window, 0, YELLOW)), "millimetres");
    // Ten characters fill rows 15 to 24 of the 40.
    for (int row = 0; row < 40; ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        const std::string expected =
            row >= 15 && row <= 24 ? std::string(1, static_cast<char>('A' + row - 15)) : "";
        EXPECT_EQ(vtest::window_text(ylabel_window, row, YELLOW), expected);
    }
}

TEST_F(PlotTitles, LongTextsWrapOrAreCutAtTheWindowEnd) {
    boot_fresh("", /*mouse=*/false);
    vtest::start();
    // 50 characters: the title wraps onto the second row, and the subtitle
    // that would follow it has no row left.
    set_field_text(graph_title, "Monthly rainfall at the observatory on the hill xx");
    set_field_text(graph_subtitle, "subtitle");
    set_field_text(y_label, std::string(45, 'Y').c_str());
    // Old titles go.
    set_field_text(x_label, "");
    eputs_window(xlabel_window, "old label", YELLOW, 0);
    ASSERT_EQ(plot_titles(), 255);
    EXPECT_EQ(vtest::trimmed(vtest::window_text(title_window, 0, YELLOW)),
              "Monthly rainfall at the observatory on the");
    EXPECT_EQ(vtest::trimmed(vtest::window_text(title_window, 1, YELLOW)), "hill xx");
    EXPECT_EQ(vtest::window_text(xlabel_window, 0, YELLOW), "");
    // A label over 40 characters starts on row 0 and its last 5 are lost.
    for (int row = 0; row < 40; ++row) {
        EXPECT_EQ(vtest::window_text(ylabel_window, row, YELLOW), "Y") << "row " << row;
    }
}

}  // namespace
