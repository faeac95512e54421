// Every item of the Fit menu over data that are huge, tiny, nearly equal,
// negative, single-valued and heavy-tailed, through the running program:
// load, Analyze > Continuous, Fit.  Each fit shows the right parameters or
// says in its message what is wrong; the panel never shows "nan" or "inf";
// and every fit ends by itself (a user who acknowledges each box and never
// presses Escape).
//
// The expected parameter texts were worked apart from the program, in
// Python: the mean and variance of the data as exact fractions of their
// doubles, then the moment formulas of each distribution ("%g" of each);
// the Lognormal from the logarithms of the positive values (math.fsum,
// divisor n); the Triangular's mode from the histogram's highest bin; the
// Weibull's maximum-likelihood root by bisection in Python's decimal
// arithmetic with 60 digits, and a = n / Σ x^b there.  The Weibull's a is
// compared to 2e-3 of its mantissa: the iteration stops once b moves by at
// most 1e-6, which moves a by about ln(x) times that.  Refusals are the
// messages the checks and estimators give for the reason named beside each.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/program.h"
#include "badinput/fit_data.h"
#include "core/state.h"
#include "data/freq.h"
#include "data/rawlist.h"
#include "stats/estimate.h"
#include "stats/fval.h"
#include "support/context.h"
#include "support/harness.h"
#include "support/screen.h"

namespace {

using badinput::cant_fit;
using badinput::count_out;
using badinput::range_out;
using badinput::variance_out;

const char* const DOMAIN = "Ignoring data points that are in undefined domains.";
const char* const NO_MAGNITUDE = "Denominator = 0 in magcalc().";
const char* const NOT_PLOTTED = "Data must be plotted before it can be fit.";
const char* const BINOMIAL_VARIANCE = "Can't calculate Binomial if mean <= variance.";

// What one Fit item gives: its messages, and the parameter lines of the
// panel when it fits (empty when it is refused).  The Weibull's "a" line
// is given as its mantissa and exponent.
struct Cell {
    int16_t type;
    std::vector<std::string> messages;
    std::vector<std::string> lines;
};

struct Row {
    const char* what;
    std::vector<double> data;
    const char* mean_line;  // null: nothing plotted
    const char* variance_line;
    std::vector<Cell> cells;
};

// Space-free text: the box reader joins a message's rows without a blank
// where a row is full to its last column.
std::string squeezed(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c != ' ') out += c;
    }
    return out;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The Weibull's "a = M.MMMMMe-E" (or "a = 0.MMMMMM" where a is an
// ordinary double): mantissa within 2e-3, decimal exponent exact.
bool weibull_a_matches(const std::string& shown, const std::string& expected) {
    if (shown.rfind("a = ", 0) != 0) return false;
    auto split = [](const std::string& line, double* mantissa, long* exponent) {
        const size_t e = line.find('e');
        *mantissa = std::stod(line.substr(4, e == std::string::npos ? e : e - 4));
        *exponent = e == std::string::npos ? 0 : std::stol(line.substr(e + 1));
    };
    double m1 = 0;
    double m2 = 0;
    long e1 = 0;
    long e2 = 0;
    split(shown, &m1, &e1);
    split(expected, &m2, &e2);
    return std::fabs(m1 - m2) <= 2e-3 * m2 && e1 == e2;
}

