// The Compare report on the headless machine: the lines a person reads in
// the window while it waits, the best fit in white and the others in light
// grey.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/program.h"
#include "core/state.h"
#include "data/freq.h"
#include "data/rawlist.h"
#include "machine/console.h"
#include "machine/memory.h"
#include "stats/estimate.h"
#include "stats/fval.h"
#include "support/context.h"
#include "support/harness.h"
#include "support/screen.h"

namespace {

using vtest::trimmed;

// The report's window: 32 columns by 21 rows at screen (192, 104); the
// glyph of column c, row r has its top-left at (196 + 8c, 109 + 8r).
std::string report_row(int row, int colour) {
    return trimmed(vtest::text_at(196, 109 + 8 * row, 32, colour));
}

struct Report {
    std::vector<std::string> heading;  // rows 0 and 1, yellow
    std::vector<std::string> white;    // rows 3 to 20
    std::vector<std::string> grey;
};

void boot(const std::string& script, bool mouse) {
    vtest::boot(script, mouse);
    vtest::start();
}

// Runs the report and reads it the first time it waits for the user.
Report read_report(vtest::Watch* watch, int16_t* result) {
    Report r;
    watch->on_wait([&r] {
        if (!r.heading.empty()) return;
        r.heading = {report_row(0, 14), report_row(1, 14)};
        for (int row = 3; row <= 20; ++row) {
            r.white.push_back(report_row(row, 15));
            r.grey.push_back(report_row(row, 7));
        }
    });
    *result = compare_report();
    watch->on_wait(nullptr);
    return r;
}

std::string padded(const char* name) {
    char text[64];
    snprintf(text, sizeof text, "%-20s", name);
    return trimmed(text);
}

std::string with_mse(const char* name, double mse) {
    char text[64];
    snprintf(text, sizeof text, "%-20s%-g", name, mse);
    return text;
}

class CompareReport : public vtest::Context {};

TEST_F(CompareReport, LinesAndTheBestFit) {
    struct Case {
        const char* what;
        std::vector<std::pair<int16_t, double>> mse;  // the rest stay -1
        int16_t best;                                 // 0: none
    };
    const Case cases[] = {
        {"nothing fitted", {}, 0},
        {"only Normal", {{DT_NORMAL, 2.5}}, DT_NORMAL},
        {"a tie goes to the earlier",
         {{DT_PARETO, 1.25}, {DT_EXPONENTIAL, 1.25}, {DT_NORMAL, 3}},
         DT_PARETO},
        {"the smallest wins",
         {{DT_RECTANGULAR, 7}, {DT_GEOMETRIC, 0.004}, {DT_GAMMA, 12.5}},
         DT_GEOMETRIC},
        {"a perfect fit is not 'none'", {{DT_BETA, 3.5}, {DT_WEIBULL, 0}}, DT_WEIBULL},
        {"a failed mse reads as not fitted", {{DT_NORMAL, -1.0}, {DT_GAMMA, 4}}, DT_GAMMA},
        {"large values",
         {{DT_DOUBLE_EXPONENTIAL, 1234567}, {DT_CHI_SQUARE, 2.5e-7}},
         DT_CHI_SQUARE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot("idle\nkey Enter\n", false);
        for (const auto& [t, m] : c.mse) fit_table.mse[t] = m;
        vtest::Watch watch;
        std::vector<uint8_t> before = vtest::screen_snapshot();
        int16_t result = 0;
        Report r = read_report(&watch, &result);
        EXPECT_EQ(result, 255);
        // The window has closed and what lay beneath is back.
        EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);

        ASSERT_EQ(r.heading.size(), 2u);
        EXPECT_EQ(r.heading[0], "Mean Squared Error for");
        EXPECT_EQ(r.heading[1], "Distributions");
        for (int16_t t = 1; t <= NUM_DIST_TYPES; ++t) {
            SCOPED_TRACE(dist_names[t - 1]);
            double m = fit_table.mse[t];
            std::string expected =
                m == -1.0 ? padded(dist_names[t - 1]) : with_mse(dist_names[t - 1], m);
            const std::string& white = r.white[t - 1];
            const std::string& grey = r.grey[t - 1];
            if (t == c.best) {
                EXPECT_EQ(white, expected);
                EXPECT_EQ(grey, "");
            } else {
                EXPECT_EQ(grey, expected);
                EXPECT_EQ(white, "");
            }
        }
    }
}

TEST_F(CompareReport, AcknowledgedByAClickInside) {
    // With a mouse, a key and a click outside the window leave the report
    // up; only the click inside, the last command, ends it.  The key is
    // never read.
    boot("key Enter\nclick 100 300\nclick 300 200\n", true);
    fit_table.mse[DT_NORMAL] = 1;
    std::vector<uint8_t> before = vtest::screen_snapshot();
    EXPECT_EQ(compare_report(), 255);
    EXPECT_EQ(vtest::host().runner().remaining(), 0u);
    EXPECT_EQ(machine::console_buffered(), 1);
    EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
}

TEST_F(CompareReport, NewBinCountVoidsTheFits) {
    // A real fit shows in the report; after a plot with another number of
    // bins every distribution is listed by name only.
    std::string file = (std::filesystem::temp_directory_path() / "veldrix-compare.txt").string();
    {
        std::ofstream out(file);
        for (int i = 1; i <= 60; ++i) out << (i % 7) + 0.1 * (i % 5) << "\n";
    }
    free_raw_list(&raw_list);
    free_freq_dist(&freq_dist);
    vtest::boot("idle\nkey Enter\nidle\nkey Enter\n", false);
    vtest::start(file.c_str());
    vtest::choose(Analyze::Continuous);
    ASSERT_EQ(fit_command(DT_NORMAL), 255);
    ASSERT_GE(fit_table.mse[DT_NORMAL], 0.0);
    vtest::Watch watch;
    int16_t result = 0;
    Report fitted = read_report(&watch, &result);
    EXPECT_EQ(fitted.white[DT_NORMAL - 1], with_mse("Normal", fit_table.mse[DT_NORMAL]));

    set_field_text(bins_text, "10");
    vtest::choose(Analyze::Continuous);
    Report voided = read_report(&watch, &result);
    for (int16_t t = 1; t <= NUM_DIST_TYPES; ++t) {
        EXPECT_EQ(voided.white[t - 1], "");
        EXPECT_EQ(voided.grey[t - 1], padded(dist_names[t - 1]));
    }
    free_raw_list(&raw_list);
    free_freq_dist(&freq_dist);
}

TEST_F(CompareReport, WindowThatCannotOpen) {
    boot("", false);
    std::vector<uint8_t> before = vtest::screen_snapshot();
    machine::mem_fail_after(0);
    EXPECT_EQ(compare_report(), 0);
    machine::mem_fail_after(-1);
    EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
}

}  // namespace
