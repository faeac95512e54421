// The Fit commands on the headless machine: real data loaded and plotted,
// then each distribution fitted, and what the user sees: the name in the
// Current Fit field, the green curve over the histogram, the results panel,
// and the messages of the checks.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "app/program.h"
#include "core/state.h"
#include "data/freq.h"
#include "data/rawlist.h"
#include "gfx/window.h"
#include "stats/estimate.h"
#include "stats/fval.h"
#include "support/context.h"
#include "support/harness.h"
#include "support/screen.h"
#include "ui/menu.h"

namespace {

namespace fs = std::filesystem;

const double NaN = std::numeric_limits<double>::quiet_NaN();
const char* const KEEP_ALIVE = "wait 1000000\n";

std::string enters(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "idle\nkey Enter\n";
    return s;
}

// Quantiles of a Weibull distribution of shape 1.7 and scale 3: a smooth
// positive sample, mean about 2.7 and variance about 2.6, scaled.
std::vector<double> sample(double scale) {
    std::vector<double> x;
    const int n = 200;
    for (int i = 0; i < n; ++i) {
        x.push_back(scale * 3.0 * std::pow(-std::log(1.0 - (i + 0.5) / n), 1 / 1.7));
    }
    return x;
}

// Whole numbers k, each `counts[k]` times (plus an offset).
std::vector<double> counted(const std::vector<int>& counts, int offset = 0) {
    std::vector<double> x;
    for (size_t k = 0; k < counts.size(); ++k) {
        for (int i = 0; i < counts[k]; ++i) x.push_back(static_cast<double>(k) + offset);
    }
    return x;
}

// About 100 times the Binomial(10, 0.4) probabilities: mean 4.01, variance
// 2.56; and a Geometric-like set whose variance exceeds its mean.
const std::vector<int> BINOMIAL_COUNTS = {1, 4, 12, 21, 25, 20, 11, 4, 2};
const std::vector<int> GEOMETRIC_COUNTS = {30, 21, 15, 10, 7, 5, 4, 3, 2, 1, 1, 1};

std::string data_file(const std::vector<double>& values) {
    static int serial = 0;
    // ctest runs the tests as processes side by side: each has its own folder.
    fs::path dir = fs::temp_directory_path() / ("veldrix-fit-test-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path p = dir / ("data" + std::to_string(serial++) + ".txt");
    std::ofstream out(p);
    char line[64];
    for (double v : values) {
        snprintf(line, sizeof line, "%.17g\n", v);
        out << line;
    }
    return p.string();
}

class FitCommand : public vtest::Context {
  protected:
    void TearDown() override { vtest::release_data(); }
};

// Boots, loads the values and plots them (Analyze > Continuous or
// Discrete).
void load_and_plot(const std::string& script, const std::vector<double>& values, bool discrete,
                   bool mouse = false) {
    vtest::release_data();
    vtest::boot(script, mouse);
    std::string file = data_file(values);
    vtest::start(file.c_str());
    vtest::choose(discrete ? Analyze::Discrete : Analyze::Continuous);
    ASSERT_NE(freq_dist, nullptr);
}

std::string current_fit() {
    return vtest::text_at(4 + 8 * 14, 18 + 5 + 8 * 3, 20, 15);
}
std::string panel_row(int row) {
    return vtest::window_text(param_window, row, 15);
}

// Green pixels inside the graph window's frame.
long curve_pixels() {
    return vtest::count_colour(283, 49, 638, 324, 2);
}

std::string line(const char* name, double value) {
    char text[80];
    snprintf(text, sizeof text, "%s = %-g", name, value);
    return text;
}

enum source { P1, P2, P3, Q, MAG, MSE };
struct panel_want {
    int row;
    const char* letter;
    source from;
};

double value_of(int16_t t, source s) {
    switch (s) {
        case P1:
            return fit_table.p1[t];
        case P2:
            return fit_table.p2[t];
        case P3:
            return fit_table.p3[t];
        case Q:
            return 1.0 - fit_table.p1[t];
        case MAG:
            return fit_table.mag[t];
        default:
            return fit_table.mse[t];
    }
}

// Rows 1 to 17 hold exactly the given lines; 18 and 19 the mean and the
// variance of the plotted data.
void expect_panel(int16_t t, const std::vector<panel_want>& rows) {
    for (int r = 0; r < 18; ++r) {
        std::string expected;
        for (const panel_want& want : rows) {
            if (want.row == r) expected = line(want.letter, value_of(t, want.from));
        }
        EXPECT_EQ(panel_row(r), expected) << "row " << r;
    }
    EXPECT_EQ(panel_row(18), line("mean", freq_dist->mean));
    EXPECT_EQ(panel_row(19), line("variance", freq_dist->variance));
}

std::vector<panel_want> two_params(const char* first, const char* second) {
    return {{1, first, P1}, {3, second, P2}, {5, "mag", MAG}, {7, "mse", MSE}};
}
std::vector<panel_want> one_param(const char* first) {
    return {{1, first, P1}, {5, "mag", MAG}, {7, "mse", MSE}};
}

const char* const DOMAIN = "Ignoring data points that are in undefined domains.";

TEST_F(FitCommand, EveryDistributionOnRealData) {
    struct Case {
        int16_t type;
        std::vector<double> data;
        bool discrete;
        std::vector<panel_want> rows;
        std::vector<std::string> messages;
    };
    const std::vector<double> w = sample(1.0);
    const std::vector<double> f_data = sample(1.25 / 2.68);
    const Case cases[] = {
        {DT_RECTANGULAR, w, false, two_params("a", "b"), {}},
        {DT_TRIANGULAR,
         w,
         false,
         {{1, "a", P1}, {3, "b", P2}, {5, "m", P3}, {7, "mag", MAG}, {9, "mse", MSE}},
         {}},
        {DT_NORMAL, w, false, two_params("u", "s"), {}},
        {DT_GAMMA, w, false, two_params("C", "r"), {}},
        // The smallest observation lies below the estimated minimum b.
        {DT_PARETO, w, false, two_params("a", "b"), {DOMAIN}},
        {DT_F, f_data, false, two_params("m", "n"), {}},
        {DT_BETA, sample(0.1), false, two_params("a", "b"), {}},
        {DT_LOGNORMAL, w, false, two_params("m", "r"), {}},
        {DT_EXPONENTIAL, w, false, one_param("C"), {}},
        {DT_DOUBLE_EXPONENTIAL, w, false, two_params("a", "b"), {}},
        {DT_GUMBEL, w, false, two_params("a", "b"), {}},
        {DT_CHI_SQUARE, w, false, one_param("k"), {}},
        {DT_LOGISTIC, w, false, two_params("a", "b"), {}},
        {DT_T, w, false, one_param("k"), {}},
        {DT_WEIBULL, w, false, two_params("a", "b"), {}},
        {DT_BINOMIAL,
         counted(BINOMIAL_COUNTS),
         true,
         {{1, "n", P2}, {3, "p", P1}, {5, "q", Q}, {7, "mag", MAG}, {9, "mse", MSE}},
         {}},
        {DT_POISSON, counted(BINOMIAL_COUNTS), true, one_param("C"), {}},
        {DT_GEOMETRIC,
         counted(GEOMETRIC_COUNTS),
         true,
         {{1, "p", P1}, {3, "q", Q}, {7, "mag", MAG}, {9, "mse", MSE}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(dist_names[c.type - 1]);
        load_and_plot(enters(static_cast<int>(c.messages.size())) + KEEP_ALIVE, c.data, c.discrete);
        vtest::Watch watch;
        ASSERT_EQ(curve_pixels(), 0);
        EXPECT_EQ(fit_command(c.type), 255);
        EXPECT_EQ(watch.messages(), c.messages);
        EXPECT_EQ(vtest::trimmed(current_fit()), dist_names[c.type - 1]);
        EXPECT_EQ(fit_table.fitted[c.type], -1);
        EXPECT_GE(fit_table.mse[c.type], 0.0);
        EXPECT_GT(curve_pixels(), 0);
        expect_panel(c.type, c.rows);
    }
}

TEST_F(FitCommand, LimitChecks) {
    // Parameters are put in the table as an estimate that stands for the
    // current histogram, so the estimator hands them on as they are.
    struct Case {
        const char* what;
        int16_t type;
        double p1, p2;
        const char* message;  // null: the fit goes through
    };
    const Case cases[] = {
        {"F with n = 4", DT_F, 5, 4, nullptr},
        {"F with n = 3.9", DT_F, 5, 3.9, "Can't fit F Dist: n = 3.9 must be greater than 4.0."},
        {"F with m = 1", DT_F, 1, 10, "Can't fit F Dist: m = 1 must be greater than 1.0."},
        {"F with n NaN", DT_F, 5, NaN, "Can't fit F Dist: n = nan must be greater than 4.0."},
        {"rectangular reversed", DT_RECTANGULAR, 3, 2,
         "Can't fit Rectangular Dist: b=2 must be greater than 3=a."},
        {"rectangular empty", DT_RECTANGULAR, 2, 2,
         "Can't fit Rectangular Dist: b=2 must be greater than 2=a."},
        {"gamma C NaN", DT_GAMMA, NaN, 2,
         "Can't fit Gamma Dist: C = nan must be greater than 0.0."},
        {"gamma r negative", DT_GAMMA, 1, -1,
         "Can't fit Gamma Dist: r = -1 must be greater than 0.0."},
        {"pareto b = 1", DT_PARETO, 3, 1, "Can't fit Pareto Dist: b = 1 must be greater than 1.0."},
        {"pareto a = 2", DT_PARETO, 2, 1.5,
         "Can't fit Pareto Dist: a = 2 must be greater than 2.0."},
        {"beta a negative", DT_BETA, -0.5, 2,
         "Can't fit Beta Dist: a = -0.5 must be greater than 0.0."},
        {"exponential C = 0", DT_EXPONENTIAL, 0, 0,
         "Can't fit Exponential Dist: C = 0 must be greater than 0.0."},
        {"chi-square k negative", DT_CHI_SQUARE, -1, 0,
         "Can't fit Chi-square Dist: k = -1 must be greater than 0.0."},
        {"t with k = 2", DT_T, 2, 0, nullptr},
        {"t with k = 1.5", DT_T, 1.5, 0, "Can't fit t Dist: k = 1.5 must be greater than 2.0."},
        {"binomial p = 1", DT_BINOMIAL, 1, 10,
         "Can't fit Binomial Dist: p = 1 must be in interval [0,1]"},
        {"binomial p NaN", DT_BINOMIAL, NaN, 10,
         "Can't fit Binomial Dist: p = nan must be in interval [0,1]"},
        {"binomial n = 0", DT_BINOMIAL, 0.5, 0,
         "Can't fit Binomial Dist: n = 0 must be greater than 0.0."},
        {"poisson C = 0", DT_POISSON, 0, 0,
         "Can't fit Poisson Dist: C = 0 must be greater than 0.0."},
        {"geometric p = 0", DT_GEOMETRIC, 0, 0,
         "Can't fit Geometric Dist: p = 0 must be in interval [0,1]"},
        {"geometric p = 1.5", DT_GEOMETRIC, 1.5, 0,
         "Can't fit Geometric Dist: p = 1.5 must be in interval [0,1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Discrete data, 0 to 8, in the domain of every type checked here.
        load_and_plot(enters(1), counted(BINOMIAL_COUNTS), true);
        vtest::Watch watch;
        fit_table.p1[c.type] = c.p1;
        fit_table.p2[c.type] = c.p2;
        fit_table.mag[c.type] = 50;
        fit_table.fitted[c.type] = -1;
        EXPECT_EQ(fit_command(c.type), 255);
        EXPECT_EQ(vtest::trimmed(current_fit()), dist_names[c.type - 1]);
        if (c.message == nullptr) {
            EXPECT_TRUE(watch.messages().empty());
            EXPECT_GT(curve_pixels(), 0);
            EXPECT_GE(fit_table.mse[c.type], 0.0);
            EXPECT_EQ(panel_row(1), line(c.type == DT_F ? "m" : "k", c.p1));
            continue;
        }
        ASSERT_EQ(watch.messages().size(), 1u);
        EXPECT_EQ(watch.messages()[0], c.message);
        // Refused: no curve, no mse, no parameter lines; mean and variance.
        EXPECT_EQ(curve_pixels(), 0);
        EXPECT_EQ(fit_table.mse[c.type], -1.0);
        expect_panel(c.type, {});
    }
}

TEST_F(FitCommand, ChecksOfTheData) {
    struct Case {
        const char* what;
        int16_t type;
        std::vector<double> data;
        bool discrete;
        std::vector<std::string> messages;
        bool curve;
    };
    const Case cases[] = {
        // Only informs: the fit goes on over the data as they are.
        {"exponential below 0",
         DT_EXPONENTIAL,
         counted(GEOMETRIC_COUNTS, -2),
         true,
         {DOMAIN},
         true},
        {"lognormal with 0", DT_LOGNORMAL, counted(GEOMETRIC_COUNTS), true, {DOMAIN}, true},
        {"beta above 1", DT_BETA, sample(0.2), false, {DOMAIN}, true},
        // Stops the fit before the estimator.
        {"binomial mean = variance",
         DT_BINOMIAL,
         {0, 1, 2},
         true,
         {"Can't calculate Binomial if mean <= variance."},
         false},
        {"binomial mean < variance",
         DT_BINOMIAL,
         counted(GEOMETRIC_COUNTS),
         true,
         {"Can't calculate Binomial if mean <= variance."},
         false},
        // Both: the domain message, then the variance check.  (Discrete data
        // round -1 to 0, so the data start at -2.)
        {"binomial below 0 and wide",
         DT_BINOMIAL,
         counted(GEOMETRIC_COUNTS, -2),
         true,
         {DOMAIN, "Can't calculate Binomial if mean <= variance."},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load_and_plot(enters(static_cast<int>(c.messages.size())), c.data, c.discrete);
        vtest::Watch watch;
        int status = vtest::status_of([&c] { EXPECT_EQ(fit_command(c.type), 255); });
        ASSERT_EQ(status, -1) << "boxes: " << ::testing::PrintToString(watch.messages());
        EXPECT_EQ(watch.messages(), c.messages);
        EXPECT_EQ(curve_pixels() > 0, c.curve);
        EXPECT_EQ(fit_table.mse[c.type] >= 0, c.curve);
        EXPECT_EQ(fit_table.fitted[c.type], c.curve ? -1 : 0);
        EXPECT_EQ(vtest::trimmed(current_fit()), dist_names[c.type - 1]);
        EXPECT_EQ(panel_row(18), line("mean", freq_dist->mean));
    }
}

TEST_F(FitCommand, NothingPlotted) {
    vtest::release_data();
    vtest::boot(enters(1), false);
    vtest::start();
    vtest::Watch watch;
    EXPECT_EQ(fit_command(DT_NORMAL), 255);
    ASSERT_EQ(watch.messages().size(), 1u);
    EXPECT_EQ(watch.messages()[0], "Data must be plotted before it can be fit.");
    EXPECT_EQ(vtest::trimmed(current_fit()), "Normal");
    for (int r = 0; r < 20; ++r) EXPECT_EQ(panel_row(r), "") << "row " << r;
    EXPECT_EQ(fit_table.mse[DT_NORMAL], -1.0);
}

TEST_F(FitCommand, RefitAndSecondCurve) {
    load_and_plot("", sample(1.0), false);
    ASSERT_EQ(fit_command(DT_NORMAL), 255);
    double first_mse = fit_table.mse[DT_NORMAL];

    // The same fit again draws its curve again and recomputes its mse.
    fit_table.mse[DT_NORMAL] = 99;
    win_clear(graph_window, 0);
    ASSERT_EQ(curve_pixels(), 0);
    ASSERT_EQ(fit_command(DT_NORMAL), 255);
    EXPECT_GT(curve_pixels(), 0);
    EXPECT_EQ(fit_table.mse[DT_NORMAL], first_mse);
    EXPECT_EQ(panel_row(7), line("mse", first_mse));

    // A second distribution over the first: both curves stay, and the panel
    // and the Current Fit field show the second.
    vtest::choose(Analyze::Continuous);
    ASSERT_EQ(fit_command(DT_NORMAL), 255);
    long normal_pixels = curve_pixels();
    std::vector<uint8_t> normal_only = vtest::screen_snapshot();
    ASSERT_EQ(fit_command(DT_LOGISTIC), 255);
    std::vector<uint8_t> both = vtest::screen_snapshot();
    long kept = 0;
    for (int y = 49; y <= 324; ++y) {
        for (int x = 283; x <= 638; ++x) {
            size_t i = static_cast<size_t>(y) * 640 + static_cast<size_t>(x);
            if (normal_only[i] == 2 && both[i] == 2) ++kept;
        }
    }
    EXPECT_EQ(kept, normal_pixels);
    EXPECT_GT(curve_pixels(), normal_pixels);
    EXPECT_EQ(vtest::trimmed(current_fit()), "Logistic");
    EXPECT_EQ(panel_row(1), line("a", fit_table.p1[DT_LOGISTIC]));
}

TEST_F(FitCommand, FailedFitEmptiesThePanel) {
    // A Triangular fit fills rows 1 to 9; a refused fit after it leaves only
    // the mean and the variance.
    load_and_plot(enters(1), sample(1.0), false);
    ASSERT_EQ(fit_command(DT_TRIANGULAR), 255);
    ASSERT_NE(panel_row(9), "");
    vtest::Watch watch;
    fit_table.p1[DT_T] = 1;
    fit_table.fitted[DT_T] = -1;
    EXPECT_EQ(fit_command(DT_T), 255);
    ASSERT_EQ(watch.messages().size(), 1u);
    expect_panel(DT_T, {});
    EXPECT_EQ(vtest::trimmed(current_fit()), "t");
}

// The screen row of world y in the graph window.
int graph_row(double y) {
    const window* g = graph_window;
    double yy = (g->wy_max + g->wy_min) - y;
    return static_cast<int>(std::trunc((yy - g->wy_min) / g->y_per_px + 0.5)) + g->top + 174;
}

TEST_F(FitCommand, GumbelAndLogisticCurvesAreDensities) {
    // The curve rises to one peak inside the data and falls back towards
    // the x axis on both sides, as the histogram does; a distribution
    // function would climb to its full height at the right edge instead.
    const int16_t types[] = {DT_GUMBEL, DT_LOGISTIC};
    for (int16_t t : types) {
        SCOPED_TRACE(dist_names[t - 1]);
        load_and_plot("", sample(1.0), false);
        ASSERT_EQ(fit_command(t), 255);
        int top_y = 1000;
        int top_x = -1;
        int left_y = -1;
        int right_y = -1;
        for (int x = 283; x <= 638; ++x) {
            int highest = -1;
            for (int y = 49; y <= 324; ++y) {
                if (vtest::colour_at(x, y) == 2) {
                    highest = y;
                    break;
                }
            }
            if (highest < 0) continue;
            if (left_y < 0) left_y = highest;
            right_y = highest;
            if (highest < top_y) {
                top_y = highest;
                top_x = x;
            }
        }
        ASSERT_GE(top_x, 0);
        int base = graph_row(0.0);
        double height = base - top_y;
        ASSERT_GT(height, 50);
        EXPECT_GT(right_y - top_y, 0.8 * height);
        EXPECT_GT(left_y - top_y, 0.8 * height);
        // The peak stands between the smallest and the largest observation.
        const window* g = graph_window;
        double peak = g->wx_min + (top_x - 319 - g->left) * g->x_per_px;
        EXPECT_GT(peak, freq_dist->xmin);
        EXPECT_LT(peak, freq_dist->xmax);
    }
}

}  // namespace

namespace {

// The number after "= " on a row of the results panel.
double panel_number(int row) {
    const std::string text = panel_row(row);
    const size_t at = text.find("= ");
    return at == std::string::npos ? NaN : std::strtod(text.c_str() + at + 2, nullptr);
}

TEST_F(FitCommand, NumbersOnDataOfOtherSizesAndShapes) {
    // Reference figures from SciPy 1.10.1 over the histogram of 20 bins
    // built as the program builds it (counts by the upper-edge rule, the
    // density at each bin's middle): the magnitude is Σ count·f / Σ f² and
    // the mse the mean of (mag·f − count)² over the non-empty bins.
    //
    // The shaft diameters: x^b overflows in the iteration, which must still
    // end on the maximum-likelihood shape, 2040.782073 (bisection in
    // Python's decimal arithmetic), whose rate a = 7.29854e-2854 lies
    // beyond the doubles; the curve comes from the scale 25.0069358 with
    // weibull_min(c = b, scale).  The iteration stops within 2e-5 of the
    // root, which moves a by 1e-4 of itself and the figures by less.
    {
        vtest::release_data();
        vtest::boot(KEEP_ALIVE, false);
        vtest::start((std::string(VELDRIX_SOURCE_DIR) + "/samples/measurements.txt").c_str());
        vtest::choose(Analyze::Continuous);
        ASSERT_NE(freq_dist, nullptr);
        vtest::Watch watch;
        EXPECT_EQ(fit_command(DT_WEIBULL), 255);
        EXPECT_TRUE(watch.messages().empty()) << watch.messages()[0];
        const std::string a_line = panel_row(1);
        ASSERT_EQ(a_line.rfind("a = 7.29", 0), 0u) << a_line;
        const size_t e = a_line.find("e-2854");
        ASSERT_NE(e, std::string::npos) << a_line;
        EXPECT_NEAR(std::stod(a_line.substr(4, e - 4)), 7.29854, 1e-4 * 7.3) << a_line;
        EXPECT_EQ(panel_row(3), "b = 2040.78");
        EXPECT_NEAR(panel_number(5), 0.772458011954985, 1e-4 * 0.77);
        EXPECT_NEAR(panel_number(7), 18.282681350868028, 1e-4 * 18.3);
        EXPECT_GT(vtest::count_colour(283, 49, 638, 324, 2), 0) << "the curve is drawn";
    }
    // A Gamma of shape below 1, (-ln(1 - u))² at u = (i + 0.5) / 200: the
    // gamma function below 1 comes from the table by Γ(r) = Γ(r + 1) / r,
    // a positive density with a positive magnitude.  SciPy's gamma(a = r,
    // scale = 1/C) gives a magnitude of 897.11527; the table, without
    // interpolation, takes Γ(1.227044) as its Γ(1.23) = 0.91075, and the
    // magnitude takes up the difference: 897.11527 · 0.91075 / Γ(1.227044)
    // = 896.43855.  The mse, of the scaled curve, is SciPy's.
    {
        std::vector<double> x;
        for (int i = 0; i < 200; ++i) x.push_back(std::pow(-std::log(1 - (i + 0.5) / 200), 2));
        load_and_plot(KEEP_ALIVE, x, false);
        vtest::Watch watch;
        EXPECT_EQ(fit_command(DT_GAMMA), 255);
        EXPECT_TRUE(watch.messages().empty()) << watch.messages()[0];
        EXPECT_NEAR(panel_number(1), 0.1150133572542369, 1e-5 * 0.115);
        EXPECT_NEAR(panel_number(3), 0.22704403886439573, 1e-5 * 0.227);
        EXPECT_NEAR(panel_number(5), 896.4385527956675, 2e-5 * 897);
        EXPECT_NEAR(panel_number(7), 95.86485928405392, 2e-5 * 95.9);
    }
}

}  // namespace

namespace {

// The check mark the Fit menu holds for a type.
int16_t fit_mark(int16_t type) {
    const menu_item* it = vtest::item_named(Fit::number, static_cast<int16_t>(type - 1));
    return it == nullptr ? -1 : it->checked;
}

}  // namespace

TEST_F(FitCommand, FitMenuMarksTheTypesFittedForThisHistogram) {
    load_and_plot(KEEP_ALIVE, sample(1.0), false);
    for (int16_t t = DT_RECTANGULAR; t <= DT_GEOMETRIC; ++t) EXPECT_EQ(fit_mark(t), 0) << t;
    ASSERT_EQ(fit_command(DT_NORMAL), 255);
    EXPECT_EQ(fit_mark(DT_NORMAL), 255);
    // A second fit of the same type reuses its estimate and keeps the mark.
    ASSERT_EQ(fit_command(DT_NORMAL), 255);
    EXPECT_EQ(fit_mark(DT_NORMAL), 255);
    ASSERT_EQ(fit_command(DT_GAMMA), 255);
    EXPECT_EQ(fit_mark(DT_GAMMA), 255);
    EXPECT_EQ(fit_mark(DT_NORMAL), 255);
    // The same bin count keeps the fits; another forgets them all.
    vtest::choose(Analyze::Continuous);
    EXPECT_EQ(fit_mark(DT_NORMAL), 255);
    EXPECT_EQ(fit_mark(DT_GAMMA), 255);
    set_field_text(bins_text, "7");
    vtest::choose(Analyze::Continuous);
    for (int16_t t = DT_RECTANGULAR; t <= DT_GEOMETRIC; ++t) EXPECT_EQ(fit_mark(t), 0) << t;
}
