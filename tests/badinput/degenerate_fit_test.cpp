// Data that drive the estimators into their arithmetic faults: a zero
// divisor, the root of a negative number, the logarithm of 0, a Weibull
// iteration started where its first pass divides by 0, one or two distinct
// values, variances beyond the ends of the double range.  Each fit is
// refused with its message or shows what it computed; nothing stops the
// program, and nothing the sanitizers watch for happens on the way.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/program.h"
#include "badinput/fit_data.h"
#include "core/state.h"
#include "data/freq.h"
#include "data/rawlist.h"
#include "gfx/window.h"
#include "stats/estimate.h"
#include "stats/fval.h"
#include "support/context.h"
#include "support/harness.h"
#include "support/screen.h"

namespace {

const char* const DOMAIN = "Ignoring data points that are in undefined domains.";
const char* const NO_MAGNITUDE = "Denominator = 0 in magcalc().";
const char* const NOT_PLOTTED = "Data must be plotted before it can be fit.";
const char* const NO_SHAPE =
    "Can't fit Weibull Dist: it needs two or more different positive values.";

using badinput::data_file;
using badinput::range_out;
using badinput::remove_data_files;
using badinput::variance_out;

// The lists take their records from pools of blocks that a new boot does
// not know about, so they are released before each boot.
std::string panel_row(int row) {
    return vtest::window_text(param_window, row, 15);
}

// Green pixels inside the graph window's frame.
long curve_pixels() {
    return vtest::count_colour(283, 49, 638, 324, 2);
}

// 0 twice, then `spread` values one to a bin at the top of 1000 bins: the
// mode lies far below the mean against the spread, so far that no triangle
// has this mean and variance with the mode at the highest bin.
std::vector<double> mode_far_from_mean() {
    std::vector<double> x = {0, 0};
    for (int i = 0; i < 200; ++i) x.push_back(800.5 + i);
    return x;
}

// The script that answers the boxes of a row: Enter for each box, and
// Escape (where the row says so) for the Weibull iteration that follows the
// first `boxes_before` of them.  Escape is typed with the Enter before it, so
// that it waits in the key buffer for the iteration's first poll.
std::string answers(size_t boxes_before, bool escape, size_t boxes_after) {
    std::string s;
    for (size_t i = 0; i < boxes_before; ++i) {
        s += i + 1 == boxes_before && escape ? "idle\nkey Enter Esc\n" : "idle\nkey Enter\n";
    }
    if (escape && boxes_before == 0) s += "key Esc\n";
    for (size_t i = 0; i < boxes_after; ++i) s += "idle\nkey Enter\n";
    return s + "wait 1000000\n";
}

struct Degenerate {
    const char* what;
    int16_t type;
    std::vector<double> data;
    bool discrete;
    const char* bins;  // the "Number of Bins:" text for the plot
    std::vector<std::string> messages;
    // The parameter panel's rows 0 to 17 when the fit shows what it
    // computed; empty when the fit is refused (no curve, no mse).
    std::vector<std::string> panel;
    // Escape is pressed while the Weibull iteration runs, after this many
    // of the messages have been acknowledged.
    int escape_after = -1;
    // The "Initial b-value (weibull):" text; null leaves the default.
    const char* weibull_b = nullptr;
    // The panel's variance line where it is not "%-g" of the variance (a
    // variance beyond the range of a double); null: "%-g".
    const char* variance_line = nullptr;
};

class DegenerateData : public vtest::Context {};

TEST_F(DegenerateData, EveryEstimatorRefusesOrShowsWhatItComputed) {
    const std::vector<double> mean_one = {0, 1, 2};  // M = 1, V = 1
    const std::vector<double> two = {0, 1};          // M = 0.5, V = 0.5
    const std::vector<double> balanced = {-1, 1};    // M = 0, V = 2
    // Rounded for discrete data to -1 and 2, so one value stays below 0.
    const std::vector<double> balanced_discrete = {-2, 2};      // M = 0, V = 8
    const std::vector<double> above = {1, 2};                   // M = 1.5, V = 0.5
    const std::vector<double> huge = {1e200, 2e200, 3e200};     // V beyond the range
    const std::vector<double> tiny = {1e-300, 2e-300, 3e-300};  // V below the range
    const std::vector<Degenerate> rows = {
        // A zero divisor: 2M / (M - 1) with M = 1 has no 16-bit rounding.
        {"F with a mean of 1",
         DT_F,
         mean_one,
         false,
         "20",
         {"Can't fit F Dist: n = nan must be greater than 4.0."},
         {}},
        {"F on two values",
         DT_F,
         two,
         false,
         "20",
         {"Can't fit F Dist: n = -1 must be greater than 4.0."},
         {}},
        {"t with a variance below 1",
         DT_T,
         two,
         false,
         "20",
         {"Can't fit t Dist: k = -2 must be greater than 2.0."},
         {}},
        // 2V / (V - 1) with V = 1: k is infinite, and so is every gamma
        // function of the density: the arithmetic has left the range.
        {"t with a variance of 1", DT_T, mean_one, false, "20", {range_out(DT_T)}, {}},
        {"t with a variance below the range",
         DT_T,
         tiny,
         false,
         "20",
         {variance_out(DT_T)},
         {},
         -1,
         nullptr,
         "variance = 1e-600"},
        {"Geometric with mean and variance equal",
         DT_GEOMETRIC,
         two,
         true,
         "20",
         {"Can't fit Geometric Dist: p = 1 must be in interval [0,1]"},
         {}},
        {"Geometric with the mean above the variance",
         DT_GEOMETRIC,
         above,
         true,
         "20",
         {"Can't fit Geometric Dist: p = 3 must be in interval [0,1]"},
         {}},
        // p = 0: the probability is 0 wherever it is defined.
        {"Geometric with a mean of 0",
         DT_GEOMETRIC,
         balanced_discrete,
         true,
         "20",
         {DOMAIN, NO_MAGNITUDE},
         {}},
        // The square root of a negative number: no real b.
        {"Triangular with no real root",
         DT_TRIANGULAR,
         mode_far_from_mean(),
         false,
         "1000",
         {NO_MAGNITUDE},
         {}},
        // 1 / M with M = 0: an infinite k, a b and an a that are no numbers.
        {"Beta with a mean of 0",
         DT_BETA,
         balanced,
         false,
         "20",
         {"Can't fit Beta Dist: a = -nan must be greater than 0.0."},
         {}},
        {"Beta on two values",
         DT_BETA,
         two,
         false,
         "20",
         {"Can't fit Beta Dist: a = -0.25 must be greater than 0.0."},
         {}},
        // C = 1 / M with M = 0 is infinite.
        {"Exponential with a mean of 0",
         DT_EXPONENTIAL,
         balanced,
         false,
         "20",
         {DOMAIN, range_out(DT_EXPONENTIAL)},
         {}},
        {"Gamma with a mean of 0",
         DT_GAMMA,
         balanced,
         false,
         "20",
         {DOMAIN, "Can't fit Gamma Dist: C = 0 must be greater than 0.0."},
         {}},
        {"Gamma with a negative mean",
         DT_GAMMA,
         {-2, -1},
         false,
         "20",
         {DOMAIN, "Can't fit Gamma Dist: C = -3 must be greater than 0.0."},
         {}},
        {"Pareto with a mean of 0",
         DT_PARETO,
         balanced,
         false,
         "20",
         {"Can't fit Pareto Dist: b = 0 must be greater than 1.0."},
         {}},
        {"Poisson with a mean of 0",
         DT_POISSON,
         balanced_discrete,
         true,
         "20",
         {DOMAIN, "Can't fit Poisson Dist: C = 0 must be greater than 0.0."},
         {}},
        {"Binomial with mean and variance equal",
         DT_BINOMIAL,
         two,
         true,
         "20",
         {"Can't calculate Binomial if mean <= variance."},
         {}},
        // k = M = 0 passes the limit k >= 0 but not the estimator's own
        // test k > 0: no magnitude is fitted, it stays at its start value
        // 0, and the curve lies on the axis.  Only the bin at 1 is in the
        // domain: its count 1 against the curve's 0.
        {"Chi-square with a mean of 0",
         DT_CHI_SQUARE,
         balanced,
         false,
         "20",
         {DOMAIN},
         {"", "k = 0", "", "", "", "mag = 0", "", "mse = 1"}},
        // The logarithm of 0: only the value 1 takes part, so the spread of
        // the logarithms is 0 and the density is nowhere a number.
        {"Lognormal with one positive value",
         DT_LOGNORMAL,
         two,
         false,
         "20",
         {DOMAIN, NO_MAGNITUDE},
         {}},
        {"Lognormal without a positive value",
         DT_LOGNORMAL,
         {-1, 0},
         false,
         "20",
         {DOMAIN, NO_MAGNITUDE},
         {}},
        // With one positive value, or none, the Weibull has no shape.
        {"Weibull with one positive value", DT_WEIBULL, two, false, "20", {DOMAIN, NO_SHAPE}, {}},
        {"Weibull without a positive value",
         DT_WEIBULL,
         {-2, -1},
         false,
         "20",
         {DOMAIN, NO_SHAPE},
         {}},
        // Started at b = 0 the first pass gives b = n / 0; the estimate
        // still ends on the maximum-likelihood shape, 2.45320 with
        // a = 0.0780136 (bisection in Python's decimal arithmetic), and the
        // magnitude and mse of that density (SciPy weibull_min) over the
        // four non-empty bins, at 1.075, 1.975, 3.025 and 3.925.
        {"Weibull started at b = 0",
         DT_WEIBULL,
         {1, 2, 3, 4},
         false,
         "20",
         {},
         {"", "a = 0.0780136", "", "b = 2.4532", "", "mag = 3.73048", "", "mse = 0.0884602"},
         -1,
         "0"},
        // The variance, 1e400 or 1e-600, is outside the range of a double:
        // the panel writes it from its logarithm, and the methods of
        // moments say they cannot use it.
        {"Normal with a variance beyond the range",
         DT_NORMAL,
         huge,
         false,
         "20",
         {variance_out(DT_NORMAL)},
         {},
         -1,
         nullptr,
         "variance = 1e+400"},
        {"Rectangular with a variance beyond the range",
         DT_RECTANGULAR,
         huge,
         false,
         "20",
         {variance_out(DT_RECTANGULAR)},
         {},
         -1,
         nullptr,
         "variance = 1e+400"},
        {"Normal with a variance below the range",
         DT_NORMAL,
         tiny,
         false,
         "20",
         {variance_out(DT_NORMAL)},
         {},
         -1,
         nullptr,
         "variance = 1e-600"},
        {"Rectangular with a variance below the range",
         DT_RECTANGULAR,
         tiny,
         false,
         "20",
         {variance_out(DT_RECTANGULAR)},
         {},
         -1,
         nullptr,
         "variance = 1e-600"},
    };

    for (const Degenerate& row : rows) {
        SCOPED_TRACE(row.what);
        vtest::release_data();
        const size_t before =
            row.escape_after < 0 ? row.messages.size() : static_cast<size_t>(row.escape_after);
        vtest::boot(answers(before, row.escape_after >= 0, row.messages.size() - before),
                    /*mouse=*/false);
        vtest::start(data_file(row.data).c_str());
        set_field_text(bins_text, row.bins);
        if (row.weibull_b != nullptr) set_field_text(weibull_b_text, row.weibull_b);
        {
            vtest::Watch plot_watch;
            vtest::choose(row.discrete ? Analyze::Discrete : Analyze::Continuous);
            ASSERT_NE(freq_dist, nullptr);
            ASSERT_TRUE(plot_watch.messages().empty()) << plot_watch.messages()[0];
        }
        ASSERT_EQ(curve_pixels(), 0);

        vtest::Watch watch;
        EXPECT_EQ(fit_command(row.type), 255);
        EXPECT_EQ(watch.messages(), row.messages);
        EXPECT_EQ(save_stack, graph_window) << "every box is closed again";
        std::vector<std::string> panel(18);
        for (int r = 0; r < 18; ++r) panel[static_cast<size_t>(r)] = panel_row(r);
        std::vector<std::string> expected = row.panel;
        expected.resize(18);
        EXPECT_EQ(panel, expected);
        if (row.panel.empty()) {
            EXPECT_EQ(curve_pixels(), 0) << "a refused fit draws no curve";
            EXPECT_EQ(fit_table.mse[row.type], -1.0);
        }
        // The mean and the variance are shown whatever the fit did.
        char line[80];
        std::snprintf(line, sizeof line, "mean = %-g", freq_dist->mean);
        EXPECT_EQ(panel_row(18), line);
        std::snprintf(line, sizeof line, "variance = %-g", freq_dist->variance);
        EXPECT_EQ(panel_row(19), row.variance_line != nullptr ? row.variance_line : line);
    }
    vtest::release_data();
    remove_data_files();
}

TEST_F(DegenerateData, OneDistinctValueIsNeverPlottedSoNothingIsFitted) {
    // A single observation, and many of one value: the histogram cannot be
    // built, and every Fit command says so.
    const std::vector<std::vector<double>> data = {{4}, std::vector<double>(50, 4)};
    for (const std::vector<double>& values : data) {
        SCOPED_TRACE(values.size());
        for (int16_t type = DT_RECTANGULAR; type <= DT_GEOMETRIC; ++type) {
            SCOPED_TRACE(dist_names[type - 1]);
            vtest::release_data();
            // The boxes of the failed plot, then the one of the fit.
            vtest::boot(answers(values.size() == 1 ? 3 : 2, false, 0), /*mouse=*/false);
            vtest::start(data_file(values).c_str());
            vtest::choose(Analyze::Continuous);
            ASSERT_EQ(freq_dist, nullptr);
            vtest::Watch watch;
            EXPECT_EQ(fit_command(type), 255);
            EXPECT_EQ(watch.messages(), std::vector<std::string>{NOT_PLOTTED});
            for (int r = 0; r < 20; ++r) EXPECT_EQ(panel_row(r), "") << "row " << r;
            EXPECT_EQ(fit_table.mse[type], -1.0);
        }
    }
    vtest::release_data();
    remove_data_files();
}

}  // namespace
