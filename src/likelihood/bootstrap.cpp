// Percentile intervals from resamples refitted by the caller.
//
// Resample i draws from a generator of its own, seeded from (seed, i), and
// its refit is kept at index i, so that the resamples may run on any number
// of workers in any order: the intervals are taken afterwards from the
// results in resample order.  A refit that fails (or gives a parameter that
// is not finite) is left out and counted.  The interval of a parameter runs
// between the (1 - level) / 2 and (1 + level) / 2 quantiles of its values
// over the resamples, and its median is their 1/2 quantile, each by R's
// default definition (type 7: linear between the order statistics at
// (m - 1) p), which fitdistrplus's bootdist takes.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "likelihood/draws.h"
#include "likelihood/likelihood.h"
#include "stats/catalogue.h"

namespace lik {

namespace {

double component(const dist_params& p, size_t i) {
    return i == 0 ? p.p1 : i == 1 ? p.p2 : p.p3;
}

// The type-7 quantile of ascending values (m > 0).
double quantile7(const std::vector<double>& sorted, double p) {
    const double h = static_cast<double>(sorted.size() - 1) * p;
    const double low = std::floor(h);
    const auto i = static_cast<size_t>(low);
    if (i + 1 >= sorted.size()) return sorted.back();
    return sorted[i] + (h - low) * (sorted[i + 1] - sorted[i]);
}

}  // namespace

BootstrapResult bootstrap(int16_t type, const Sample& sample, const dist_params& fitted,
                          const Fixed& fixed, const BootstrapOptions& options, const Refit& refit,
                          bool parallel) {
    BootstrapResult result;
    const dist_row* row = dist_row_of(type);
    if (row == nullptr || options.resamples <= 0 || sample.n == 0) return result;
    result.resamples = options.resamples;
    for (const dist_parameter& line : row->parameters) {
        if (line.letter == nullptr) continue;
        const int s = line.source == SRC_ONE_MINUS_P1 ? int{SRC_P1} : int{line.source};
        if (s >= SRC_P1 && s <= SRC_P3) result.has[static_cast<size_t>(s - SRC_P1)] = true;
    }
    for (size_t i = 0; i < 3; ++i) result.has[i] = result.has[i] && !fixed.held[i];

    const auto count = static_cast<size_t>(options.resamples);
    std::vector<dist_params> fits(count);
    std::vector<char> fitted_ok(count, 0);
    const size_t n = sample.n;
    const auto run = [&](size_t begin, size_t end) {
        std::vector<double> values(n);
        std::vector<uint32_t> counts;
        for (size_t i = begin; i < end; ++i) {
            Generator g(options.seed, i);
            if (options.parametric) {
                if (!draw_sorted(type, fitted, &g, n, values.data())) continue;
            } else {
                resample_sorted(sample, &g, values.data(), &counts);
            }
            dist_params out = fitted;
            if (!refit(Sample{values.data(), n}, &out)) continue;
            bool finite = true;
            for (size_t k = 0; k < 3; ++k) {
                if (result.has[k] && !std::isfinite(component(out, k))) finite = false;
            }
            fits[i] = out;
            fitted_ok[i] = finite;
        }
    };
    for_resamples(count, parallel, run);

    std::vector<double> values;
    values.reserve(count);
    for (size_t i = 0; i < count; ++i) result.failed += fitted_ok[i] ? 0 : 1;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double level = options.level;
    for (size_t k = 0; k < 3; ++k) {
        if (!result.has[k]) continue;
        values.clear();
        for (size_t i = 0; i < count; ++i) {
            if (fitted_ok[i]) values.push_back(component(fits[i], k));
        }
        if (values.empty()) {
            result.interval[k] = {nan, nan, nan};
            continue;
        }
        std::sort(values.begin(), values.end());
        result.interval[k] = {quantile7(values, (1 - level) / 2),
                              quantile7(values, (1 + level) / 2), quantile7(values, 0.5)};
    }
    return result;
}

}  // namespace lik
