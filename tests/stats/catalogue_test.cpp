// The catalogue's rows, walked whole: each type finds its own row under the
// name the Fit menu shows, and the exact functions of each row agree with
// the program's density, with each other and with SciPy.
//
// The SciPy references were computed once with SciPy 1.10.1 (Debian
// python3-scipy), in the parametrisations listed in fval_test.cpp (the
// Geometric, counted from 0, is geom(p, loc=-1)), for example
// stats.gamma(2.3, scale=1/0.55).cdf(0.7).

#include "stats/catalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/state.h"
#include "stats/figures.h"
#include "stats/fval.h"
#include "support/context.h"
#include "ui/menu_table.h"

namespace {

const double INF = std::numeric_limits<double>::infinity();

// Relative agreement where the program's density is its product of
// ordinary doubles; 1e-5 where that product takes the gamma function from
// the five-decimal table (Gamma, F, Beta, Chi-square, t), whose rounding is
// below 6e-6; 1e-10 where a factor left the doubles and the density came
// from a sum of logarithms of large terms.
constexpr double TIGHT = 1e-12;
constexpr double TABLE = 1e-5;
constexpr double LOGS = 1e-10;

// A type at fixed parameters, with points well inside its support.
struct RowCase {
    int16_t type;
    dist_params p;
    std::vector<double> xs;
    double tolerance;  // of the program's density against the exact one
};

const std::vector<RowCase>& row_cases() {
    static const std::vector<RowCase> cases = {
        {DT_RECTANGULAR, {2, 4, 0}, {2.1, 3, 3.99}, TIGHT},
        {DT_RECTANGULAR, {-1e3, 5e3, 0}, {-999, 0, 4000}, TIGHT},
        {DT_TRIANGULAR, {0, 4, 1}, {0.5, 1, 2.5, 3.9}, TIGHT},
        {DT_TRIANGULAR, {-2, 3, 3}, {-1, 0.5, 2.9}, TIGHT},  // the mode at the upper end
        {DT_TRIANGULAR, {1, 5, 1}, {1.5, 3, 4.5}, TIGHT},    // and at the lower end
        {DT_NORMAL, {4.2, 2.9, 0}, {-3, 0, 4.2, 6.1, 12}, TIGHT},
        {DT_NORMAL, {-1e3, 0.01, 0}, {-1000.03, -1000, -999.99}, TIGHT},
        {DT_GAMMA, {0.55, 2.3, 0}, {0.3, 0.7, 4, 9, 20}, TABLE},
        {DT_GAMMA, {3, 0.7, 0}, {0.01, 0.2, 1, 2}, TABLE},
        {DT_PARETO, {2.5, 0.4, 0}, {0.41, 0.45, 1, 3, 30}, TIGHT},
        {DT_PARETO, {7, 3, 0}, {3.01, 3.5, 5}, TIGHT},
        {DT_F, {5, 10, 0}, {0.1, 0.3, 1, 2.7, 6}, TABLE},
        {DT_F, {2, 30, 0}, {0.05, 1, 4}, TABLE},
        {DT_BETA, {2, 3, 0}, {0.05, 0.3, 0.8, 0.99}, TABLE},
        {DT_BETA, {0.5, 0.5, 0}, {0.01, 0.5, 0.97}, TABLE},
        {DT_LOGNORMAL, {1.2, 0.8, 0}, {0.5, 0.9, 3, 12, 40}, TIGHT},
        {DT_LOGNORMAL, {-2, 0.3, 0}, {0.06, 0.14, 0.3}, TIGHT},
        {DT_EXPONENTIAL, {0.24, 0, 0}, {0, 0.1, 5, 20}, TIGHT},
        {DT_EXPONENTIAL, {5, 0, 0}, {0.01, 0.3, 1.5}, TIGHT},
        {DT_DOUBLE_EXPONENTIAL, {3.6, 2.1, 0}, {-1, 3.6, 5, 12}, TIGHT},
        {DT_DOUBLE_EXPONENTIAL, {-1, 0.5, 0}, {-2.5, -1, 0.2}, TIGHT},
        {DT_GUMBEL, {3, 2.2, 0}, {-2, 0.5, 3, 11}, TIGHT},
        {DT_GUMBEL, {-10, 0.3, 0}, {-11, -10, -8.5}, TIGHT},
        {DT_CHI_SQUARE, {4.3, 0, 0}, {0.2, 0.8, 4, 15}, TABLE},
        {DT_CHI_SQUARE, {1, 0, 0}, {0.01, 0.5, 3}, TABLE},
        {DT_LOGISTIC, {3.9, 1.6, 0}, {-4, 3.9, 4.5, 10}, TIGHT},
        {DT_LOGISTIC, {0, 0.1, 0}, {-0.5, 0, 0.25}, TIGHT},
        {DT_T, {3.5, 0, 0}, {-6, -1, 0, 1.3, 8}, TABLE},
        {DT_T, {30, 0, 0}, {-3, 0.2, 2}, TABLE},
        // The Weibull's p3 is the scale a^(-1/b) its estimator keeps.
        {DT_WEIBULL, {0.05, 1.8, 5.279619}, {0.5, 1, 5, 9.5}, TIGHT},
        {DT_WEIBULL, {2, 0.6, 0.314980}, {0.01, 0.3, 2}, TIGHT},
        // A shape whose rate 32^-300 lies below the doubles: 0, and the scale.
        {DT_WEIBULL, {0, 300, 32}, {31.5, 31.9, 32.05}, LOGS},
        {DT_BINOMIAL, {0.3, 12, 0}, {0, 1, 3, 7, 12}, TIGHT},
        {DT_BINOMIAL, {0.9, 40, 0}, {25, 36, 40}, TIGHT},
        {DT_POISSON, {3.4, 0, 0}, {0, 1, 3, 10, 20}, TIGHT},
        // Past 170! the factorial leaves the doubles.
        {DT_POISSON, {150, 0, 0}, {120, 150, 171, 200}, LOGS},
        {DT_GEOMETRIC, {0.25, 0, 0}, {0, 1, 4, 15}, TIGHT},
        {DT_GEOMETRIC, {0.9, 0, 0}, {0, 2, 5}, TIGHT},
    };
    return cases;
}

// The ends of a row's support at its parameters (infinite where it has
// none) and whether it is counted in whole numbers.
struct support_ends {
    double low;
    double high;
    bool counts;
};

support_ends ends_of(const dist_row* row, const dist_params& p) {
    switch (row->support) {
        case SUPPORT_NONNEGATIVE:
        case SUPPORT_POSITIVE:
            return {0, INF, false};
        case SUPPORT_UNIT:
            return {0, 1, false};
        case SUPPORT_P1_TO_P2:
            return {p.p1, p.p2, false};
        case SUPPORT_FROM_P2:
            return {p.p2, INF, false};
        case SUPPORT_COUNTS:
            return {0, INF, true};
        case SUPPORT_COUNTS_TO_P2:
            return {0, p.p2, true};
        default:
            return {-INF, INF, false};
    }
}

#define FIT_ITEM_TEXT(name, text) text,
const char* const FIT_MENU[] = {VELDRIX_FIT_ITEMS(FIT_ITEM_TEXT)};
#undef FIT_ITEM_TEXT

class Catalogue : public vtest::Context {};

TEST_F(Catalogue, EveryTypeHasItsRowUnderItsFitMenuName) {
    ASSERT_EQ(sizeof FIT_MENU / sizeof FIT_MENU[0], static_cast<size_t>(NUM_DIST_TYPES));
    for (int16_t t = 1; t <= NUM_DIST_TYPES; ++t) {
        SCOPED_TRACE(t);
        const dist_row* row = dist_row_of(t);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->type, t);
        EXPECT_STREQ(row->name, dist_names[t - 1]);
        EXPECT_STREQ(row->name, FIT_MENU[t - 1]);
        EXPECT_EQ(row->discrete, t == DT_BINOMIAL || t == DT_POISSON || t == DT_GEOMETRIC);
        EXPECT_EQ(row->upper_tail != nullptr, row->discrete);
        EXPECT_EQ(row->survival != nullptr, !row->discrete);
    }
    for (const int t : {0, NUM_DIST_TYPES + 1, -1}) {
        EXPECT_EQ(dist_row_of(static_cast<int16_t>(t)), nullptr) << t;
        const dist_params p{1, 2, 0};
        EXPECT_TRUE(std::isnan(dist_log_density(static_cast<int16_t>(t), &p, 1))) << t;
        EXPECT_TRUE(std::isnan(dist_cdf(static_cast<int16_t>(t), &p, 1))) << t;
    }
    // Parameters that define no distribution have no exact function.
    const dist_params negative_spread{0, -1, 0};
    EXPECT_TRUE(std::isnan(dist_log_density(DT_NORMAL, &negative_spread, 0)));
    EXPECT_TRUE(std::isnan(dist_cdf(DT_NORMAL, &negative_spread, 0)));
}

