// Standard errors and correlations of maximum-likelihood fits from the
// observed information, against three independent references: the closed
// forms where the information has one, mpmath at 30 digits (each
// log-likelihood written out there, its maximum found and its Hessian taken
// by mpmath; tests/likelihood/reference_errors.py), and R's fitdistrplus
// 1.1-8, summary(fitdist(x, dist, method = "mle"))$sd and $cor, whose
// errors come from optim's numeric Hessian (tests/likelihood/reference_errors.R,
// R 4.2.2, which also wrote the data sets in data/errors/).  And the
// parameters that have no error: the maxima on the edge of the support,
// at a corner of the likelihood, a whole number.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "likelihood/information.h"
#include "likelihood/likelihood.h"
#include "read_values.h"
#include "support/context.h"

namespace {

constexpr double NONE = std::numeric_limits<double>::quiet_NaN();  // no error
constexpr double HELD = 0;

double component(const dist_params& p, size_t i) {
    return i == 0 ? p.p1 : i == 1 ? p.p2 : p.p3;
}

std::string data_file(const char* name) {
    return std::string(name).find('/') != std::string::npos
               ? std::string(name)
               : "tests/likelihood/data/errors/" + std::string(name) + ".txt";
}

// The errors of a fit at `at` (the maximum as the reference found it), with
// the parameters in `held` held at their values there.
lik::Errors errors_at(int16_t type, dist_params at, const std::vector<double>& values,
                      const std::array<bool, 3>& held) {
    if (type == DT_WEIBULL) at.p3 = std::pow(at.p1, -1.0 / at.p2);
    lik::MlFit fit;
    fit.status = lik::Status::Done;
    fit.params = at;
    lik::Fixed fixed;
    for (size_t i = 0; i < 3; ++i) {
        fixed.held[i] = held[i];
        fixed.value[i] = component(at, i);
    }
    return lik::standard_errors(type, fit, {values.data(), values.size()}, fixed);
}

struct ErrorCase {
    const char* what;
    int16_t type;
    const char* file;  // under data/errors/, or a path from the source tree
    std::array<bool, 3> held;
    dist_params at;
    std::array<double, 3> se;  // HELD for a held parameter, NONE for one that has none
    double correlation;        // of p1 and p2 when both have errors
};

void expect_errors(const ErrorCase& c, const lik::Errors& e, double relative, double absolute) {
    ASSERT_TRUE(e.available) << c.what << ": " << e.message;
    for (size_t i = 0; i < 3; ++i) {
        if (std::isnan(c.se[i])) {
            EXPECT_TRUE(std::isnan(e.se[i])) << c.what << " p" << i + 1;
        } else {
            EXPECT_NEAR(e.se[i], c.se[i], relative * c.se[i]) << c.what << " p" << i + 1;
        }
    }
    if (c.se[0] > 0 && c.se[1] > 0) {
        EXPECT_NEAR(e.correlation[0][1], c.correlation, absolute) << c.what;
        EXPECT_EQ(e.correlation[0][1], e.correlation[1][0]) << c.what;
        EXPECT_EQ(e.correlation[0][0], 1.0) << c.what;
    }
}

class Errors : public vtest::Context {};

TEST_F(Errors, MatchTheClosedForms) {
    // The maxima and the information in closed form, from the data here.
    const std::vector<double> normal = lik_test::read_values(data_file("normal"));
    const double n = static_cast<double>(normal.size());
    double mean = 0;
    for (double v : normal) mean += v;
    mean /= n;
    double ss = 0;
    double ss_about_10 = 0;  // about a held mean of 10
    for (double v : normal) {
        ss += (v - mean) * (v - mean);
        ss_about_10 += (v - 10) * (v - 10);
    }
    const double s = std::sqrt(ss / n);
    const double s10 = std::sqrt(ss_about_10 / n);
    // The same data centred and scaled by 10^6: a mean near 0 beside a
    // standard deviation near 2e6, whose steps must differ by the same factor.
    std::vector<double> wide;
    double wide_mean = 0;
    for (double v : normal) wide.push_back((v - mean) * 1e6);
    for (double v : wide) wide_mean += v;
    wide_mean /= n;
    double wide_ss = 0;
    for (double v : wide) wide_ss += (v - wide_mean) * (v - wide_mean);
    const double wide_s = std::sqrt(wide_ss / n);

    const std::vector<double> expo = lik_test::read_values(data_file("exponential"));
    double expo_sum = 0;
    for (double v : expo) expo_sum += v;
    const double ne = static_cast<double>(expo.size());
    const double rate = ne / expo_sum;

    const std::vector<double> counts = lik_test::read_values("samples/counts.txt");
    double count_sum = 0;
    for (double v : counts) count_sum += v;
    const double nc = static_cast<double>(counts.size());
    const double count_mean = count_sum / nc;

    const std::vector<double> lognormal = lik_test::read_values(data_file("lognormal"));
    const double nl = static_cast<double>(lognormal.size());
    double log_mean = 0;
    for (double v : lognormal) log_mean += std::log(v);
    log_mean /= nl;
    double log_ss = 0;
    for (double v : lognormal) log_ss += (std::log(v) - log_mean) * (std::log(v) - log_mean);
    const double log_s = std::sqrt(log_ss / nl);

    // The Geometric's p = 1 / (1 + mean), information n / (p^2 (1 - p)).
    const std::vector<double> geom = lik_test::read_values(data_file("geometric"));
    double geom_sum = 0;
    for (double v : geom) geom_sum += v;
    const double ng = static_cast<double>(geom.size());
    const double p_geom = 1 / (1 + geom_sum / ng);

    // The Pareto's a = n / sum log(x / b) given b = min, error a / sqrt(n).
    const std::vector<double> pareto = lik_test::read_values(data_file("pareto"));
    const double np = static_cast<double>(pareto.size());
    double log_sum = 0;
    for (double v : pareto) log_sum += std::log(v / pareto.front());
    const double a_pareto = np / log_sum;

    // The Double Exponential's b = mean |x - median| given the median (201
    // values), error b / sqrt(n).
    const std::vector<double> laplace = lik_test::read_values(data_file("laplace"));
    const double nd = static_cast<double>(laplace.size());
    const double median = laplace[laplace.size() / 2];
    double deviation = 0;
    for (double v : laplace) deviation += std::fabs(v - median);
    const double b_laplace = deviation / nd;

    // The Binomial's p = mean / n given n = 12, error sqrt(p (1 - p) / (n N)).
    const std::vector<double> binom = lik_test::read_values(data_file("binomial"));
    double binom_sum = 0;
    for (double v : binom) binom_sum += v;
    const double nb = static_cast<double>(binom.size());
    const double p_binom = binom_sum / nb / 12;
    const double se_binom = std::sqrt(p_binom * (1 - p_binom) / (12 * nb));

    struct Case {
        ErrorCase c;
        const std::vector<double>& values;
    };
    const Case cases[] = {
        // se(u) = s / sqrt(n), se(s) = s / sqrt(2n), uncorrelated.
        {{"Normal",
          DT_NORMAL,
          "",
          {},
          {mean, s, 0},
          {s / std::sqrt(n), s / std::sqrt(2 * n), 0},
          0},
         normal},
        {{"Normal about 0, scale 1e6",
          DT_NORMAL,
          "",
          {},
          {wide_mean, wide_s, 0},
          {wide_s / std::sqrt(n), wide_s / std::sqrt(2 * n), 0},
          0},
         wide},
        {{"Normal, u held at 10",
          DT_NORMAL,
          "",
          {true, false, false},
          {10, s10, 0},
          {HELD, s10 / std::sqrt(2 * n), 0},
          0},
         normal},
        // se(C) = C / sqrt(n).
        {{"Exponential", DT_EXPONENTIAL, "", {}, {rate, 0, 0}, {rate / std::sqrt(ne), 0, 0}, 0},
         expo},
        // se(C) = sqrt(C / n).
        {{"Poisson", DT_POISSON, "", {}, {count_mean, 0, 0}, {std::sqrt(count_mean / nc), 0, 0}, 0},
         counts},
        {{"Lognormal",
          DT_LOGNORMAL,
          "",
          {},
          {log_mean, log_s, 0},
          {log_s / std::sqrt(nl), log_s / std::sqrt(2 * nl), 0},
          0},
         lognormal},
        {{"Geometric",
          DT_GEOMETRIC,
          "",
          {},
          {p_geom, 0, 0},
          {p_geom * std::sqrt((1 - p_geom) / ng), 0, 0},
          0},
         geom},
        {{"Pareto, b its maximum on the edge",
          DT_PARETO,
          "",
          {},
          {a_pareto, pareto.front(), 0},
          {a_pareto / std::sqrt(np), NONE, 0},
          0},
         pareto},
        {{"Pareto, b held",
          DT_PARETO,
          "",
          {false, true, false},
          {a_pareto, pareto.front(), 0},
          {a_pareto / std::sqrt(np), HELD, 0},
          0},
         pareto},
        {{"Double Exponential, a at a corner",
          DT_DOUBLE_EXPONENTIAL,
          "",
          {},
          {median, b_laplace, 0},
          {NONE, b_laplace / std::sqrt(nd), 0},
          0},
         laplace},
        {{"Double Exponential, a held",
          DT_DOUBLE_EXPONENTIAL,
          "",
          {true, false, false},
          {median, b_laplace, 0},
          {HELD, b_laplace / std::sqrt(nd), 0},
          0},
         laplace},
        {{"Binomial, n a whole number",
          DT_BINOMIAL,
          "",
          {},
          {p_binom, 12, 0},
          {se_binom, NONE, 0},
          0},
         binom},
        {{"Binomial, n held",
          DT_BINOMIAL,
          "",
          {false, true, false},
          {p_binom, 12, 0},
          {se_binom, HELD, 0},
          0},
         binom},
    };
    for (const Case& k : cases) {
        const lik::Errors e = errors_at(k.c.type, k.c.at, k.values, k.c.held);
        // The closed forms hold at the exact maximum: 1e-7 of the error.
        expect_errors(k.c, e, 1e-7, 1e-7);
    }
}

// mpmath at 30 digits, at the maximum it found (reference_errors.py).
TEST_F(Errors, MatchMpmathAtTheMaximum) {
    const ErrorCase cases[] = {
        {"Gamma(3, 2), n = 500",
         DT_GAMMA,
         "gamma",
         {},
         {1.9877041882021127, 3.0221943536445833, 0},
         {0.129913332802, 0.181582346444, 0},
         0.919283071001},
        {"Gamma, r held at 3",
         DT_GAMMA,
         "gamma",
         {false, true, false},
         {1.9731069106840153, 3, 0},
         {0.0509454013691, HELD, 0},
         0},
        {"Logistic(5, 1.5)",
         DT_LOGISTIC,
         "logistic",
         {},
         {5.0671939604820856, 1.4731796808199515, 0},
         {0.180355341266, 0.0869211679083, 0},
         0.00245927584156},
        {"Gumbel(2, 3)",
         DT_GUMBEL,
         "gumbel",
         {},
         {1.9617451234970348, 3.0548593934721456, 0},
         {0.227815170403, 0.169852941014, 0},
         0.317715452479},
        {"Beta(2, 5)",
         DT_BETA,
         "beta",
         {},
         {1.935028860700392, 4.938595033363377, 0},
         {0.180186067959, 0.497004319647, 0},
         0.837478529048},
        {"Chi-square(4)",
         DT_CHI_SQUARE,
         "chisq",
         {},
         {4.1681531749499858, 0, 0},
         {0.180683926332, 0, 0},
         0},
        {"t(5)", DT_T, "t", {}, {3.852974388214881, 0, 0}, {0.828838452641, 0, 0}, 0},
        {"F(6, 12)",
         DT_F,
         "f",
         {},
         {7.0914990357990796, 10.820807215810461, 0},
         {1.22606386619, 2.66144437558, 0},
         -0.561886155873},
        // The rate of the lifetimes is 2e-6 beside a shape of 1.8, correlated
        // to -0.995.
        {"Weibull, lifetimes",
         DT_WEIBULL,
         "samples/lifetimes.txt",
         {},
         {2.1607971371985431e-6, 1.8212318737025804, 0},
         {1.82251193331e-6, 0.11330985366, 0},
         -0.995303362549},
    };
    for (const ErrorCase& c : cases) {
        const std::vector<double> values = lik_test::read_values(data_file(c.file));
        // The references are printed to 12 digits; the differences come
        // within 1e-7 of them (the Weibull and the F the farthest), and 1e-6
        // is what they promise.
        expect_errors(c, errors_at(c.type, c.at, values, c.held), 1e-6, 1e-6);
    }
}

// R's fitdistrplus at the maximum optim found (reference_errors.R); its
// numeric Hessian takes steps of 1e-3 with no extrapolation, which leaves
// it within about 2e-5 of the exact errors, and of ours.
TEST_F(Errors, MatchFitdistrplus) {
    const ErrorCase cases[] = {
        {"norm",
         DT_NORMAL,
         "normal",
         {},
         {9.9896625903130545, 1.9336356237676287, 0},
         {0.1367286862, 0.09668166482, 0},
         0},
        {"exp",
         DT_EXPONENTIAL,
         "exponential",
         {},
         {0.49337306984713902, 0, 0},
         {0.02848479045, 0, 0},
         0},
        {"gamma",
         DT_GAMMA,
         "gamma",
         {},
         {1.9877039850013851, 3.0221939743238257, 0},
         {0.1299131328, 0.1815820977, 0},
         0.9192828608},
        {"gamma, fix.arg shape = 3",
         DT_GAMMA,
         "gamma",
         {false, true, false},
         {1.9731069388948326, 3, 0},
         {0.05094538901, HELD, 0},
         0},
        {"lnorm",
         DT_LOGNORMAL,
         "lognormal",
         {},
         {1.0311559994854553, 0.52302979646391135, 0},
         {0.03698379158, 0.02615105964, 0},
         0},
        {"logis",
         DT_LOGISTIC,
         "logistic",
         {},
         {5.0671938697478494, 1.4731796308294463, 0},
         {0.1803553394, 0.08692103634, 0},
         0.002459240204},
        {"gumbel (dgumbel written out)",
         DT_GUMBEL,
         "gumbel",
         {},
         {1.961744974283647, 3.0548590782983451, 0},
         {0.2278151496, 0.1698528189, 0},
         0.3177155299},
        {"beta",
         DT_BETA,
         "beta",
         {},
         {1.9350288826659918, 4.9385949817468235, 0},
         {0.1801859547, 0.4970040655, 0},
         0.8374783646},
        {"geom",
         DT_GEOMETRIC,
         "geometric",
         {},
         {0.27816411817933429, 0, 0},
         {0.01671094689, 0, 0},
         0},
        {"pois",
         DT_POISSON,
         "samples/counts.txt",
         {},
         {3.2722222311879756, 0, 0},
         {0.1348295555, 0, 0},
         0},
        {"chisq", DT_CHI_SQUARE, "chisq", {}, {4.1681532246595747, 0, 0}, {0.1806839225, 0, 0}, 0},
        {"t", DT_T, "t", {}, {3.8529745418543691, 0, 0}, {0.8288383622, 0, 0}, 0},
        {"f",
         DT_F,
         "f",
         {},
         {7.0914996995958859, 10.820802999783611, 0},
         {1.226063945, 2.661442323, 0},
         -0.5618859522},
        {"pareto (dpareto written out), fix.arg b = min",
         DT_PARETO,
         "pareto",
         {false, true, false},
         {3.0999936352065398, 2.0009997432403406, 0},
         {0.2192026289, HELD, 0},
         0},
        {"laplace (dlaplace written out), fix.arg a = median",
         DT_DOUBLE_EXPONENTIAL,
         "laplace",
         {true, false, false},
         {0.97060464508831501, 2.1581484761340466, 0},
         {HELD, 0.1522239788, 0},
         0},
        {"binom, fix.arg size = 12",
         DT_BINOMIAL,
         "binomial",
         {false, true, false},
         {0.37625035049357414, 12, 0},
         {0.009888621174, HELD, 0},
         0},
        // weibull in shape and scale, carried to the rate by the delta method.
        {"weibull",
         DT_WEIBULL,
         "samples/lifetimes.txt",
         {},
         {2.1608028509192511e-06, 1.8212314890078374, 0},
         {1.822515408e-06, 0.1133097891, 0},
         -0.9953033763},
    };
    for (const ErrorCase& c : cases) {
        const std::vector<double> values = lik_test::read_values(data_file(c.file));
        expect_errors(c, errors_at(c.type, c.at, values, c.held), 5e-5, 1e-6);
    }
}

TEST_F(Errors, NoneWhereTheMaximumHasNoCurvature) {
    const std::vector<double> values = lik_test::read_values(data_file("rectangular"));
    const double low = values.front();
    const double high = values.back();
    struct Case {
        int16_t type;
        dist_params at;
        std::array<bool, 3> held;
        const char* message;
    };
    const Case cases[] = {
        {DT_RECTANGULAR, {low, high, 0}, {}, "its maximum lies at the edge of the support"},
        {DT_RECTANGULAR,
         {low, high, 0},
         {false, true, false},
         "its maximum lies at the edge of the support"},
        {DT_TRIANGULAR,
         {low, high, values[40]},
         {},
         "a and b: its maximum lies at the edge of the support; m: the likelihood has a corner at "
         "its maximum"},
        {DT_TRIANGULAR,
         {low - 1, high + 1, values[40]},
         {true, true, false},
         "the likelihood has a corner at its maximum"},
    };
    for (const Case& c : cases) {
        const lik::Errors e = errors_at(c.type, c.at, values, c.held);
        EXPECT_FALSE(e.available) << c.message;
        EXPECT_EQ(e.message, c.message);
    }

    // The partial ones say which parameters have none.
    const std::vector<double> pareto = lik_test::read_values(data_file("pareto"));
    const lik::Errors e = errors_at(DT_PARETO, {3.0999935276800009, pareto.front(), 0}, pareto, {});
    EXPECT_TRUE(e.available);
    EXPECT_EQ(e.message, "b: its maximum lies at the edge of the support");

    // A fit that found no maximum has none.
    lik::MlFit failed;
    failed.status = lik::Status::Failed;
    failed.params = {1, 2, 0};
    const lik::Errors none =
        lik::standard_errors(DT_NORMAL, failed, {values.data(), values.size()}, lik::Fixed{});
    EXPECT_FALSE(none.available);
    EXPECT_FALSE(none.message.empty());
}

// The information of quadratic log-likelihoods, whose inverse is known:
// -(d^T A d) / 2 with A the inverse of a covariance chosen here.
TEST_F(Errors, InvertTheInformationOfAQuadratic) {
    // Errors 1e-7 and 1e4, correlation 0.9: det = 1e-14 1e8 (1 - 0.81).
    const double s1 = 1e-7, s2 = 1e4, rho = 0.9;
    const double det = s1 * s1 * s2 * s2 * (1 - rho * rho);
    const double a11 = s2 * s2 / det, a12 = -rho * s1 * s2 / det, a22 = s1 * s1 / det;
    const dist_params centre{2e-6, -3e5, 7};
    struct Case {
        const char* what;
        std::array<bool, 3> free;
        std::function<double(const dist_params&)> loglik;
        std::array<double, 3> se;
        size_t i, j;  // the correlated pair
        double correlation;
    };
    const Case cases[] = {
        {"p1, p2",
         {true, true, false},
         [&](const dist_params& p) {
             const double d1 = p.p1 - centre.p1, d2 = p.p2 - centre.p2;
             return -0.5 * (a11 * d1 * d1 + 2 * a12 * d1 * d2 + a22 * d2 * d2);
         },
         {s1, s2, 0},
         0,
         1,
         rho},
        // p2 held: the pair is p1 and p3, and p2's own curvature counts
        // for nothing.
        {"p1, p3",
         {true, false, true},
         [&](const dist_params& p) {
             const double d1 = p.p1 - centre.p1, d3 = p.p3 - centre.p3;
             return -0.5 * (a11 * d1 * d1 + 2 * a12 * d1 * d3 + a22 * d3 * d3) -
                    1e6 * (p.p2 - centre.p2) * (p.p2 - centre.p2);
         },
         {s1, 0, s2},
         0,
         2,
         rho},
        // Independent, a quartic term beside: 1 / sqrt(4) and 1 / sqrt(0.25).
        {"p1, p2, p3",
         {true, true, true},
         [&](const dist_params& p) {
             const double d1 = p.p1 - centre.p1, d2 = p.p2 - centre.p2, d3 = p.p3 - centre.p3;
             return -2 * d1 * d1 - 0.125 * d2 * d2 - 0.5 * d3 * d3 - d3 * d3 * d3 * d3;
         },
         {0.5, 2, 1},
         0,
         2,
         0},
    };
    for (const Case& c : cases) {
        const lik::Errors e = lik::information_errors(c.loglik, centre, c.free);
        ASSERT_TRUE(e.available) << c.what << ": " << e.message;
        for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(e.se[k], c.se[k], 1e-8 * c.se[k]) << c.what;
        EXPECT_NEAR(e.correlation[c.i][c.j], c.correlation, 1e-8) << c.what;
        EXPECT_NEAR(e.correlation[c.j][c.i], c.correlation, 1e-8) << c.what;
    }
}

TEST_F(Errors, NotAvailableWithoutAPositiveDefiniteInformation) {
    const dist_params at{1, 2, 0};
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::function<double(const dist_params&)> loglik;
    };
    const Case cases[] = {
        {"singular: only p1 - p2 is known",
         [](const dist_params& p) { return -(p.p1 - p.p2 + 1) * (p.p1 - p.p2 + 1); }},
        {"a saddle", [](const dist_params& p) { return p.p1 * p.p1 - p.p2 * p.p2; }},
        {"a minimum", [](const dist_params& p) { return p.p1 * p.p1 + p.p2 * p.p2; }},
        {"flat in p2", [](const dist_params& p) { return -p.p1 * p.p1; }},
        {"not finite at the point", [&](const dist_params&) { return -inf; }},
        {"finite at the point alone",
         [&](const dist_params& p) { return p.p1 == 1 && p.p2 == 2 ? 0.0 : -inf; }},
    };
    for (const Case& c : cases) {
        const lik::Errors e = lik::information_errors(c.loglik, at, {true, true, false});
        EXPECT_FALSE(e.available) << c.what;
        EXPECT_FALSE(e.message.empty()) << c.what;
    }
}

}  // namespace
