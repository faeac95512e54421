// The goodness-of-fit p-values of the parametric bootstrap against SciPy's
// goodness_of_fit, within their Monte Carlo error, and the same for every
// number of threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "likelihood/likelihood.h"
#include "machine/cpu.h"
#include "stats/catalogue.h"
#include "stats/gof.h"

namespace {

// 10 + 2 sin(1.7 i) + 0.03 i for i = 0..39: bimodal-looking, so that the
// Normal's p-values are small but not 0.
std::vector<double> sample() {
    std::vector<double> x;
    for (int i = 0; i < 40; ++i) x.push_back(10 + 2 * std::sin(1.7 * i) + 0.3 * i / 10);
    std::sort(x.begin(), x.end());
    return x;
}

// The Normal's fit as SciPy's goodness_of_fit makes it: the mean and the
// standard deviation with divisor n - 1 (its fit_result holds that scale).
bool normal_refit(const lik::Sample& s, dist_params* out) {
    double mean = 0;
    for (size_t i = 0; i < s.n; ++i) mean += s.values[i];
    mean /= static_cast<double>(s.n);
    double squares = 0;
    for (size_t i = 0; i < s.n; ++i) squares += (s.values[i] - mean) * (s.values[i] - mean);
    *out = {mean, std::sqrt(squares / static_cast<double>(s.n - 1)), 0};
    return true;
}

TEST(GofBootstrap, PValuesAgreeWithSciPyWithinTheirMonteCarloError) {
    const std::vector<double> x = sample();
    dist_params fitted{};
    ASSERT_TRUE(normal_refit(lik::Sample{x.data(), x.size()}, &fitted));
    gof_figures observed;
    compute_gof_statistics(DT_NORMAL, &fitted, x.data(), x.size(), &observed);
    // SciPy 1.10.1: stats.goodness_of_fit(stats.norm, x, statistic=...,
    // n_mc_samples=20000, random_state=1).
    EXPECT_NEAR(observed.ks, 0.11065252240271589, 1e-12);
    EXPECT_NEAR(observed.cvm, 0.11215293215833286, 1e-12);
    EXPECT_NEAR(observed.ad, 0.7115037574446177, 1e-12);
    const std::array<double, 3> scipy_p = {0.239938003099845, 0.07249637518124094,
                                           0.05639718014099295};
    const int resamples = 4000;
    const lik::GofBootstrap b =
        lik::gof_bootstrap(DT_NORMAL, x.size(), fitted, {observed.ks, observed.cvm, observed.ad},
                           resamples, 5, normal_refit, true);
    EXPECT_EQ(b.failed, 0);
    for (size_t k = 0; k < 3; ++k) {
        ASSERT_TRUE(b.has[k]);
        // Four standard errors of a proportion from 4000 draws, and of
        // SciPy's 20000.
        const double p = scipy_p[k];
        const double se = std::sqrt(p * (1 - p) / resamples + p * (1 - p) / 20000);
        EXPECT_NEAR(b.p[k], p, 4 * se) << k;
    }
}

TEST(GofBootstrap, EveryThreadCountGivesTheSameDigits) {
    const std::vector<double> x = sample();
    dist_params fitted{};
    normal_refit(lik::Sample{x.data(), x.size()}, &fitted);
    gof_figures observed;
    compute_gof_statistics(DT_NORMAL, &fitted, x.data(), x.size(), &observed);
    const std::array<double, 3> t = {observed.ks, observed.cvm, observed.ad};
    const lik::GofBootstrap alone =
        lik::gof_bootstrap(DT_NORMAL, x.size(), fitted, t, 300, 9, normal_refit, false);
    for (unsigned workers : {1u, 3u, 8u}) {
        machine::cpu_set_workers(workers);
        const lik::GofBootstrap b =
            lik::gof_bootstrap(DT_NORMAL, x.size(), fitted, t, 300, 9, normal_refit, true);
        EXPECT_EQ(b.p, alone.p) << workers;
    }
    machine::cpu_set_workers(machine::cpu_workers_for(nullptr));
    // A discrete type has its chi-square instead.
    EXPECT_EQ(lik::gof_bootstrap(DT_POISSON, 10, {2, 0, 0}, t, 10, 1, normal_refit, true).resamples,
              0);
}

}  // namespace