std::vector<Row> rows() {
    const char* const N2 = "n = 2 must be greater than 4.0.";
    std::vector<Row> r;
    // Values near 1e300: the variance, 7.7e600, is beyond the doubles.
    // Chi-square's k = 3.8e300 gives a density of 0 at every bin; the
    // Poisson takes its factorial at counts of 16 bits.
    r.push_back({"huge",
                 {1e300, 2e300, 3e300, 5e300, 8e300},
                 "mean = 3.8e+300",
                 "variance = 7.7e+600",
                 {{DT_RECTANGULAR, {variance_out(DT_RECTANGULAR)}, {}},
                  {DT_TRIANGULAR, {variance_out(DT_TRIANGULAR)}, {}},
                  {DT_NORMAL, {variance_out(DT_NORMAL)}, {}},
                  {DT_GAMMA, {variance_out(DT_GAMMA)}, {}},
                  {DT_PARETO, {variance_out(DT_PARETO)}, {}},
                  {DT_F, {variance_out(DT_F)}, {}},
                  {DT_BETA, {variance_out(DT_BETA)}, {}},
                  {DT_LOGNORMAL, {}, {"m = 691.872", "r = 0.720318"}},
                  {DT_EXPONENTIAL, {}, {"C = 2.63158e-301"}},
                  {DT_DOUBLE_EXPONENTIAL, {variance_out(DT_DOUBLE_EXPONENTIAL)}, {}},
                  {DT_GUMBEL, {variance_out(DT_GUMBEL)}, {}},
                  {DT_CHI_SQUARE, {NO_MAGNITUDE}, {}},
                  {DT_LOGISTIC, {variance_out(DT_LOGISTIC)}, {}},
                  {DT_T, {variance_out(DT_T)}, {}},
                  {DT_WEIBULL, {}, {"a = 4.212976e-481", "b = 1.5979"}},
                  {DT_BINOMIAL, {BINOMIAL_VARIANCE}, {}},
                  {DT_POISSON, {count_out("1.175e+300")}, {}},
                  {DT_GEOMETRIC, {variance_out(DT_GEOMETRIC)}, {}}}});
    // Four values near 1.6e308: their sum overflows, their mean does not.
    // The Exponential's magnitude, about 1 / (6.25e-309 e^-1), is beyond
    // the doubles.
    r.push_back({"near the largest double",
                 {1.5e308, 1.6e308, 1.6e308, 1.7e308},
                 "mean = 1.6e+308",
                 "variance = 6.66667e+613",
                 {{DT_RECTANGULAR, {variance_out(DT_RECTANGULAR)}, {}},
                  {DT_TRIANGULAR, {variance_out(DT_TRIANGULAR)}, {}},
                  {DT_NORMAL, {variance_out(DT_NORMAL)}, {}},
                  {DT_GAMMA, {variance_out(DT_GAMMA)}, {}},
                  {DT_PARETO, {variance_out(DT_PARETO)}, {}},
                  {DT_F, {variance_out(DT_F)}, {}},
                  {DT_BETA, {variance_out(DT_BETA)}, {}},
                  {DT_LOGNORMAL, {}, {"m = 709.665", "r = 0.0442627"}},
                  {DT_EXPONENTIAL, {range_out(DT_EXPONENTIAL)}, {}},
                  {DT_DOUBLE_EXPONENTIAL, {variance_out(DT_DOUBLE_EXPONENTIAL)}, {}},
                  {DT_GUMBEL, {variance_out(DT_GUMBEL)}, {}},
                  {DT_CHI_SQUARE, {NO_MAGNITUDE}, {}},
                  {DT_LOGISTIC, {variance_out(DT_LOGISTIC)}, {}},
                  {DT_T, {variance_out(DT_T)}, {}},
                  {DT_WEIBULL, {}, {"a = 1.131386e-7711", "b = 25.0182"}},
                  {DT_BINOMIAL, {BINOMIAL_VARIANCE}, {}},
                  {DT_POISSON, {count_out("1.505e+308")}, {}},
                  {DT_GEOMETRIC, {variance_out(DT_GEOMETRIC)}, {}}}});
    // Values near 1e-300: the variance, 7.7e-600, is below the doubles.
    r.push_back({"tiny",
                 {1e-300, 2e-300, 3e-300, 5e-300, 8e-300},
                 "mean = 3.8e-300",
                 "variance = 7.7e-600",
                 {{DT_RECTANGULAR, {variance_out(DT_RECTANGULAR)}, {}},
                  {DT_TRIANGULAR, {variance_out(DT_TRIANGULAR)}, {}},
                  {DT_NORMAL, {variance_out(DT_NORMAL)}, {}},
                  {DT_GAMMA, {variance_out(DT_GAMMA)}, {}},
                  {DT_PARETO, {variance_out(DT_PARETO)}, {}},
                  {DT_F, {variance_out(DT_F)}, {}},
                  {DT_BETA, {variance_out(DT_BETA)}, {}},
                  {DT_LOGNORMAL, {}, {"m = -689.679", "r = 0.720318"}},
                  {DT_EXPONENTIAL, {}, {"C = 2.63158e+299"}},
                  {DT_DOUBLE_EXPONENTIAL, {variance_out(DT_DOUBLE_EXPONENTIAL)}, {}},
                  {DT_GUMBEL, {variance_out(DT_GUMBEL)}, {}},
                  {DT_CHI_SQUARE, {}, {"k = 3.8e-300"}},
                  {DT_LOGISTIC, {variance_out(DT_LOGISTIC)}, {}},
                  {DT_T, {variance_out(DT_T)}, {}},
                  {DT_WEIBULL, {}, {"a = 2.314208e+478", "b = 1.5979"}},
                  {DT_BINOMIAL, {variance_out(DT_BINOMIAL)}, {}},
                  {DT_POISSON, {}, {"C = 3.8e-300"}},
                  {DT_GEOMETRIC, {variance_out(DT_GEOMETRIC)}, {}}}});
    // Nearly equal: M = 10000002, V = 1.  The Gamma's shape M²/V = 1e14
    // puts the logarithms of its density beyond six digits, while the
    // Chi-square's k = 1e7 is still within their reach; the t's
    // k = 2V / (V - 1) is infinite; the Binomial's n = M / p is 1e7
    // trials.  The Pareto's minimum b lies just above the smallest value.
    r.push_back(
        {"nearly equal",
         {10000001, 10000003, 10000002},
         "mean = 1e+07",
         "variance = 1",
         {{DT_RECTANGULAR, {}, {"a = 1e+07", "b = 1e+07"}},
          {DT_TRIANGULAR, {}, {"a = 1e+07", "b = 1e+07", "m = 1e+07"}},
          {DT_NORMAL, {}, {"u = 1e+07", "s = 1"}},
          {DT_GAMMA, {range_out(DT_GAMMA)}, {}},
          {DT_PARETO, {DOMAIN}, {"a = 1e+07", "b = 1e+07"}},
          {DT_F, {cant_fit(DT_F, N2)}, {}},
          {DT_BETA, {cant_fit(DT_BETA, "a = -1e+21 must be greater than 0.0.")}, {}},
          {DT_LOGNORMAL, {}, {"m = 16.1181", "r = 8.16496e-08"}},
          {DT_EXPONENTIAL, {}, {"C = 1e-07"}},
          {DT_DOUBLE_EXPONENTIAL, {}, {"a = 1e+07", "b = 0.707107"}},
          {DT_GUMBEL, {}, {"a = 1e+07", "b = 0.779697"}},
          {DT_CHI_SQUARE, {}, {"k = 1e+07"}},
          {DT_LOGISTIC, {}, {"a = 1e+07", "b = 0.551329"}},
          {DT_T, {range_out(DT_T)}, {}},
          {DT_WEIBULL, {}, {"a = 2.640176e-97647037", "b = 1.39496e+07"}},
          {DT_BINOMIAL, {cant_fit(DT_BINOMIAL, "n = 1e+07 must be at most 32767.")}, {}},
          {DT_POISSON, {count_out("1e+07")}, {}},
          {DT_GEOMETRIC, {cant_fit(DT_GEOMETRIC, "p = 1e+07 must be in interval [0,1]")}, {}}}});
    // All negative: M = -3.4, V = 2.3.  The types defined from 0 up warn
    // of the domain; the Lognormal and the Geometric then have no bin in
    // their domain at all.
    r.push_back(
        {"negative",
         {-5, -4, -4, -3, -1},
         "mean = -3.4",
         "variance = 2.3",
         {{DT_RECTANGULAR, {}, {"a = -6.02679", "b = -0.773215"}},
          {DT_TRIANGULAR, {}, {"a = -6.71504", "b = 0.615038", "m = -4.1"}},
          {DT_NORMAL, {}, {"u = -3.4", "s = 1.51658"}},
          {DT_GAMMA, {DOMAIN, cant_fit(DT_GAMMA, "C = -1.47826 must be greater than 0.0.")}, {}},
          {DT_PARETO, {cant_fit(DT_PARETO, "b = -2.41586 must be greater than 1.0.")}, {}},
          {DT_F, {cant_fit(DT_F, N2)}, {}},
          {DT_BETA, {cant_fit(DT_BETA, "b = -33.0191 must be greater than 0.0.")}, {}},
          {DT_LOGNORMAL, {DOMAIN, NO_MAGNITUDE}, {}},
          {DT_EXPONENTIAL,
           {DOMAIN, cant_fit(DT_EXPONENTIAL, "C = -0.294118 must be greater than 0.0.")},
           {}},
          {DT_DOUBLE_EXPONENTIAL, {}, {"a = -3.4", "b = 1.07238"}},
          {DT_GUMBEL, {}, {"a = -4.08254", "b = 1.18247"}},
          {DT_CHI_SQUARE,
           {DOMAIN, cant_fit(DT_CHI_SQUARE, "k = -3.4 must be greater than 0.0.")},
           {}},
          {DT_LOGISTIC, {}, {"a = -3.4", "b = 0.836132"}},
          {DT_T, {}, {"k = 3.53846"}},
          {DT_WEIBULL,
           {DOMAIN, cant_fit(DT_WEIBULL, "it needs two or more different positive values.")},
           {}},
          {DT_BINOMIAL, {DOMAIN, BINOMIAL_VARIANCE}, {}},
          {DT_POISSON, {DOMAIN, cant_fit(DT_POISSON, "C = -3.4 must be greater than 0.0.")}, {}},
          {DT_GEOMETRIC, {DOMAIN, NO_MAGNITUDE}, {}}}});
    // Heavy-tailed, 1 to 1e8.  The Gamma's shape 0.1 is below 1; the
    // Chi-square with k = 1e7 has a density of 0 at the two non-empty bins;
    // the Weibull iteration as written would jump between two values.
    r.push_back({"heavy-tailed",
                 {1, 2, 3, 5, 10, 30, 100, 1e3, 1e5, 1e8},
                 "mean = 1.00101e+07",
                 "variance = 9.99776e+14",
                 {{DT_RECTANGULAR, {}, {"a = -4.4756e+07", "b = 6.47762e+07"}},
                  {DT_TRIANGULAR, {}, {"a = -6.34123e+07", "b = 9.09426e+07", "m = 2.5e+06"}},
                  {DT_NORMAL, {}, {"u = 1.00101e+07", "s = 3.16192e+07"}},
                  {DT_GAMMA, {}, {"C = 1.00124e-08", "r = 0.100225"}},
                  {DT_PARETO, {DOMAIN}, {"a = 2.04892", "b = 5.12455e+06"}},
                  {DT_F, {cant_fit(DT_F, N2)}, {}},
                  {DT_BETA, {cant_fit(DT_BETA, "a = -1.10134e+07 must be greater than 0.0.")}, {}},
                  {DT_LOGNORMAL, {}, {"m = 5.05515", "r = 5.5353"}},
                  {DT_EXPONENTIAL, {}, {"C = 9.9899e-08"}},
                  {DT_DOUBLE_EXPONENTIAL, {}, {"a = 1.00101e+07", "b = 2.23582e+07"}},
                  {DT_GUMBEL, {}, {"a = -4.22023e+06", "b = 2.46534e+07"}},
                  {DT_CHI_SQUARE, {NO_MAGNITUDE}, {}},
                  {DT_LOGISTIC, {}, {"a = 1.00101e+07", "b = 1.74326e+07"}},
                  {DT_T, {}, {"k = 2"}},
                  {DT_WEIBULL, {}, {"a = 0.2955321", "b = 0.149777"}},
                  {DT_BINOMIAL, {BINOMIAL_VARIANCE}, {}},
                  {DT_POISSON, {count_out("2.5e+06")}, {}},
                  {DT_GEOMETRIC, {}, {"p = 1.00124e-08", "q = 1"}}}});
    // Around 4e12 with a spread of 1e5: the Gamma's shape 6.4e14 and the
    // Chi-square's k = 4e12 put the logarithms of their densities beyond
    // six digits; the Binomial would need 4e12 trials.
    r.push_back(
        {"around 4e12",
         {4e12, 4.0000001e12, 4.0000002e12, 4.0000003e12, 4.0000004e12},
         "mean = 4e+12",
         "variance = 2.5e+10",
         {{DT_RECTANGULAR, {}, {"a = 4e+12", "b = 4e+12"}},
          {DT_TRIANGULAR, {}, {"a = 4e+12", "b = 4e+12", "m = 4e+12"}},
          {DT_NORMAL, {}, {"u = 4e+12", "s = 158114"}},
          {DT_GAMMA, {range_out(DT_GAMMA)}, {}},
          {DT_PARETO, {DOMAIN}, {"a = 2.52982e+07", "b = 4e+12"}},
          {DT_F, {cant_fit(DT_F, N2)}, {}},
          {DT_BETA, {cant_fit(DT_BETA, "a = -2.55932e+27 must be greater than 0.0.")}, {}},
          {DT_LOGNORMAL, {}, {"m = 29.0173", "r = 3.53553e-08"}},
          {DT_EXPONENTIAL, {}, {"C = 2.5e-13"}},
          {DT_DOUBLE_EXPONENTIAL, {}, {"a = 4e+12", "b = 111803"}},
          {DT_GUMBEL, {}, {"a = 4e+12", "b = 123281"}},
          {DT_CHI_SQUARE, {range_out(DT_CHI_SQUARE)}, {}},
          {DT_LOGISTIC, {}, {"a = 4e+12", "b = 87172.8"}},
          {DT_T, {}, {"k = 2"}},
          {DT_WEIBULL, {}, {"a = 2.076305e-397964038", "b = 3.15793e+07"}},
          {DT_BINOMIAL, {cant_fit(DT_BINOMIAL, "n = 4.02516e+12 must be at most 32767.")}, {}},
          {DT_POISSON, {count_out("4e+12")}, {}},
          {DT_GEOMETRIC, {cant_fit(DT_GEOMETRIC, "p = 160 must be in interval [0,1]")}, {}}}});
    // One value three times: no histogram, and every fit says so.
    std::vector<Cell> unplotted;
    for (int16_t t = DT_RECTANGULAR; t <= DT_GEOMETRIC; ++t)
        unplotted.push_back({t, {NOT_PLOTTED}, {}});
    r.push_back({"single-valued", {7, 7, 7}, nullptr, nullptr, unplotted});
    return r;
}