TEST_F(Catalogue, TheExactDensityIsTheProgramsDensity) {
    for (const RowCase& c : row_cases()) {
        const dist_row* row = dist_row_of(c.type);
        ASSERT_TRUE(row->valid(&c.p));
        fit_table_rec table{};
        table.p1[c.type] = c.p.p1;
        table.p2[c.type] = c.p.p2;
        table.p3[c.type] = c.p.p3;
        for (double x : c.xs) {
            SCOPED_TRACE(testing::Message()
                         << row->name << " " << c.p.p1 << " " << c.p.p2 << " x = " << x);
            double program = 0;
            ASSERT_EQ(fval(c.type, x, &table, 1, &program), 255);
            const double exact = std::exp(row->log_density(&c.p, x));
            ASSERT_GT(exact, 0);
            EXPECT_NEAR(program / exact, 1.0, c.tolerance);
        }
    }
}

TEST_F(Catalogue, DistributionFunctionsRiseFromZeroToOneOverTheSupport) {
    for (const RowCase& c : row_cases()) {
        const dist_row* row = dist_row_of(c.type);
        SCOPED_TRACE(testing::Message() << row->name << " " << c.p.p1 << " " << c.p.p2);
        const support_ends ends = ends_of(row, c.p);
        // Beyond the support the density is 0 and the distribution function
        // stands at 0 below it, at 1 above it; a count below 0 is one that
        // the histogram rounds to -1 or less.
        const double below = ends.counts ? ends.low - 2 : std::nextafter(ends.low, -INF);
        const double above = ends.counts ? ends.high + 1 : std::nextafter(ends.high, INF);
        // Just inside a finite end the density is positive.
        const double width = std::isfinite(ends.high - ends.low) ? ends.high - ends.low : 1;
        const double low_inside = ends.counts ? ends.low : ends.low + width * 1e-9;
        const double high_inside = ends.counts ? ends.high : ends.high - width * 1e-9;
        if (std::isfinite(ends.low)) {
            EXPECT_TRUE(std::isfinite(row->log_density(&c.p, low_inside)));
            EXPECT_EQ(row->log_density(&c.p, below), -INF);
            EXPECT_EQ(row->cdf(&c.p, below), 0.0);
            if (!ends.counts) {
                EXPECT_EQ(row->cdf(&c.p, ends.low), 0.0);
            }
        }
        if (std::isfinite(ends.high)) {
            EXPECT_TRUE(std::isfinite(row->log_density(&c.p, high_inside)));
            EXPECT_EQ(row->log_density(&c.p, above), -INF);
            EXPECT_EQ(row->cdf(&c.p, ends.high), 1.0);
        }
        EXPECT_EQ(row->cdf(&c.p, -1e300), 0.0);
        EXPECT_EQ(row->cdf(&c.p, 1e300), 1.0);
        for (double x : c.xs) EXPECT_TRUE(std::isfinite(row->log_density(&c.p, x))) << x;
        // Never falling, and within [0, 1], over a fine grid about the
        // points and beyond the support's ends.
        const double first = c.xs.front();
        const double span = c.xs.back() - first;
        double last = 0;
        for (int i = 0; i <= 2000; ++i) {
            const double x = first - span + 3 * span * i / 2000;
            const double f = row->cdf(&c.p, x);
            ASSERT_GE(f, last) << x;
            ASSERT_LE(f, 1.0) << x;
            last = f;
        }
    }
}

