// The figures beyond the results panel against SciPy: log-likelihood, AIC
// and BIC, the Kolmogorov-Smirnov statistic and the chi-square statistic of
// every distribution in the parameters the Fit menu estimates, and the
// incomplete gamma and beta functions behind them.  The references come
// from tests/stats/reference_figures.py (SciPy 1.10, Debian's python3-scipy),
// each row naming the SciPy routine that gave it.

#include "stats/figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "machine/cpu.h"
#include "stats/catalogue.h"
#include "stats/special.h"
#include "support/context.h"

namespace {

const std::vector<double> CONT = {0.42, 0.95, 1.3, 1.71, 2.05, 2.4, 2.77, 3.1,  3.3, 3.62,
                                  4.01, 4.45, 4.9, 5.3,  5.8,  6.4, 7.1,  8.05, 9.2, 11.5};
std::vector<double> unit_values() {
    std::vector<double> v;
    for (double x : CONT) v.push_back(x / 12);
    return v;
}
const std::vector<double> UNIT = unit_values();
// Values of a very large Weibull shape, whose rate 32^-300 lies below the
// smallest double: the Fit menu then leaves 0 for a and keeps the scale in p3.
std::vector<double> shifted_values() {
    std::vector<double> v;
    for (double x : CONT) v.push_back(x + 20);
    return v;
}
const std::vector<double> SHIFTED = shifted_values();
const std::vector<double> COUNTS = {0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3,
                                    3, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 6, 6, 6, 7, 7, 8, 9, 11};

struct FigureCase {
    int16_t type;
    double p1, p2, p3;
    const std::vector<double>& data;
    double log_likelihood, aic, bic;
    double statistic;  // KS for continuous types, chi-square for discrete ones
    int df, cells;
};

// The figures of a type's parameters over a list of values.
fit_figures figures_of(int16_t type, const dist_params& p, const std::vector<double>& values) {
    fit_figures f;
    compute_figures(type, &p, values.data(), values.size(), &f);
    return f;
}

// Relative agreement to 1e-12 of the larger magnitude: the sums run over
// twenty terms of double rounding in both programs.
void expect_close(double got, double want, double tolerance, const char* what) {
    EXPECT_NEAR(got, want, tolerance * std::max(1.0, std::fabs(want))) << what;
}

class Figures : public vtest::Context {
  protected:
    void TearDown() override { machine::cpu_set_workers(0); }
};

TEST_F(Figures, MatchSciPyForEveryDistribution) {
    const FigureCase cases[] = {
        {1, 0.0, 12.0, 0.0, CONT, -49.69813299576001, 103.39626599152002, 105.387730538628,
         0.2666666666666667, 0, 0},  // Rectangular: scipy logpdf, scipy.stats.kstest
        {2, 0.0, 12.0, 3.0, CONT, -48.31327352619657, 102.62654705239314, 105.61374387305511,
         0.15083333333333343, 0, 0},  // Triangular: scipy logpdf, scipy.stats.kstest
        {3, 4.2, 2.9, 0.0, CONT, -49.330886711908725, 102.66177342381745, 104.65323797092543,
         0.0962108820860873, 0, 0},  // Normal: scipy logpdf, scipy.stats.kstest
        {4, 0.55, 2.3, 0.0, CONT, -47.23242356994975, 98.4648471398995, 100.45631168700749,
         0.07926492312533606, 0, 0},  // Gamma: scipy logpdf, scipy.stats.kstest
        {5, 2.5, 0.4, 0.0, CONT, -113.46317309007456, 230.92634618014912, 232.91781072725712,
         0.8474840050911026, 0, 0},  // Pareto: scipy logpdf, scipy.stats.kstest
        {6, 5.0, 10.0, 0.0, CONT, -76.63289086101554, 157.26578172203108, 159.25724626913907,
         0.6436820367645351, 0, 0},  // F: scipy logpdf, scipy.stats.kstest
        {7, 2.0, 3.0, 0.0, UNIT, 0.40550820466644977, 3.1889835906671005, 5.180448137775082,
         0.14875885368055558, 0, 0},  // Beta: scipy logpdf, scipy.stats.kstest
        {8, 1.2, 0.8, 0.0, CONT, -48.41792946035624, 100.83585892071248, 102.82732346782046,
         0.11583362619973353, 0, 0},  // Lognormal: scipy logpdf, scipy.stats.kstest
        {9, 0.24, 0.0, 0.0, CONT, -49.74152711280291, 101.48305422560583, 102.47878649915982,
         0.1885976341675913, 0, 0},  // Exponential: scipy logpdf, scipy.stats.kstest
        {10, 3.6, 2.1, 0.0, CONT, -50.19216669626264, 104.38433339252528, 106.37579793963326,
         0.130771495163161, 0, 0},  // Double Exponential: scipy logpdf, scipy.stats.kstest
        {11, 3.0, 2.2, 0.0, CONT, -47.67788851436584, 99.35577702873168, 101.34724157583966,
         0.057982456204899835, 0, 0},  // Gumbel: scipy logpdf, scipy.stats.kstest
        {12, 4.3, 0.0, 0.0, CONT, -47.130695208466335, 96.26139041693267, 97.25712269048667,
         0.06373760277009632, 0, 0},  // Chi-square: scipy logpdf, scipy.stats.kstest
        {13, 3.9, 1.6, 0.0, CONT, -49.47153467737365, 102.9430693547473, 104.93453390185527,
         0.10201806918913042, 0, 0},  // Logistic: scipy logpdf, scipy.stats.kstest
        {14, 3.5, 0.0, 0.0, CONT, -95.9895626051478, 193.9791252102956, 194.97485748384958,
         0.7637134300030589, 0, 0},  // t: scipy logpdf, scipy.stats.kstest
        {15, 0.05, 1.8, 0.0, CONT, -47.26052109202364, 98.52104218404727, 100.51250673115526,
         0.10255462278473881, 0, 0},  // Weibull: scipy logpdf, scipy.stats.kstest
        {15, 0.0, 300.0, 32.0, SHIFTED, -1611.4679567385197, 3226.9359134770393, 3228.9273780241474,
         0.9911641798883278, 0, 0},  // Weibull, rate below the doubles: scipy logpdf, kstest
        {16, 0.3, 12.0, 0.0, COUNTS, -97.85454040921755, 199.7090808184351, 203.08683972666296,
         1.870321982880683, 1, 4},  // Binomial: scipy logpmf, chi-square over SciPy's pmf/cdf/sf
        {17, 3.4, 0.0, 0.0, COUNTS, -90.97344898271022, 183.94689796542045, 185.63577741953438,
         2.2061687564852015, 4, 6},  // Poisson: scipy logpmf, chi-square over SciPy's pmf/cdf/sf
        {18, 0.25, 0.0, 0.0, COUNTS, -99.17944945746632, 200.35889891493264, 202.04777836904657,
         17.213639035861256, 3, 5},  // Geometric: scipy logpmf, chi-square over SciPy's pmf/cdf/sf
    };
    for (const FigureCase& c : cases) {
        SCOPED_TRACE(c.type);
        const fit_figures f = figures_of(c.type, {c.p1, c.p2, c.p3}, c.data);
        EXPECT_EQ(f.parameters, dist_row_of(c.type)->parameter_count);
        ASSERT_TRUE(f.has_log_likelihood);
        expect_close(f.log_likelihood, c.log_likelihood, 1e-12, "log-likelihood");
        expect_close(f.aic, c.aic, 1e-12, "AIC");
        expect_close(f.bic, c.bic, 1e-12, "BIC");
        if (dist_row_of(c.type)->discrete) {
            EXPECT_FALSE(f.has_ks);
            ASSERT_TRUE(f.has_chi_square);
            expect_close(f.chi_square, c.statistic, 1e-10, "chi-square");
            EXPECT_EQ(f.chi_square_df, c.df);
            EXPECT_EQ(f.chi_square_cells, c.cells);
            EXPECT_STREQ(f.chi_square_note, "");
        } else {
            EXPECT_FALSE(f.has_chi_square);
            ASSERT_TRUE(f.has_ks);
            EXPECT_NEAR(f.ks, c.statistic, 1e-12) << "KS";
        }
    }
}

TEST_F(Figures, IncompleteGammaAndBetaMatchSciPy) {
    struct GammaCase {
        double a, x, p;
    };
    const GammaCase gammas[] = {
        // scipy.special.gammainc
        {0.5, 0.1, 0.34527915398142317},        {2.3, 1.7, 0.4168448560127831},
        {2.3, 9.0, 0.9978855437506444},         {10.0, 3.0, 0.0011024881301154815},
        {10.0, 30.0, 0.9999928782491372},       {150.0, 140.0, 0.2095436239186071},
        {10000.0, 10100.0, 0.8413487504471796},
    };
    for (const GammaCase& c : gammas) {
        EXPECT_NEAR(gamma_p(c.a, c.x), c.p, 1e-13) << c.a << " " << c.x;
    }
    struct BetaCase {
        double x, a, b, i;
    };
    const BetaCase betas[] = {
        // scipy.special.betainc
        {0.3, 2.0, 3.0, 0.3483},
        {0.9, 2.0, 3.0, 0.9963},
        {0.01, 0.5, 0.5, 0.06376856085851987},
        {0.7, 50.0, 20.0, 0.3825092483812336},
        {0.5, 1.75, 0.5, 0.14483976487846148},
        {0.999, 3.0, 400.0, 0.9999999999999999},
    };
    for (const BetaCase& c : betas) {
        EXPECT_NEAR(beta_i(c.x, c.a, c.b), c.i, 1e-13) << c.x << " " << c.a << " " << c.b;
    }
    EXPECT_TRUE(std::isnan(gamma_p(-1, 2)));
    EXPECT_TRUE(std::isnan(beta_i(1.5, 2, 3)));
}

TEST_F(Figures, TheTDistributionFunctionKeepsItsDigitsNearItsCentre) {
    // Near 0 the tail of the t is close to a half; the distribution function
    // must still agree with SciPy's (scipy.stats.t(nu).cdf) to the last
    // digits, as the Kolmogorov-Smirnov statistic takes it there.
    struct Case {
        double nu, x, cdf;
    };
    const Case cases[] = {
        {3, 1e-9, 0.5000000003675525},    {3, 1e-5, 0.5000036755259695},
        {3, 0.01, 0.503675444293574},     {3, 0.3, 0.6081183539800405},
        {3, -0.7, 0.2671634991523818},    {3, 2.0, 0.9303370157205785},
        {7.5, 1e-9, 0.5000000003859008},  {7.5, 1e-5, 0.5000038590073556},
        {7.5, 0.01, 0.5038589344648152},  {7.5, 0.3, 0.6138386707156109},
        {7.5, -0.7, 0.25252781093692533}, {7.5, 2.0, 0.9585515023509169},
        {30, 1e-9, 0.5000000003956322},   {30, 1e-5, 0.5000039563218488},
        {30, 0.01, 0.5039562537134111},   {30, 0.3, 0.6168769473578236},
        {30, -0.7, 0.24466022174983582},  {30, 2.0, 0.9726874775185085},
    };
    for (const Case& c : cases) {
        const dist_params t{c.nu, 0, 0};
        EXPECT_NEAR(dist_cdf(DT_T, &t, c.x), c.cdf, 4e-16) << c.nu << " " << c.x;
    }
}

TEST_F(Figures, LogDensityHoldsAtTheEndsOfTheDoubleRange) {
    struct Case {
        int16_t type;
        double p1, p2, x, want;
    };
    const Case cases[] = {
        // scipy.stats logpdf
        {3, 0.0, 1e-300, 1e-300, 689.356589365009},
        {3, 1e+300, 1e+299, 1.2e+300, -691.3918813384244},
        {8, 600.0, 2.0, 1e+300, -1722.4121717619003},
        {9, 1e-300, 0.0, 1e+300, -691.7755278982137},
        {11, 0.0, 1.0, -50.0, -5.184705528587072e+21},
        {13, 0.0, 1.0, 800.0, -800.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const dist_params p{c.p1, c.p2, 0};
        expect_close(dist_log_density(c.type, &p, c.x), c.want, 1e-12, "log density");
    }
}

TEST_F(Figures, AreLeftOutWhereTheyAreNotDefined) {
    // A value outside the support gives no log-likelihood, but the KS
    // statistic stands; parameters that define no distribution give none.
    const std::vector<double> with_negative = {-1.0, 0.5, 1.5, 2.5, 4.0};
    fit_figures f = figures_of(DT_GAMMA, {1.0, 2.0, 0}, with_negative);
    EXPECT_FALSE(f.has_log_likelihood);
    EXPECT_TRUE(f.has_ks);
    f = figures_of(DT_NORMAL, {0.0, -1.0, 0}, with_negative);
    EXPECT_FALSE(f.has_log_likelihood);
    EXPECT_FALSE(f.has_ks);
    // Binomial counts beyond n, and a single cell, give no chi-square.
    const std::vector<double> beyond = {0, 1, 2, 3, 9};
    f = figures_of(DT_BINOMIAL, {0.4, 5.0, 0}, beyond);
    EXPECT_FALSE(f.has_log_likelihood);
    EXPECT_FALSE(f.has_chi_square);
    const std::vector<double> one_value = {3, 3, 3};
    f = figures_of(DT_POISSON, {3.0, 0, 0}, one_value);
    EXPECT_TRUE(f.has_log_likelihood);
    EXPECT_FALSE(f.has_chi_square);
    // Cells that leave no degrees of freedom give no statistic, and say
    // why: the Geometric (one parameter) on counts whose expected numbers
    // of 5 or more fill two cells only.
    std::vector<double> counts;
    for (int i = 0; i < 40; ++i) counts.push_back(0);
    for (int i = 0; i < 6; ++i) counts.push_back(1);
    for (int i = 0; i < 4; ++i) counts.push_back(2 + i);
    f = figures_of(DT_GEOMETRIC, {0.85, 0.15, 0}, counts);
    EXPECT_TRUE(f.has_log_likelihood);
    EXPECT_FALSE(f.has_chi_square);
    EXPECT_STREQ(
        f.chi_square_note,
        "no chi-square: its 2 cells leave no degrees of freedom for 1 estimated parameter.");
}

TEST_F(Figures, ThePassesTakeEveryValueOnAnyNumberOfWorkers) {
    // Past 64 pieces of 65536 values the passes go to the workers in more
    // than one batch.  The Exponential of rate 1 has the log-density -x, so
    // on whole numbers the log-likelihood is exactly minus their sum, and
    // the values below 0 are exactly those it leaves out.
    const size_t n = 67 * 65536 + 17;
    std::vector<double> values(n);
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        values[i] = static_cast<double>(i / 1000);
        sum += values[i];
    }
    const size_t negative = 64 * 65536 + 5;
    std::vector<double> shifted = values;
    for (size_t i = 0; i < negative; ++i) shifted[i] = -1.0;
    fit_figures one;
    for (const unsigned threads : {1u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        machine::cpu_set_workers(threads);
        const fit_figures f = figures_of(DT_EXPONENTIAL, {1.0, 0, 0}, values);
        ASSERT_TRUE(f.has_log_likelihood);
        EXPECT_EQ(f.log_likelihood, -sum);
        ASSERT_TRUE(f.has_ks);
        if (threads == 1) {
            one = f;
        } else {
            EXPECT_EQ(f.ks, one.ks);
        }
        const fit_figures g = figures_of(DT_EXPONENTIAL, {1.0, 0, 0}, shifted);
        EXPECT_FALSE(g.has_log_likelihood);
        EXPECT_EQ(g.uncovered, negative);
    }
}

}  // namespace