class HostileData : public vtest::Context {};

TEST_F(HostileData, EveryFitGivesTheRightNumberOrSaysWhatIsWrong) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(row.cells.size(), 18u);
        const std::string file = badinput::data_file(row.data);
        for (const Cell& cell : row.cells) {
            SCOPED_TRACE(dist_names[cell.type - 1]);
            free_raw_list(&raw_list);
            free_freq_dist(&freq_dist);
            vtest::boot("", /*mouse=*/false);
            vtest::Watch user(vtest::Watch::User::Enter);
            user.read_cut_words();
            vtest::start(file.c_str());
            vtest::choose(Analyze::Continuous);
            ASSERT_EQ(freq_dist == nullptr, row.mean_line == nullptr);
            user.clear();
            // The fit ends by itself: a poll that never stops would end the
            // program in the box user, which the test would see.
            EXPECT_EQ(vtest::status_of([&] { fit_command(cell.type); }), -1);

            std::vector<std::string> seen;
            std::vector<std::string> wanted;
            for (const std::string& m : user.messages()) seen.push_back(squeezed(m));
            for (const std::string& m : cell.messages) wanted.push_back(squeezed(m));
            EXPECT_EQ(seen, wanted);

            std::vector<std::string> panel;
            for (int r = 0; r < 20; ++r) {
                const std::string text = vtest::trimmed(vtest::window_text(param_window, r, 15));
                EXPECT_EQ(lower(text).find("nan"), std::string::npos) << text;
                EXPECT_EQ(lower(text).find("inf"), std::string::npos) << text;
                if (r < 18 && !text.empty()) panel.push_back(text);
            }
            if (cell.lines.empty()) {
                EXPECT_TRUE(panel.empty()) << panel[0];
            } else {
                // The parameter lines, then "mag = " and "mse = " lines with
                // numbers: a magnitude above 0 (the densities are not
                // negative anywhere) and an mse not below 0.
                ASSERT_EQ(panel.size(), cell.lines.size() + 2);
                for (size_t i = 0; i < cell.lines.size(); ++i) {
                    if (cell.type == DT_WEIBULL && i == 0) {
                        EXPECT_TRUE(weibull_a_matches(panel[i], cell.lines[i]))
                            << panel[i] << " against " << cell.lines[i];
                    } else {
                        EXPECT_EQ(panel[i], cell.lines[i]);
                    }
                }
                const std::string& mag = panel[cell.lines.size()];
                const std::string& err = panel[cell.lines.size() + 1];
                ASSERT_EQ(mag.rfind("mag = ", 0), 0u) << mag;
                ASSERT_EQ(err.rfind("mse = ", 0), 0u) << err;
                EXPECT_GT(std::strtod(mag.c_str() + 6, nullptr), 0.0) << mag;
                EXPECT_GE(std::stod(err.substr(6)), 0.0);
            }
            const std::string mean = vtest::trimmed(vtest::window_text(param_window, 18, 15));
            const std::string variance = vtest::trimmed(vtest::window_text(param_window, 19, 15));
            EXPECT_EQ(mean, row.mean_line != nullptr ? row.mean_line : "");
            EXPECT_EQ(variance, row.variance_line != nullptr ? row.variance_line : "");
        }
    }
    free_raw_list(&raw_list);
    free_freq_dist(&freq_dist);
    badinput::remove_data_files();
}

}  // namespace
