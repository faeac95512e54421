// The numbers along the plot's scales, read back from the screen through the
// font as a person reads them: on data of a tiny spread beside their size
// every label is still a number of its scale, clear of its neighbours; on
// the sample files and the textbook data they are the labels of before,
// where they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "app/plot.h"
#include "core/state.h"
#include "data/reader.h"
#include "gfx/window.h"
#include "machine/files.h"
#include "support/context.h"
#include "support/harness.h"
#include "support/scale_labels.h"
#include "support/screen.h"

namespace {

constexpr int CYAN = 3;
constexpr int WHITE = 15;
constexpr int kOriginX = 319;
constexpr int kOriginY = 174;

// Ten values from `start` in steps of `step`, with the seventeen digits that
// give each double back.
std::string ten_values(double start, double step) {
    std::string text;
    char line[40];
    for (int k = 0; k < 10; ++k) {
        std::snprintf(line, sizeof line, "%.17g\n", start + k * step);
        text += line;
    }
    return text;
}

std::string sample(const char* name) {
    return std::string(VELDRIX_SOURCE_DIR) + "/samples/" + name;
}

// A label as a row of the table gives it: its text and the screen column of
// its first cell.
struct Shown {
    std::string text;
    int x;
    bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* os) {
    *os << '"' << s.text << "\" at " << s.x;
}

class AxisLabels : public testing::Test {
  protected:
    void TearDown() override { vtest::release_data(); }
};

// The plot of a data set, from a file (a sample) or from the text of its
// values, continuous or discrete, with the bin count of a fresh start.
void plot(const std::string& file, const std::string& values, int16_t mode) {
    vtest::release_data();
    vtest::boot("", /*mouse=*/false);
    if (!file.empty()) {
        vtest::start(file.c_str());
    } else {
        vtest::start();
        machine::File* stream = machine::file_open_memory(values.data(), values.size());
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(parse_data_stream(stream, &raw_list), 255);
        machine::file_close(stream);
    }
    ASSERT_EQ(plot_data(mode), 255);
}

TEST_F(AxisLabels, EveryNumberOnTheScalesReadsAndTheSamplesReadAsBefore) {
    // Where a row names its labels, they are the ones the program wrote
    // before labels were ever left out (its build of e460e51, whose screens
    // are the same to the pixel for these files), in increasing order, with
    // the screen column of each one's first cell; the x label under the
    // white "mean" is hidden by it, there as before.  Rows without them are
    // the data that wrote their x labels over each other then.
    struct Case {
        const char* what;
        const char* reference;
        std::string file;
        std::string values;
        int16_t mode;
        size_t least_x;  // x labels read at least, beside the one under "mean"
        std::vector<Shown> x_labels;
        std::vector<std::string> y_labels;  // from the bottom up
    };
    const Case cases[] = {
        {"ten values 1.00001 + k 1e-6",
         "x range 1.000008 to 1.00002: ticks 2e-6 (59 pixels) apart from its left end beside "
         "labels of 8 characters (64), so every second tick: 1.000008 from the left edge, "
         "1.000012 centred on its tick 118 pixels in, 1.000016 under \"mean\"",
         "",
         ten_values(1.00001, 1e-6),
         PLOT_CONTINUOUS,
         2,
         {{"1.000008", 283}, {"1.000012", 365}},
         {"0", "0.5", "1"}},
        {"ten values -1.00001 - k 1e-6",
         "the same below zero, labels of 9 characters",
         "",
         ten_values(-1.00001 - 9e-6, 1e-6),
         PLOT_CONTINUOUS,
         2,
         {},
         {"0", "0.5", "1"}},
        {"ten values 1e-300 (1 + k 1e-6)",
         "ticks 59 pixels apart beside labels of 12 or 13 characters",
         "",
         ten_values(1e-300, 1e-306),
         PLOT_CONTINUOUS,
         2,
         {},
         {"0", "0.5", "1"}},
        {"ten values 1e12 + k",
         "no x scale: its ends scaled into the tick band pass 32 bits (nice_scale gives no ticks)",
         "",
         ten_values(1e12, 1),
         PLOT_CONTINUOUS,
         0,
         {},
         {"0", "0.5", "1"}},
        {"ten values 32758 + k, discrete",
         "16-bit integers: labels of 5 characters 59 pixels apart, on every tick",
         "",
         ten_values(32758, 1),
         PLOT_DISCRETE,
         4,
         {},
         {"0", "0.5", "1"}},
        {"the values 0 to 10",
         "the textbook data; the build of e460e51",
         "",
         ten_values(0, 1) + "10\n",
         PLOT_CONTINUOUS,
         2,
         {{"0", 333}, {"10", 598}},
         {"0", "0.5", "1"}},
        {"samples/counts.txt, continuous",
         "the build of e460e51",
         sample("counts.txt"),
         "",
         PLOT_CONTINUOUS,
         4,
         {{"0", 333}, {"2", 394}, {"6", 515}, {"8", 576}},
         {"0", "20", "40"}},
        {"samples/counts.txt, discrete",
         "the build of e460e51",
         sample("counts.txt"),
         "",
         PLOT_DISCRETE,
         4,
         {{"0", 333}, {"2", 394}, {"6", 515}, {"8", 576}},
         {"0", "20", "40"}},
        {"samples/lifetimes.txt",
         "the build of e460e51",
         sample("lifetimes.txt"),
         "",
         PLOT_CONTINUOUS,
         3,
         {{"0", 328}, {"2000", 476}, {"3000", 559}},
         {"0", "5", "10", "15", "20", "25"}},
        {"samples/measurements.txt",
         "the build of e460e51",
         sample("measurements.txt"),
         "",
         PLOT_CONTINUOUS,
         3,
         {{"24.96", 283}, {"24.98", 364}, {"25.02", 535}},
         {"0", "10", "20", "30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " (" << c.reference << ")");
        plot(c.file, c.values, c.mode);
        const window* w = graph_window;
        const int left = w->left + kOriginX;
        const int right = w->right + kOriginX;
        const int top = w->top + kOriginY;
        const int bottom = w->bottom + kOriginY;

        // The x labels' glyph tops are 8 + 5 + 3 rows above the bottom edge
        // (2 % of the y range is 5 rows); "mean" stands on the same row.
        const int row = bottom - 16;
        int mean_x = 0;
        for (int x = left; x + 31 <= right && mean_x == 0; ++x) {
            if (vtest::text_at(x, row, 4, WHITE) == "mean") mean_x = x;
        }
        ASSERT_NE(mean_x, 0);
        // What lies over the x labels: "mean", and the ticks of the y scale
        // below its first label, cyan lines from the left edge 1 % of the x
        // range long (four or five pixels) or 2 % (eight).  In a row with a
        // cyan run of four or more from the left edge, the first five
        // pixels, or all eight of a run of eight, may be a tick's or a
        // label's; no glyph of a number fills a row of eight.
        std::vector<vtest::Cover> covers = {{mean_x, row, mean_x + 31, row + 7, true}};
        for (int y = row; y < row + 8; ++y) {
            int run = 0;
            while (run < 8 && vtest::colour_at(left + run, y) == CYAN) ++run;
            if (run >= 4) covers.push_back({left, y, left + (run == 8 ? 7 : 4), y});
        }
        const std::vector<vtest::ScaleLabel> x_read =
            vtest::row_labels(row, left, right, CYAN, covers);
        // The y labels start 7 + 8 - 4 columns in, above the x labels.
        std::vector<vtest::ScaleLabel> y_read = vtest::column_labels(left + 11, top, row - 8, CYAN);
        std::reverse(y_read.begin(), y_read.end());

        std::vector<Shown> x_shown;
        for (size_t i = 0; i < x_read.size(); ++i) {
            const vtest::ScaleLabel& label = x_read[i];
            SCOPED_TRACE("x label " + label.text);
            x_shown.push_back({label.text, label.x});
            double v = 0;
            ASSERT_TRUE(vtest::label_value(label.text, &v));
            EXPECT_GE(v, w->wx_min - w->x_per_px / 2);
            EXPECT_LE(v, w->wx_max + w->x_per_px / 2);
            if (i > 0) {
                double before = 0;
                ASSERT_TRUE(vtest::label_value(x_read[i - 1].text, &before));
                EXPECT_GT(v, before);
                EXPECT_GE(label.first_lit - x_read[i - 1].last_lit - 1, 1);
            }
        }
        EXPECT_GE(x_read.size(), c.least_x);
        std::vector<std::string> y_shown;
        for (size_t i = 0; i < y_read.size(); ++i) {
            const vtest::ScaleLabel& label = y_read[i];
            SCOPED_TRACE("y label " + label.text);
            y_shown.push_back(label.text);
            double v = 0;
            ASSERT_TRUE(vtest::label_value(label.text, &v));
            EXPECT_GE(v, w->wy_min - w->y_per_px / 2);
            EXPECT_LE(v, w->wy_max + w->y_per_px / 2);
            if (i > 0) {
                double below = 0;
                ASSERT_TRUE(vtest::label_value(y_read[i - 1].text, &below));
                EXPECT_GT(v, below);
                EXPECT_GE(y_read[i - 1].y - (label.y + 7), 1);
            }
        }
        EXPECT_GE(y_read.size(), 2u);
        if (!c.x_labels.empty()) {
            EXPECT_EQ(x_shown, c.x_labels);
        }
        if (!c.y_labels.empty()) {
            EXPECT_EQ(y_shown, c.y_labels);
        }
    }
}

}  // namespace
