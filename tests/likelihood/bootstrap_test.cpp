// The bootstrap: its draws against the distribution functions of the
// catalogue, its resamples, its percentile intervals against R's
// fitdistrplus 1.1-8 (bootdist(fitdist(x, dist), bootmethod, niter = 20000)$CI,
// tests/likelihood/reference_bootstrap.R) and against the exact laws of
// parametric refits (SciPy 1.10, tests/likelihood/reference_bootstrap.py),
// each within its Monte Carlo error; the same digits on any number of
// workers, and refits that fail.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "likelihood/draws.h"
#include "likelihood/likelihood.h"
#include "machine/cpu.h"
#include "read_values.h"
#include "stats/catalogue.h"
#include "support/context.h"

namespace {

// The ML refits in closed form.
bool normal_refit(const lik::Sample& s, dist_params* out) {
    double mean = 0;
    for (size_t i = 0; i < s.n; ++i) mean += s.values[i];
    mean /= static_cast<double>(s.n);
    double ss = 0;
    for (size_t i = 0; i < s.n; ++i) ss += (s.values[i] - mean) * (s.values[i] - mean);
    *out = {mean, std::sqrt(ss / static_cast<double>(s.n)), 0};
    return true;
}

bool exponential_refit(const lik::Sample& s, dist_params* out) {
    double sum = 0;
    for (size_t i = 0; i < s.n; ++i) sum += s.values[i];
    *out = {static_cast<double>(s.n) / sum, 0, 0};
    return true;
}

// The Gamma by its moments: r = mean^2 / variance, C = mean / variance.
bool gamma_moments_refit(const lik::Sample& s, dist_params* out) {
    dist_params p{};
    normal_refit(s, &p);
    const double variance = p.p2 * p.p2;
    *out = {p.p1 / variance, p.p1 * p.p1 / variance, 0};
    return true;
}

double component(const dist_params& p, size_t i) {
    return i == 0 ? p.p1 : i == 1 ? p.p2 : p.p3;
}

class Bootstrap : public vtest::Context {
  protected:
    void TearDown() override {
        machine::cpu_set_workers(0);
        vtest::Context::TearDown();
    }
};

// Kolmogorov-Smirnov distance of n ascending draws from the catalogue's
// exact distribution function (at the whole numbers of a discrete type,
// where the distance can only be smaller, so that the same bound holds).
TEST_F(Bootstrap, DrawsFollowTheirDistribution) {
    struct Case {
        int16_t type;
        dist_params p;
    };
    const Case cases[] = {
        {DT_RECTANGULAR, {-1, 4, 0}},
        {DT_TRIANGULAR, {0, 10, 3}},
        {DT_TRIANGULAR, {0, 10, 10}},  // the mode at the upper end
        {DT_NORMAL, {5, 2, 0}},
        {DT_GAMMA, {2, 3, 0}},  // rate 2, shape 3
        {DT_GAMMA, {0.1, 0.5, 0}},
        {DT_PARETO, {3, 2, 0}},  // shape 3, from 2
        {DT_F, {6, 12, 0}},
        {DT_F, {1.5, 4.5, 0}},
        {DT_BETA, {2, 5, 0}},
        {DT_BETA, {0.5, 0.5, 0}},
        {DT_LOGNORMAL, {1, 0.5, 0}},
        {DT_EXPONENTIAL, {0.5, 0, 0}},
        {DT_DOUBLE_EXPONENTIAL, {1, 2, 0}},
        {DT_GUMBEL, {2, 3, 0}},
        {DT_CHI_SQUARE, {4, 0, 0}},
        {DT_LOGISTIC, {5, 1.5, 0}},
        {DT_T, {2.5, 0, 0}},
        // rate 1e-6 (scale 1000), shape 2
        {DT_WEIBULL, {1e-6, 2, 1000}},
        // rate 32^-300, below the doubles: the scale 32 in p3 alone
        {DT_WEIBULL, {0, 300, 32}},
        {DT_BINOMIAL, {0.35, 12, 0}},  // p, n
        {DT_BINOMIAL, {0.999, 5, 0}},
        {DT_POISSON, {3.2, 0, 0}},
        {DT_POISSON, {0.01, 0, 0}},
        {DT_GEOMETRIC, {0.3, 0, 0}},
        {DT_GEOMETRIC, {1e-4, 0, 0}},
    };
    const size_t n = 5000;
    // P(D sqrt(n) > 1.95) is about 0.001.
    const double bound = 1.95 / std::sqrt(static_cast<double>(n));
    std::vector<double> x(n);
    for (const Case& c : cases) {
        const dist_row* row = dist_row_of(c.type);
        lik::Generator g(11, static_cast<uint64_t>(c.type));
        ASSERT_TRUE(lik::draw_sorted(c.type, c.p, &g, n, x.data())) << row->name;
        EXPECT_TRUE(std::is_sorted(x.begin(), x.end())) << row->name;
        double distance = 0;
        for (size_t i = 0; i < n; ++i) {
            const double f = row->cdf(&c.p, x[i]);
            if (row->discrete) {
                EXPECT_EQ(x[i], std::trunc(x[i])) << row->name;
                EXPECT_GT(std::exp(row->log_density(&c.p, x[i])), 0) << row->name << " " << x[i];
                size_t last = i;
                while (last + 1 < n && x[last + 1] == x[i]) ++last;
                distance = std::max(distance, std::fabs(static_cast<double>(last + 1) / n - f));
                i = last;
            } else {
                distance = std::max(distance, static_cast<double>(i + 1) / n - f);
                distance = std::max(distance, f - static_cast<double>(i) / n);
            }
        }
        EXPECT_LT(distance, bound) << row->name << " " << c.p.p1 << " " << c.p.p2;
    }
}

TEST_F(Bootstrap, DrawsAreTheGeneratorsOwn) {
    std::vector<double> a(100), b(100), c(100);
    lik::Generator ga(5, 17), gb(5, 17), gc(5, 18);
    ASSERT_TRUE(lik::draw_sorted(DT_NORMAL, {0, 1, 0}, &ga, a.size(), a.data()));
    ASSERT_TRUE(lik::draw_sorted(DT_NORMAL, {0, 1, 0}, &gb, b.size(), b.data()));
    ASSERT_TRUE(lik::draw_sorted(DT_NORMAL, {0, 1, 0}, &gc, c.size(), c.data()));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);

