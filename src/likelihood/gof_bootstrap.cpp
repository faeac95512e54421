// The goodness-of-fit p-values of a fit whose parameters were estimated,
// by the parametric bootstrap.

#include <cmath>
#include <vector>

#include "likelihood/draws.h"
#include "likelihood/likelihood.h"
#include "stats/gof.h"

namespace lik {

namespace {

// The goodness-of-fit resamples draw from streams of their own, apart
// from the interval bootstrap's of the same seed.
constexpr uint64_t GOF_STREAMS = 0x9e3779b97f4a7c15ULL;

}  // namespace

GofBootstrap gof_bootstrap(int16_t type, size_t n, const dist_params& fitted,
                           const std::array<double, 3>& observed, int resamples, uint64_t seed,
                           const Refit& refit, bool parallel) {
    GofBootstrap result;
    const dist_row* row = dist_row_of(type);
    if (row == nullptr || row->discrete || resamples <= 0 || n == 0) return result;
    result.resamples = resamples;
    const auto count = static_cast<size_t>(resamples);
    // Per resample: whether it was fitted, and whether each statistic was
    // at least the observed one.
    std::vector<char> fitted_ok(count, 0);
    std::vector<std::array<char, 3>> beyond(count);
    const auto run = [&](size_t begin, size_t end) {
        std::vector<double> values(n);
        for (size_t i = begin; i < end; ++i) {
            Generator g(seed ^ GOF_STREAMS, i);
            if (!draw_sorted(type, fitted, &g, n, values.data())) continue;
            dist_params refitted = fitted;
            if (!refit(Sample{values.data(), n}, &refitted)) continue;
            gof_figures stats;
            compute_gof_statistics(type, &refitted, values.data(), n, &stats);
            const std::array<bool, 3> has = {stats.has_ks, stats.has_cvm, stats.has_ad};
            const std::array<double, 3> t = {stats.ks, stats.cvm, stats.ad};
            if (!(has[0] && has[1] && has[2])) continue;
            for (size_t k = 0; k < 3; ++k) beyond[i][k] = t[k] >= observed[k] ? 1 : 0;
            fitted_ok[i] = 1;
        }
    };
    for_resamples(count, parallel, run);
    size_t fitted_count = 0;
    std::array<size_t, 3> at_least{};
    for (size_t i = 0; i < count; ++i) {
        if (!fitted_ok[i]) continue;
        ++fitted_count;
        for (size_t k = 0; k < 3; ++k) at_least[k] += static_cast<size_t>(beyond[i][k]);
    }
    result.failed = static_cast<int>(count - fitted_count);
    for (size_t k = 0; k < 3; ++k) {
        result.has[k] = fitted_count > 0 && std::isfinite(observed[k]);
        result.p[k] = static_cast<double>(at_least[k] + 1) / static_cast<double>(fitted_count + 1);
    }
    return result;
}

}  // namespace lik