TEST_F(Catalogue, TheUpperTailOfACountIsWhatTheCountsBelowItLeave) {
    for (const RowCase& c : row_cases()) {
        const dist_row* row = dist_row_of(c.type);
        if (!row->discrete) continue;
        SCOPED_TRACE(testing::Message() << row->name << " " << c.p.p1 << " " << c.p.p2);
        const double top = c.xs.back() + 10;
        for (double k = 1; k <= top; ++k) {
            EXPECT_NEAR(row->upper_tail(&c.p, k), 1 - row->cdf(&c.p, k - 1), 1e-12) << k;
        }
    }
}

TEST_F(Catalogue, ExactFunctionsMatchSciPy) {
    struct Case {
        int16_t type;
        double p1, p2, p3, x;
        double log_density;  // logpdf, or logpmf of the discrete types
        double cdf;
    };
    const Case cases[] = {
        // At 0 (and the Beta's 1) with a power x^0 the density is finite,
        // not 0·log 0.
        {DT_GAMMA, 0.55, 1.0, 0.0, 0.0, -0.5978370007556204, 0.0},
        {DT_CHI_SQUARE, 2.0, 0.0, 0.0, 0.0, -0.6931471805599453, 0.0},
        {DT_WEIBULL, 0.4, 1.0, 2.5, 0.0, -0.916290731874155, 0.0},
        {DT_BETA, 1.0, 2.5, 0.0, 0.0, 0.9162907318741551, 0.0},
        {DT_BETA, 2.5, 1.0, 0.0, 1.0, 0.9162907318741551, 1.0},
        {DT_F, 2.0, 7.0, 0.0, 0.0, 0.0, 0.0},
        {DT_RECTANGULAR, 2.0, 4.0, 0.0, 2.5, -0.6931471805599453, 0.25},
        {DT_RECTANGULAR, 2.0, 4.0, 0.0, 3.9, -0.6931471805599453, 0.95},
        {DT_TRIANGULAR, 0.0, 4.0, 1.0, 0.5, -1.3862943611198906, 0.0625},
        {DT_TRIANGULAR, 0.0, 4.0, 1.0, 2.5, -1.3862943611198906, 0.8125},
        {DT_NORMAL, 4.2, 2.9, 0.0, -3.0, -5.0656944545015, 0.00651846972743218},
        {DT_NORMAL, 4.2, 2.9, 0.0, 6.1, -2.1982747160948417, 0.7438216233498721},
        {DT_GAMMA, 0.55, 2.3, 0.0, 0.7, -2.37789198381791, 0.03183780988925984},
        {DT_GAMMA, 0.55, 2.3, 0.0, 9.0, -3.622822606160473, 0.9379998552573608},
        {DT_PARETO, 2.5, 0.4, 0.0, 0.45, 1.4203408389509677, 0.2550644609721968},
        {DT_PARETO, 2.5, 0.4, 0.0, 3.0, -5.219579108149616, 0.9935084733925313},
        {DT_F, 5.0, 10.0, 0.0, 0.3, -0.5154141897645914, 0.09804201836893262},
        {DT_F, 5.0, 10.0, 0.0, 2.7, -2.5794777171170757, 0.9148687195490616},
        {DT_BETA, 2.0, 3.0, 0.0, 0.05, -0.6134122125410917, 0.014018749999999998},
        {DT_BETA, 2.0, 3.0, 0.0, 0.8, -0.9571127263944104, 0.9728},
        {DT_LOGNORMAL, 1.2, 0.8, 0.0, 0.9, -1.9216579629814383, 0.0513712821090196},
        {DT_LOGNORMAL, 1.2, 0.8, 0.0, 12.0, -4.470533740013949, 0.9458776890180033},
        {DT_EXPONENTIAL, 0.24, 0.0, 0.0, 0.1, -1.4511163556401458, 0.023714290242090687},
        {DT_EXPONENTIAL, 0.24, 0.0, 0.0, 20.0, -6.227116355640145, 0.99177025295098},
        {DT_DOUBLE_EXPONENTIAL, 3.6, 2.1, 0.0, -1.0, -3.6255607157655128, 0.055931733807235505},
        {DT_DOUBLE_EXPONENTIAL, 3.6, 2.1, 0.0, 5.0, -2.101751191955989, 0.743291440483704},
        {DT_GUMBEL, 3.0, 2.2, 0.0, 0.5, -2.7675126702177546, 0.04435991883382149},
        {DT_GUMBEL, 3.0, 2.2, 0.0, 11.0, -4.4511689775423555, 0.9739960986753127},
        {DT_CHI_SQUARE, 4.3, 0.0, 0.0, 0.8, -2.217337255919335, 0.046203017076685386},
        {DT_CHI_SQUARE, 4.3, 0.0, 0.0, 15.0, -5.946464440640453, 0.993953351339233},
        {DT_LOGISTIC, 3.9, 1.6, 0.0, -4.0, -5.421797443552256, 0.007121428745735101},
        {DT_LOGISTIC, 3.9, 1.6, 0.0, 4.5, -1.8912501575254157, 0.5926665999540698},
        {DT_T, 3.5, 0.0, 0.0, -6.0, -6.442433423935844, 0.002944476322457821},
        {DT_T, 3.5, 0.0, 0.0, 1.3, -1.8759077307949676, 0.863702292097815},
        {DT_WEIBULL, 0.05, 1.8, 0.0, 1.0, -2.457945608651872, 0.04877057549928597},
        {DT_WEIBULL, 0.05, 1.8, 0.0, 9.5, -3.4834659223212316, 0.9436714491539235},
        {DT_BINOMIAL, 0.3, 12.0, 0.0, 0.0, -4.280099327264789, 0.013841287201000013},
        {DT_BINOMIAL, 0.3, 12.0, 0.0, 2.0, -1.7850403060127733, 0.2528153478549998},
        {DT_BINOMIAL, 0.3, 12.0, 0.0, 7.0, -3.53662295816079, 0.99051062887},
        {DT_POISSON, 3.4, 0.0, 0.0, 0.0, -3.4, 0.03337326996032608},
        {DT_POISSON, 3.4, 0.0, 0.0, 3.0, -1.5204331743617079, 0.5583570552828954},
        {DT_POISSON, 3.4, 0.0, 0.0, 10.0, -6.26665825685436, 0.9991898297524991},
        // P(0) = p exactly (SciPy's geom.cdf rounds it to 0.24999999999999997).
        {DT_GEOMETRIC, 0.25, 0.0, 0.0, 0.0, -1.3862943611198906, 0.25},
        {DT_GEOMETRIC, 0.25, 0.0, 0.0, 4.0, -2.537022650927014, 0.7626953125},
        {DT_GEOMETRIC, 0.25, 0.0, 0.0, 15.0, -5.701525447896604, 0.9899774042423815},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << dist_names[c.type - 1] << " x = " << c.x);
        const dist_params p{c.p1, c.p2, c.p3};
        // Both sides round a handful of terms; the incomplete functions stop
        // at a relative step of 1e-16.
        EXPECT_NEAR(dist_log_density(c.type, &p, c.x), c.log_density,
                    1e-12 * std::fabs(c.log_density));
        EXPECT_NEAR(dist_cdf(c.type, &p, c.x), c.cdf, 1e-12 * c.cdf);
    }
}