    // No distribution, no draws.
    lik::Generator g(1, 1);
    EXPECT_FALSE(lik::draw_sorted(DT_NORMAL, {0, -1, 0}, &g, a.size(), a.data()));
    EXPECT_FALSE(lik::draw_sorted(DT_GEOMETRIC, {1.5, 0, 0}, &g, a.size(), a.data()));
    EXPECT_FALSE(lik::draw_sorted(0, {0, 1, 0}, &g, a.size(), a.data()));
}

// Each value of the sample is drawn with probability 1/n at each draw: over
// 20000 resamples of ten values, each value makes a tenth of the draws
// (within 4 standard deviations, 4 sqrt(0.09 / 200000)), and a resample
// holds 1 - (1 - 1/n)^n of the values of a large sample.
TEST_F(Bootstrap, ResamplesDrawEachValueAlike) {
    const std::vector<double> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::vector<double> out(ten.size());
    std::vector<uint32_t> counts;
    std::vector<double> drawn(ten.size(), 0);
    const int resamples = 20000;
    for (int r = 0; r < resamples; ++r) {
        lik::Generator g(3, static_cast<uint64_t>(r));
        lik::resample_sorted({ten.data(), ten.size()}, &g, out.data(), &counts);
        ASSERT_TRUE(std::is_sorted(out.begin(), out.end()));
        for (double v : out) drawn[static_cast<size_t>(v) - 1] += 1;
    }
    const double total = resamples * 10.0;
    for (size_t i = 0; i < ten.size(); ++i)
        EXPECT_NEAR(drawn[i] / total, 0.1, 4 * std::sqrt(0.09 / total)) << ten[i];

    std::vector<double> large(100000);
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<double>(i);
    std::vector<double> resample(large.size());
    lik::Generator g(3, 99);
    lik::resample_sorted({large.data(), large.size()}, &g, resample.data(), &counts);
    const double distinct =
        static_cast<double>(std::unique(resample.begin(), resample.end()) - resample.begin());
    // 1 - 1/e with a standard deviation of about 0.0015 here.
    EXPECT_NEAR(distinct / 1e5, 1 - std::exp(-1.0), 0.006);
}

