// The density and probability functions and their numeric helpers, against
// values from independent sources.
//
// Reference values marked "SciPy" were computed once with SciPy 1.10.1
// (Debian python3-scipy) and written here with all their digits, for
// example stats.gamma(a=4, scale=0.5).pdf(1).  Values marked "exact" come
// from the closed formula worked by hand.  Densities that contain the gamma
// function take it from a table with five decimals, so they are compared
// with a relative tolerance of 1e-5 (the table's rounding error over
// Γ(x) ≥ 0.885 is below 6e-6); all others with 1e-12, except the values
// taken from the logarithms of their factors where the product leaves the
// range of a double, whose sums of large terms are good to about 1e-12 and
// are compared with 1e-10.

#include "stats/fval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/state.h"
#include "stats/fixtures.h"
#include "support/context.h"
#include "support/harness.h"

namespace {

constexpr double TIGHT = 1e-12;
constexpr double TABLE = 1e-5;
constexpr double LOGS = 1e-10;
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

struct DensityCase {
    const char* what;
    int16_t type;
    double p1, p2, p3;
    double x;
    int16_t result;  // 255 valid, 0 outside the domain
    double value;
    double rel_tol;
};

// SciPy's parametrisations: gamma(a = r, scale = 1/C); pareto(b = a,
// scale = b); f(m, n); lognorm(s = r, scale = e^m); expon(scale = 1/C);
// laplace(a, b); gumbel_r(a, b); logistic(a, b); chi2(k); t(k);
// weibull_min(c = b, scale = a^(-1/b)); binom(n, p); poisson(C);
// triang(c = (m - a)/(b - a), loc = a, scale = b - a).
const DensityCase DENSITY_CASES[] = {
    // Rectangular: 0 with a valid result outside [a, b].
    {"rect at a", DT_RECTANGULAR, 2, 4, 0, 2.0, 255, 0.5, TIGHT},
    {"rect inside", DT_RECTANGULAR, 2, 4, 0, 3.0, 255, 0.5, TIGHT},
    {"rect at b", DT_RECTANGULAR, 2, 4, 0, 4.0, 255, 0.5, TIGHT},
    {"rect above b", DT_RECTANGULAR, 2, 4, 0, 4.01, 255, 0.0, TIGHT},
    {"rect below a", DT_RECTANGULAR, 2, 4, 0, 1.99, 255, 0.0, TIGHT},
    // Triangular a = 0, b = 4, m = 1 (exact; SciPy triang(0.25, 0, 4) agrees).
    {"tri at the mode", DT_TRIANGULAR, 0, 4, 1, 1.0, 255, 0.5, TIGHT},
    {"tri rising", DT_TRIANGULAR, 0, 4, 1, 0.5, 255, 0.25, TIGHT},
    {"tri falling", DT_TRIANGULAR, 0, 4, 1, 3.0, 255, 1.0 / 6.0, TIGHT},
    {"tri below a", DT_TRIANGULAR, 0, 4, 1, -1.0, 255, 0.0, TIGHT},
    {"tri above b", DT_TRIANGULAR, 0, 4, 1, 4.5, 255, 0.0, TIGHT},
    // Mode at the upper end: the peak 2/(b - a) (SciPy triang(1, 0, 2).pdf(2) = 1).
    {"tri mode at b", DT_TRIANGULAR, 0, 2, 2, 2.0, 255, 1.0, TIGHT},
    // Normal (SciPy norm).
    {"normal standard", DT_NORMAL, 0, 1, 0, 0.0, 255, 0.3989422804014327, TIGHT},
    {"normal 5, 2", DT_NORMAL, 5, 2, 0, 8.0, 255, 0.06475879783294587, TIGHT},
    // Gamma, C = rate, r = shape (SciPy gamma).
    {"gamma r 4", DT_GAMMA, 2, 4, 0, 1.0, 255, 0.3608940886309671, TABLE},
    {"gamma r 4 tail", DT_GAMMA, 2, 4, 0, 2.5, 255, 0.280747791628561, TABLE},
    {"gamma r 2.5", DT_GAMMA, 1.5, 2.5, 0, 2.0, 255, 0.2919130399778488, TABLE},
    {"gamma below 0", DT_GAMMA, 2, 4, 0, -0.1, 0, 0.0, TIGHT},
    // Shape below 1: Γ(0.5) = Γ(1.5) / 0.5 from the table (SciPy); at 0
    // the density has a pole and is left out.
    {"gamma r 0.5", DT_GAMMA, 1, 0.5, 0, 1.0, 255, 0.2075537487102974, TABLE},
    {"gamma pole at 0", DT_GAMMA, 1, 0.5, 0, 0.0, 0, 0.0, TIGHT},
    // Shape 400: 4^400 and Γ(400) overflow (SciPy gamma(a=400, scale=0.25)).
    {"gamma r 400", DT_GAMMA, 4, 400, 0, 100.0, 255, 0.079771835220124, LOGS},
    {"gamma r 400 below the mode", DT_GAMMA, 4, 400, 0, 98.0, 255, 0.075060186648646, LOGS},
    // Pareto a = shape, b = minimum (SciPy pareto).
    {"pareto at b", DT_PARETO, 2, 1, 0, 1.0, 0, 0.0, TIGHT},
    {"pareto at 2", DT_PARETO, 2, 1, 0, 2.0, 255, 0.25, TIGHT},
    {"pareto at 3", DT_PARETO, 2, 1, 0, 3.0, 255, 0.07407407407407407, TIGHT},
    {"pareto 3, 4/3", DT_PARETO, 3, 4.0 / 3.0, 0, 2.0, 255, 0.4444444444444444, TIGHT},
    // A shape of 2.5e7 over values near 4e12: b^a overflows.  The value is
    // a/x · (b/x)^a in Python's decimal arithmetic with 50 digits (SciPy's
    // pareto loses 2e-9 of it to the rounding of x / scale).
    {"pareto shape 2.5e7", DT_PARETO, 2.5e7, 4e12, 0, 4.0000001e12, 255, 3.3453838707449038e-06,
     LOGS},
    // F (SciPy f).
    {"F 5, 10 at 1", DT_F, 5, 10, 0, 1.0, 255, 0.4954797834866395, TABLE},
    {"F 5, 10 at 0.5", DT_F, 5, 10, 0, 0.5, 255, 0.6876070027706251, TABLE},
    {"F 4, 6 at 2", DT_F, 4, 6, 0, 2.0, 255, 0.15422145534598694, TABLE},
    {"F below 0", DT_F, 5, 10, 0, -0.1, 0, 0.0, TIGHT},
    {"F 1, 10: Γ(0.5)", DT_F, 1, 10, 0, 2.0, 255, 0.10093893945648214, TABLE},
    {"F 400, 400", DT_F, 400, 400, 0, 1.0, 255, 3.9869301963769774, LOGS},
    // Beta (SciPy beta); 0 at the ends is a valid value.
    {"beta 2, 3", DT_BETA, 2, 3, 0, 0.3, 255, 1.7639999999999991, TABLE},
    {"beta 2.5, 1.5", DT_BETA, 2.5, 1.5, 0, 0.6, 255, 1.4970178583686584, TABLE},
    {"beta at 0", DT_BETA, 2, 3, 0, 0.0, 255, 0.0, TIGHT},
    {"beta below 0", DT_BETA, 2, 3, 0, -0.1, 0, 0.0, TIGHT},
    {"beta above 1", DT_BETA, 2, 3, 0, 1.1, 0, 0.0, TIGHT},
    {"beta 0.5, 0.5", DT_BETA, 0.5, 0.5, 0, 0.3, 255, 0.6946091180428566, TABLE},
    {"beta 300, 200", DT_BETA, 300, 200, 0, 0.6, 255, 18.19953267356794, LOGS},
    // Lognormal, m and r of ln x (SciPy lognorm).
    {"lognormal 0, 1", DT_LOGNORMAL, 0, 1, 0, 1.0, 255, 0.3989422804014327, TIGHT},
    {"lognormal 1, 0.5", DT_LOGNORMAL, 1, 0.5, 0, 2.0, 255, 0.33046456598348395, TIGHT},
    {"lognormal at 0", DT_LOGNORMAL, 0, 1, 0, 0.0, 0, 0.0, TIGHT},
    {"lognormal below 0", DT_LOGNORMAL, 0, 1, 0, -1.0, 0, 0.0, TIGHT},
    // Exponential, C = rate (SciPy expon; exact C at 0).
    {"exponential at 0", DT_EXPONENTIAL, 2, 0, 0, 0.0, 255, 2.0, TIGHT},
    {"exponential at 1", DT_EXPONENTIAL, 2, 0, 0, 1.0, 255, 0.2706705664732254, TIGHT},
    {"exponential below 0", DT_EXPONENTIAL, 2, 0, 0, -0.1, 0, 0.0, TIGHT},
    // Double exponential (SciPy laplace).
    {"laplace at a", DT_DOUBLE_EXPONENTIAL, 1, 2, 0, 1.0, 255, 0.25, TIGHT},
    {"laplace left", DT_DOUBLE_EXPONENTIAL, 1, 2, 0, -3.0, 255, 0.033833820809153176, TIGHT},
    // Gumbel density (SciPy gumbel_r), and far out on both sides, where a
    // literal exp(-z) overflows: the density is 0 there, not a failure.
    {"gumbel at a", DT_GUMBEL, 1, 2, 0, 1.0, 255, 0.18393972058572117, TIGHT},
    {"gumbel right", DT_GUMBEL, 1, 2, 0, 4.0, 255, 0.08925325925656047, TIGHT},
    {"gumbel left", DT_GUMBEL, 1, 2, 0, -3.0, 255, 0.0022831407100639576, TIGHT},
    {"gumbel far left", DT_GUMBEL, 1, 2, 0, -1599.0, 255, 0.0, TIGHT},
    {"gumbel far right", DT_GUMBEL, 1, 2, 0, 1601.0, 255, 0.0, TIGHT},
    // Logistic density (SciPy logistic), symmetric about a.
    {"logistic at a", DT_LOGISTIC, 1, 2, 0, 1.0, 255, 0.125, TIGHT},
    {"logistic right", DT_LOGISTIC, 1, 2, 0, 5.0, 255, 0.05249679270175326, TIGHT},
    {"logistic left", DT_LOGISTIC, 1, 2, 0, -3.0, 255, 0.05249679270175326, TIGHT},
    {"logistic far left", DT_LOGISTIC, 1, 2, 0, -2000.0, 255, 0.0, TIGHT},
    {"logistic far right", DT_LOGISTIC, 1, 2, 0, 2000.0, 255, 0.0, TIGHT},
    // Chi-square (SciPy chi2); k = 1 has a pole at 0.
    {"chi2 4 at 2", DT_CHI_SQUARE, 4, 0, 0, 2.0, 255, 0.18393972058572114, TABLE},
    {"chi2 3 at 1", DT_CHI_SQUARE, 3, 0, 0, 1.0, 255, 0.24197072451914337, TABLE},
    {"chi2 4 at 0", DT_CHI_SQUARE, 4, 0, 0, 0.0, 255, 0.0, TIGHT},
    {"chi2 1 pole at 0", DT_CHI_SQUARE, 1, 0, 0, 0.0, 0, 0.0, TIGHT},
    {"chi2 below 0", DT_CHI_SQUARE, 4, 0, 0, -1.0, 0, 0.0, TIGHT},
    {"chi2 1 at 1", DT_CHI_SQUARE, 1, 0, 0, 1.0, 255, 0.24197072451914337, TABLE},
    {"chi2 500", DT_CHI_SQUARE, 500, 0, 0, 480.0, 255, 0.010696634267941253, LOGS},
    // t (SciPy t), defined everywhere.
    {"t 3 at 0", DT_T, 3, 0, 0, 0.0, 255, 0.36755259694786135, TABLE},
    {"t 3 at 1.5", DT_T, 3, 0, 0, 1.5, 255, 0.12001717451358737, TABLE},
    {"t 3 at -2", DT_T, 3, 0, 0, -2.0, 255, 0.06750966066389293, TABLE},
    {"t 400", DT_T, 400, 0, 0, 0.5, 255, 0.35174918896428703, LOGS},
    // Weibull a·b·x^(b-1)·exp(-a·x^b) (SciPy weibull_min).
    {"weibull 0.5, 2 at 1", DT_WEIBULL, 0.5, 2, 0, 1.0, 255, 0.6065306597126334, TIGHT},
    {"weibull 0.5, 2 at 2", DT_WEIBULL, 0.5, 2, 0, 2.0, 255, 0.27067056647322546, TIGHT},
    {"weibull 2, 1.5", DT_WEIBULL, 2, 1.5, 0, 0.7, 255, 0.7779840778909499, TIGHT},
    {"weibull at 0", DT_WEIBULL, 0.5, 2, 0, 0.0, 0, 0.0, TIGHT},
    // a = 25.0069^-2040.78, about 1e-2853, held by the scale in p3 (SciPy
    // weibull_min(c = 2040.78, scale = 25.0069)).
    {"weibull a beyond the doubles", DT_WEIBULL, 0, 2040.78, 25.0069, 25.0, 255, 26.301792327828426,
     LOGS},
    // Binomial p, n (SciPy binom; exact where fval's mix of truncated
    // coefficient and real powers applies: C(10, 2)·0.4^2.5·0.6^7.5).
    {"binomial 4 at 2", DT_BINOMIAL, 0.5, 4, 0, 2.0, 255, 0.375, TIGHT},
    {"binomial 4 at 4", DT_BINOMIAL, 0.5, 4, 0, 4.0, 255, 0.0625, TIGHT},
    {"binomial 10 at 3", DT_BINOMIAL, 0.4, 10, 0, 3.0, 255, 0.21499084799999976, TIGHT},
    {"binomial at 2.5", DT_BINOMIAL, 0.4, 10, 0, 2.5, 255, 0.09874085193154823, TIGHT},
    {"binomial above n", DT_BINOMIAL, 0.5, 4, 0, 5.0, 255, 0.0, TIGHT},
    // C(2000, 1000) overflows.
    {"binomial 2000 at 1000", DT_BINOMIAL, 0.5, 2000, 0, 1000.0, 255, 0.017839011145854313, LOGS},
    {"binomial below 0", DT_BINOMIAL, 0.5, 4, 0, -1.0, 0, 0.0, TIGHT},
    {"binomial x past int32", DT_BINOMIAL, 0.5, 4, 0, 3e9, 0, 0.0, TIGHT},
    {"binomial n past int32", DT_BINOMIAL, 0.5, 3e9, 0, 2.0, 0, 0.0, TIGHT},
    // Poisson (SciPy poisson).
    {"poisson 2 at 3", DT_POISSON, 2, 0, 0, 3.0, 255, 0.18044704431548356, TIGHT},
    {"poisson 2 at 0", DT_POISSON, 2, 0, 0, 0.0, 255, 0.1353352832366127, TIGHT},
    {"poisson 3.5 at 6", DT_POISSON, 3.5, 0, 0, 6.0, 255, 0.07709834987526801, TIGHT},
    // 180^200 and 200! overflow, e^-1000 underflows.
    {"poisson 180 at 200", DT_POISSON, 180, 0, 0, 200.0, 255, 0.009651740527382068, LOGS},
    {"poisson 1000 at 1000", DT_POISSON, 1000, 0, 0, 1000.0, 255, 0.01261461134870819, LOGS},
    {"poisson below 0", DT_POISSON, 2, 0, 0, -1.0, 0, 0.0, TIGHT},
    {"poisson x past int16", DT_POISSON, 2, 0, 0, 40000.0, 0, 0.0, TIGHT},
    // Geometric p·(1-p)^x from x = 0 (SciPy geom, shifted by one: pmf(x + 1)).
    {"geometric at 0", DT_GEOMETRIC, 0.25, 0, 0, 0.0, 255, 0.25, TIGHT},
    {"geometric at 3", DT_GEOMETRIC, 0.25, 0, 0, 3.0, 255, 0.10546875, TIGHT},
    {"geometric below 0", DT_GEOMETRIC, 0.25, 0, 0, -1.0, 0, 0.0, TIGHT},
    // Parameters or points that are not numbers give no value anywhere.
    {"normal s NaN", DT_NORMAL, 0, NaN, 0, 0.0, 0, 0.0, TIGHT},
    {"normal s 0", DT_NORMAL, 0, 0, 0, 0.0, 0, 0.0, TIGHT},
    {"rect a NaN", DT_RECTANGULAR, NaN, 4, 0, 3.0, 0, 0.0, TIGHT},
    {"gumbel x NaN", DT_GUMBEL, 1, 2, 0, NaN, 0, 0.0, TIGHT},
    {"exponential x NaN", DT_EXPONENTIAL, 2, 0, 0, NaN, 0, 0.0, TIGHT},
    {"poisson x infinite", DT_POISSON, 2, 0, 0, INF, 0, 0.0, TIGHT},
};

void expect_value(const char* form, double got, double expected, double rel_tol) {
    double tol = rel_tol * std::fabs(expected);
    if (tol == 0.0) tol = rel_tol;
    EXPECT_NEAR(got, expected, tol) << form;
}

class Fval : public vtest::Context {};

TEST_F(Fval, DensitiesBareAndScaled) {
    for (const DensityCase& c : DENSITY_CASES) {
        SCOPED_TRACE(c.what);
        fit_table_rec table{};
        table.p1[c.type] = c.p1;
        table.p2[c.type] = c.p2;
        table.p3[c.type] = c.p3;
        table.mag[c.type] = 10.0;

        double bare = 99.0;
        EXPECT_EQ(fval(c.type, c.x, &table, 255, &bare), c.result);
        expect_value("bare", bare, c.value, c.rel_tol);

        // The scaled form is the bare value times the type's magnitude.
        double scaled = 99.0;
        EXPECT_EQ(fval(c.type, c.x, &table, 0, &scaled), c.result);
        expect_value("scaled", scaled, 10.0 * c.value, c.rel_tol);
    }
}

TEST_F(Fval, ReadsOnlyItsOwnTypesEntries) {
    // Another type's parameters and magnitude must not leak into the value.
    fit_table_rec table{};
    for (int t = 0; t < 19; ++t) {
        table.p1[t] = 100.0;
        table.p2[t] = 100.0;
        table.p3[t] = 100.0;
        table.mag[t] = 1000.0;
    }
    table.p1[DT_NORMAL] = 0.0;
    table.p2[DT_NORMAL] = 1.0;
    table.mag[DT_NORMAL] = 2.0;
    double v = 0.0;
    ASSERT_EQ(fval(DT_NORMAL, 0.0, &table, 0, &v), 255);
    EXPECT_NEAR(v, 2.0 * 0.3989422804014327, TIGHT);
}

TEST_F(Fval, BadTypeIsReported) {
    struct Case {
        int16_t type;
        const char* message;
    };
    const Case cases[] = {
        {0, "bad distribution type = 0 in fval()"},
        {19, "bad distribution type = 19 in fval()"},
        {-1, "bad distribution type = -1 in fval()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        vtest::boot(dist_test::enters(1), /*mouse=*/false);
        vtest::start();
        vtest::Watch watch;
        fit_table_rec table{};
        double result = 42.0;
        EXPECT_EQ(fval(c.type, 1.0, &table, 255, &result), 0);
        EXPECT_EQ(result, 42.0);  // left untouched
        ASSERT_EQ(watch.messages().size(), 1u);
        EXPECT_EQ(watch.messages()[0], c.message);
    }
}

TEST_F(Fval, TellsPointsOutsideTheDomainFromValuesBeyondTheRange) {
    // fval gives 0 for both; the magnitude tells the user which it met.
    struct Case {
        const char* what;
        int16_t type;
        double p1, p2;
        double x;
        int16_t status;
    };
    const Case cases[] = {
        {"below the domain", DT_GAMMA, 2, 4, -1.0, FV_OUTSIDE},
        {"a pole", DT_GAMMA, 1, 0.5, 0.0, FV_OUTSIDE},
        {"a parameter that is no number", DT_NORMAL, 0, NaN, 1.0, FV_OUTSIDE},
        {"a count beyond 16 bits", DT_POISSON, 2, 0, 40000.0, FV_RANGE},
        {"trials beyond 32 bits", DT_BINOMIAL, 0.5, 3e9, 2.0, FV_RANGE},
        // Shape 1.6e13 at its mode: the logarithms' terms are near 1e15,
        // too large to give the density to six digits.
        {"a shape of 1.6e13", DT_GAMMA, 4, 1.6e13, 4e12, FV_RANGE},
        // Far from it the density is 0 whatever the rounding.
        {"the same far out", DT_GAMMA, 4, 1.6e13, 1e12, FV_VALID},
        // An estimate that divided by 0: k = 2V / (V - 1) with V = 1.
        {"an infinite parameter", DT_T, INF, 0, 0.5, FV_RANGE},
        {"the same that is a number", DT_T, 3, 0, 0.5, FV_VALID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fit_table_rec table{};
        table.p1[c.type] = c.p1;
        table.p2[c.type] = c.p2;
        double v = 99.0;
        EXPECT_EQ(fval_status(c.type, c.x, &table, 255, &v), c.status);
        EXPECT_EQ(fval(c.type, c.x, &table, 255, &v), c.status == FV_VALID ? 255 : 0);
    }
}

class NumericHelpers : public vtest::Context {};

TEST_F(NumericHelpers, FactorialsAndCoefficients) {
    struct Case {
        const char* what;
        double got;
        double expected;
    };
    const Case cases[] = {
        {"fact(5)", fact(5), 120.0},
        {"fact(1)", fact(1), 1.0},
        {"fact(0)", fact(0), 1.0},
        {"fact(-3)", fact(-3), 1.0},
        {"fact(20)", fact(20), 2432902008176640000.0},
        {"fact(170) finite", std::isfinite(fact(170)) ? 1.0 : 0.0, 1.0},
        {"fact(171) overflows", fact(171), INF},
        {"fact(32767) overflows", fact(32767), INF},
        {"factratio(5, 2)", factratio(5, 2), 60.0},
        {"factratio(5, 4)", factratio(5, 4), 5.0},
        {"factratio(5, 5)", factratio(5, 5), 1.0},
        {"factratio(2, 5)", factratio(2, 5), 1.0},
        {"factratio wide range", factratio(INT32_MAX, 0), INF},
        {"bincoef(5, 2)", bincoef(5, 2), 10.0},
        {"bincoef(5, 3)", bincoef(5, 3), 10.0},
        {"bincoef(5, 5)", bincoef(5, 5), 1.0},
        {"bincoef(5, 0)", bincoef(5, 0), 1.0},
        {"bincoef(5, 6)", bincoef(5, 6), 0.0},
        {"bincoef(5, -1)", bincoef(5, -1), 0.0},
        {"bincoef(10, 4)", bincoef(10, 4), 210.0},
        {"bincoef(52, 5)", bincoef(52, 5), 2598960.0},
        {"bincoef(2e9, 1e9) overflows", bincoef(2000000000, 1000000000), INF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.expected);
    }
}

TEST_F(NumericHelpers, GammaFunctionFromTheTable) {
    struct Case {
        const char* what;
        double x;
        double expected;
    };
    // Exact factorials, and the table's Γ(1.5) = 0.88623 carried by the
    // reduction Γ(3.5) = 2.5 · 1.5 · Γ(1.5).
    const Case cases[] = {
        {"1", 1.0, 1.0},
        {"2", 2.0, 1.0},
        {"3", 3.0, 2.0},
        {"5", 5.0, 24.0},
        {"1.5", 1.5, 0.88623},
        {"3.5", 3.5, 2.5 * 1.5 * 0.88623},
        {"1.996 takes the last entry", 1.996, 1.0},
        {"1.004 takes the first entry", 1.004, 1.0},
        {"1.006 rounds up to 1.01", 1.006, 0.99433},
        {"no interpolation", 1.5049, 0.88623},
        // Below 1 by the recurrence Γ(x) = Γ(x + 1) / x on the table's
        // values: Γ(0.5) = Γ(1.5) / 0.5, Γ(-0.5) = Γ(1.5) / (0.5 · -0.5),
        // Γ(0.004) = Γ(1.00) / 0.004, Γ(-2.5) = Γ(1.5) / (0.5 · -0.5 · -1.5 · -2.5).
        {"0.5", 0.5, 0.88623 / 0.5},
        {"-0.5", -0.5, 0.88623 / (0.5 * -0.5)},
        {"0.004", 0.004, 1.0 / 0.004},
        {"-2.5", -2.5, 0.88623 / (0.5 * -0.5 * -1.5 * -2.5)},
        {"1e-300", 1e-300, 1e300},
        {"far below 0", -1000.5, 0.0},
        {"infinite", INF, INF},
        {"huge", 1e300, INF},
        {"200 overflows", 200.0, INF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::isinf(c.expected)) {
            EXPECT_EQ(gamfunc(c.x), c.expected);
        } else {
            EXPECT_NEAR(gamfunc(c.x), c.expected, 1e-12 * std::fabs(c.expected));
        }
    }
    EXPECT_TRUE(std::isnan(gamfunc(NaN)));
    // The poles, where 1/Γ is 0.
    for (double pole : {0.0, -1.0, -3.0, -170.0}) EXPECT_EQ(gamfunc(pole), INF) << pole;
}

TEST_F(NumericHelpers, GammaTableAgreesWithTheGammaFunction) {
    // Every entry is Γ(1 + i/100) to five decimals (std::tgamma is an
    // independent implementation), and the last is Γ(2) = 1.
    for (int i = 0; i <= 100; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(gamma_table[i], std::tgamma(1.0 + i / 100.0), 0.5e-5 + 1e-12);
    }
    EXPECT_EQ(gamma_table[100], 1.0);
}

}  // namespace