TEST_F(Catalogue, SurvivalFunctionsKeepTheDigitsOfTheUpperTail) {
    // Where F < 1/2 the complement by subtraction is exact to a rounding;
    // the survival function must agree with it there, and be the tail's
    // own beyond.
    for (const RowCase& c : row_cases()) {
        const dist_row* row = dist_row_of(c.type);
        if (row->discrete) continue;
        SCOPED_TRACE(testing::Message() << row->name << " " << c.p.p1 << " " << c.p.p2);
        for (double x : c.xs) {
            const double f = row->cdf(&c.p, x);
            EXPECT_NEAR(row->survival(&c.p, x), 1 - f, 1e-15) << x;
        }
    }
    struct Case {
        int16_t type;
        double p1, p2, p3, x;
        double survival;
    };
    // 1 - F(x) from the definitions in mpmath (tests/stats/reference_gof.py),
    // mostly where 1 - F rounds to 0 or keeps no digit.
    const Case cases[] = {
        {1, 2.0, 4.0, 0.0, 3.9999999, 4.9999999918171056e-08},
        // A Triangular with its mode near the upper end, above and at it.
        {2, 0.0, 4.0, 3.9999, 3.99995, 6.249999999957678e-06},
        {2, 0.0, 4.0, 3.9999, 3.9999, 2.5000000000052758e-05},
        {3, 4.2, 2.9, 0.0, 90.0, 1.1242685263509265e-192},
        {4, 0.55, 2.3, 0.0, 300.0, 1.447406223614607e-69},
        {5, 2.5, 0.4, 0.0, 1e+40, 1.0119288512538814e-101},
        {6, 5.0, 10.0, 0.0, 100000000.0, 3.7537495307812843e-38},
        {7, 2.0, 3.0, 0.0, 0.99999, 3.999969999945388e-15},
        {8, 1.2, 0.8, 0.0, 1000000000.0, 7.738863588530501e-132},
        {9, 0.24, 0.0, 0.0, 2000.0, 3.4565965045886785e-209},
        {10, 3.6, 2.1, 0.0, 1000.0, 4.330905285463624e-207},
        {10, 3.6, 2.1, 0.0, 3.0, 0.624261353462357},
        {11, 3.0, 2.2, 0.0, 100.0, 7.1049574228663e-20},
        {12, 4.3, 0.0, 0.0, 900.0, 3.8831826114318707e-193},
        {13, 3.9, 1.6, 0.0, 500.0, 2.195670691779089e-135},
        {14, 3.5, 0.0, 0.0, 1000000.0, 1.779762839790802e-21},
        {14, 3.5, 0.0, 0.0, -0.3, 0.6094332950800552},
        {15, 0.05, 1.8, 0.0, 200.0, 9.354475847758629e-302},
        {15, 0.0, 300.0, 32.0, 32.5, 3.3283994302457477e-46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << dist_names[c.type - 1] << " x = " << c.x);
        const dist_params p{c.p1, c.p2, c.p3};
        // A power or an exponential of a large argument carries its
        // argument's rounding: up to some 1e-13 relative.
        EXPECT_NEAR(dist_survival(c.type, &p, c.x), c.survival, 1e-12 * c.survival);
    }
    const dist_params poisson{3.4, 0, 0};
    EXPECT_TRUE(std::isnan(dist_survival(DT_POISSON, &poisson, 2)));
}

}  // namespace