// Percentile intervals and medians within the Monte Carlo error of both
// sides: a quantile at p of N refits has the standard deviation
// sqrt(p (1 - p) / N) / f(q), f(q) ~ phi(z_p) / sigma for the nearly normal
// law of the refits, whose sigma the reference's own interval gives
// ((upper - lower) / 3.92).  Four of them, with N the resamples here and
// the reference's (none for the exact laws).
TEST_F(Bootstrap, IntervalsWithinMonteCarloError) {
    const std::vector<double> normal =
        lik_test::read_values("tests/likelihood/data/errors/normal.txt");
    const std::vector<double> expo =
        lik_test::read_values("tests/likelihood/data/errors/exponential.txt");
    dist_params normal_fit{}, expo_fit{};
    normal_refit({normal.data(), normal.size()}, &normal_fit);
    exponential_refit({expo.data(), expo.size()}, &expo_fit);
    const double exact = std::numeric_limits<double>::infinity();
    struct Case {
        const char* reference;
        int16_t type;
        bool parametric;
        size_t parameter;
        double lower, median, upper;
        double reference_resamples;
    };
    const Case cases[] = {
        {"bootdist norm nonparam, mean", DT_NORMAL, false, 0, 9.719290602, 9.990162037, 10.25947655,
         20000},
        {"bootdist norm nonparam, sd", DT_NORMAL, false, 1, 1.768517881, 1.926934525, 2.08873745,
         20000},
        {"bootdist norm param, mean", DT_NORMAL, true, 0, 9.721183551, 9.991749413, 10.25877325,
         20000},
        {"bootdist norm param, sd", DT_NORMAL, true, 1, 1.737113044, 1.925882072, 2.116629465,
         20000},
        {"bootdist exp nonparam, rate", DT_EXPONENTIAL, false, 0, 0.4449614723, 0.4935111659,
         0.5498660083, 20000},
        {"bootdist exp param, rate", DT_EXPONENTIAL, true, 0, 0.4416578741, 0.4942260231,
         0.5539767395, 20000},
        // scipy.stats.norm.ppf(p, u, s / sqrt(n))
        {"exact, Normal mean*", DT_NORMAL, true, 0, 9.72167928973, 9.98966259031, 10.2576458909,
         exact},
        // s sqrt(scipy.stats.chi2.ppf(p, n - 1) / n)
        {"exact, Normal s*", DT_NORMAL, true, 1, 1.73933819995, 1.92556388782, 2.11801377076,
         exact},
        // n C / scipy.stats.gamma.ppf(1 - p, n)
        {"exact, Exponential C*", DT_EXPONENTIAL, true, 0, 0.441978911166, 0.493921761135,
         0.554332504687, exact},
    };
    const int resamples = 10000;
    constexpr double TAIL = 2.6714;    // sqrt(0.025 0.975) / phi(1.96)
    constexpr double MIDDLE = 1.2533;  // sqrt(0.25) / phi(0)
    for (const Case& c : cases) {
        const bool is_normal = c.type == DT_NORMAL;
        const std::vector<double>& x = is_normal ? normal : expo;
        lik::BootstrapOptions options;
        options.resamples = resamples;
        options.level = 0.95;
        options.seed = 2024;
        options.parametric = c.parametric;
        const lik::BootstrapResult r = lik::bootstrap(
            c.type, {x.data(), x.size()}, is_normal ? normal_fit : expo_fit, lik::Fixed{}, options,
            is_normal ? normal_refit : exponential_refit, true);
        ASSERT_EQ(r.resamples, resamples);
        ASSERT_EQ(r.failed, 0);
        ASSERT_TRUE(r.has[c.parameter]);
        const double sigma = (c.upper - c.lower) / 3.92;
        const double spread = std::sqrt(1.0 / resamples + 1.0 / c.reference_resamples);
        const lik::Interval& in = r.interval[c.parameter];
        EXPECT_NEAR(in.lower, c.lower, 4 * TAIL * sigma * spread) << c.reference;
        EXPECT_NEAR(in.median, c.median, 4 * MIDDLE * sigma * spread) << c.reference;
        EXPECT_NEAR(in.upper, c.upper, 4 * TAIL * sigma * spread) << c.reference;
    }
}

TEST_F(Bootstrap, SameDigitsOnEveryNumberOfWorkers) {
    const std::vector<double> x = lik_test::read_values("tests/likelihood/data/errors/gamma.txt");
    const lik::Sample sample{x.data(), x.size()};
    struct Case {
        bool parametric;
        int16_t type;
        lik::Refit refit;
    };
    const Case cases[] = {
        {false, DT_NORMAL, normal_refit},
        {true, DT_GAMMA, gamma_moments_refit},
    };
    for (const Case& c : cases) {
        dist_params fitted{};
        c.refit(sample, &fitted);
        lik::BootstrapOptions options;
        options.resamples = 300;
        options.level = 0.9;
        options.seed = 77;
        options.parametric = c.parametric;
        machine::cpu_set_workers(1);
        const lik::BootstrapResult alone =
            lik::bootstrap(c.type, sample, fitted, lik::Fixed{}, options, c.refit, false);
        for (unsigned workers : {1u, 3u, 8u}) {
            machine::cpu_set_workers(workers);
            const lik::BootstrapResult r =
                lik::bootstrap(c.type, sample, fitted, lik::Fixed{}, options, c.refit, true);
            EXPECT_EQ(r.failed, alone.failed);
            for (size_t k = 0; k < 2; ++k) {
                ASSERT_TRUE(r.has[k]);
                EXPECT_EQ(r.interval[k].lower, alone.interval[k].lower) << workers;
                EXPECT_EQ(r.interval[k].upper, alone.interval[k].upper) << workers;
                EXPECT_EQ(r.interval[k].median, alone.interval[k].median) << workers;
            }
        }
        // Another seed, other resamples.
        options.seed = 78;
        const lik::BootstrapResult other =
            lik::bootstrap(c.type, sample, fitted, lik::Fixed{}, options, c.refit, true);
        EXPECT_NE(other.interval[0].lower, alone.interval[0].lower);
    }
}

TEST_F(Bootstrap, FailedRefitsAreLeftOutAndCounted) {
    const std::vector<double> x = lik_test::read_values("tests/likelihood/data/errors/normal.txt");
    const lik::Sample sample{x.data(), x.size()};
    dist_params fitted{};
    normal_refit(sample, &fitted);
    const double mean = fitted.p1;
    lik::BootstrapOptions options;
    options.resamples = 2000;
    options.seed = 5;

    // Half the resamples have a mean below the sample's: those fail, and
    // the rest give an interval of means above it.
    const lik::Refit above = [mean](const lik::Sample& s, dist_params* out) {
        normal_refit(s, out);
        return out->p1 >= mean;
    };
    lik::BootstrapResult r =
        lik::bootstrap(DT_NORMAL, sample, fitted, lik::Fixed{}, options, above, true);
    EXPECT_EQ(r.resamples, 2000);
    EXPECT_NEAR(r.failed, 1000, 4 * std::sqrt(2000 * 0.25));
    EXPECT_GE(r.interval[0].lower, mean);

    // A refit that gives a value that is not finite fails too.
    const lik::Refit not_finite = [mean](const lik::Sample& s, dist_params* out) {
        normal_refit(s, out);
        if (out->p1 < mean) out->p2 = std::nan("");
        return true;
    };
    const lik::BootstrapResult nan_r =
        lik::bootstrap(DT_NORMAL, sample, fitted, lik::Fixed{}, options, not_finite, true);
    EXPECT_EQ(nan_r.failed, r.failed);
    EXPECT_EQ(nan_r.interval[0].lower, r.interval[0].lower);

    // None fitted: every one counted, no interval.
    const lik::Refit never = [](const lik::Sample&, dist_params*) { return false; };
    r = lik::bootstrap(DT_NORMAL, sample, fitted, lik::Fixed{}, options, never, false);
    EXPECT_EQ(r.failed, 2000);
    EXPECT_TRUE(std::isnan(r.interval[0].lower));
    EXPECT_TRUE(std::isnan(r.interval[1].median));

    // Parametric draws from parameters that define no distribution.
    options.parametric = true;
    r = lik::bootstrap(DT_NORMAL, sample, {mean, -1, 0}, lik::Fixed{}, options, normal_refit, true);
    EXPECT_EQ(r.failed, 2000);
}

// The intervals are those of the type's parameters that are not held: the
// Weibull's scale in p3 is none of them, the Binomial's n is one.
TEST_F(Bootstrap, IntervalsOfTheFreeParameters) {
    const std::vector<double> x =
        lik_test::read_values("tests/likelihood/data/errors/binomial.txt");
    const lik::Sample sample{x.data(), x.size()};
    lik::BootstrapOptions options;
    options.resamples = 20;
    lik::Fixed u_held;
    u_held.held[0] = true;
    u_held.value[0] = 4;
    struct Case {
        int16_t type;
        dist_params fitted;
        lik::Fixed fixed;
        std::array<bool, 3> has;
    };
    const Case cases[] = {
        {DT_NORMAL, {4, 2, 0}, {}, {true, true, false}},
        {DT_NORMAL, {4, 2, 0}, u_held, {false, true, false}},
        {DT_WEIBULL, {0.1, 1.5, std::pow(0.1, -1 / 1.5)}, {}, {true, true, false}},
        {DT_BINOMIAL, {0.35, 12, 0}, {}, {true, true, false}},
        {DT_GEOMETRIC, {0.3, 0, 0}, {}, {true, false, false}},
        {DT_TRIANGULAR, {0, 13, 4}, {}, {true, true, true}},
    };
    for (const Case& c : cases) {
        const lik::Refit copy = [&c](const lik::Sample&, dist_params* out) {
            *out = c.fitted;
            return true;
        };
        const lik::BootstrapResult r =
            lik::bootstrap(c.type, sample, c.fitted, c.fixed, options, copy, false);
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(r.has[k], c.has[k]) << c.type << " p" << k + 1;
            // Every refit kept the fitted value.
            if (c.has[k]) {
                EXPECT_EQ(r.interval[k].median, component(c.fitted, k));
            }
        }
    }
}

}  // namespace
