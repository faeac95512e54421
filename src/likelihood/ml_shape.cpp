// The fits that come down to one equation in one parameter, solved on a
// bracket with Boost's root finders: the Gamma's shape (ln r - ψ(r) =
// ln mean - mean ln x, then C = r / mean), the Chi-square's k (ψ(k/2) =
// mean ln x - ln 2), the Weibull's shape (the profile equation in b, then
// a = n / sum x^b), the Gumbel's scale (b = mean - the mean weighted by
// exp(-x/b), then a from b), and the t's degrees of freedom, whose
// likelihood may rise all the way to the standard Normal's.  With a
// parameter held, the other one's score equation alone.

#include <algorithm>
#include <boost/math/tools/minima.hpp>
#include <cmath>
#include <limits>
#include <vector>

#include "likelihood/families.h"
#include "likelihood/solve.h"
#include "stats/special.h"

namespace lik {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double LN_2 = 0.69314718055994530942;
constexpr double LN_PI = 1.14472988584940017414;
constexpr double LN_2PI = 1.83787706640934548356;

double mean_log(const Sample& sample) {
    double sum = 0;
    for (size_t i = 0; i < sample.n; ++i) sum += std::log(sample.values[i]);
    return sum / static_cast<double>(sample.n);
}

}  // namespace

// ---- Gamma ------------------------------------------------------------------------

MlFit ml_gamma(const Sample& sample, const Fixed& fixed, const dist_params&) {
    MlFit refusal;
    if (!held_acceptable(DT_GAMMA, fixed, {Domain::Positive, Domain::Positive}, &refusal))
        return refusal;
    if (nonnegative_refuses(DT_GAMMA, sample, fixed, 1, 1, "shape r", &refusal)) return refusal;
    if (all_held(DT_GAMMA, fixed)) return fit_at(DT_GAMMA, with_held(fixed, {}), sample, fixed);
    const double mean = mean_of(sample);
    if (mean == 0)
        return no_maximum(
            "all the observations are 0: the likelihood grows without bound as the rate C grows");
    if (fixed.held[1])
        return fit_at(DT_GAMMA, {fixed.value[1] / mean, fixed.value[1], 0}, sample, fixed);
    if (fixed.held[0]) {
        // ψ(r) = ln C + mean ln x.
        const double shape = inverse_digamma(std::log(fixed.value[0]) + mean_log(sample));
        return fit_at(DT_GAMMA, {fixed.value[0], shape, 0}, sample, fixed);
    }
    // ln r - ψ(r) = s = -mean ln(x / mean).  With u = x / m - 1 about the
    // mean m as it was rounded, s = mean (u - ln(1 + u)) - (ū - ln(1 + ū)):
    // each term of the first sum is at least 0 and keeps its digits for
    // near-constant data, and the second takes out the rounding of m.
    double excess = 0;
    double drift = 0;
    for (size_t i = 0; i < sample.n; ++i) {
        const double u = (sample.values[i] - mean) / mean;
        excess += u - std::log1p(u);
        drift += u;
    }
    const double count = static_cast<double>(sample.n);
    const double mean_u = drift / count;
    const double s = excess / count - (mean_u - std::log1p(mean_u));
    if (!(s > 0)) return all_equal("the spread (the shape r grows)");
    const double guess = (3 - s + std::sqrt((s - 3) * (s - 3) + 24 * s)) / (12 * s);
    const double shape =
        root_of_decreasing([s](double r) { return log_minus_digamma(r) - s; }, guess);
    if (!(shape > 0)) return failed("the Gamma's shape equation has no root");
    return fit_at(DT_GAMMA, {shape / mean, shape, 0}, sample, fixed);
}

// ---- Chi-square -------------------------------------------------------------------

MlFit ml_chi_square(const Sample& sample, const Fixed& fixed, const dist_params&) {
    MlFit refusal;
    if (!held_acceptable(DT_CHI_SQUARE, fixed, {Domain::Positive}, &refusal)) return refusal;
    if (nonnegative_refuses(DT_CHI_SQUARE, sample, fixed, 0, 2, "degrees of freedom k", &refusal))
        return refusal;
    if (fixed.held[0]) return fit_at(DT_CHI_SQUARE, with_held(fixed, {}), sample, fixed);
    const double k = 2 * inverse_digamma(mean_log(sample) - LN_2);
    return fit_at(DT_CHI_SQUARE, {k, 0, 0}, sample, fixed);
}

// ---- Weibull ----------------------------------------------------------------------

MlFit ml_weibull(const Sample& sample, const Fixed& fixed, const dist_params& start) {
    MlFit refusal;
    if (fixed.held[2])
        return not_available(
            "the Weibull's scale follows from its rate a and shape b: hold one "
            "of those instead");
    if (!held_acceptable(DT_WEIBULL, fixed, {Domain::Positive, Domain::Positive}, &refusal))
        return refusal;
    if (nonnegative_refuses(DT_WEIBULL, sample, fixed, 1, 1, "shape b", &refusal)) return refusal;
    const size_t n = sample.n;
    const double count = static_cast<double>(n);
    const double highest = sample.values[n - 1];
    if (highest == 0)
        return no_maximum(
            "all the observations are 0: the likelihood grows without bound as the rate a grows");
    // The values relative to the largest, in logarithms (-infinity at 0,
    // which only a held shape of 1 lets through): their powers never
    // overflow.
    std::vector<double> logs(n);
    for (size_t i = 0; i < n; ++i) logs[i] = std::log(sample.values[i] / highest);
    const double log_highest = std::log(highest);
    // ln of the scale (sum x^b / n)^(1/b) that maximises over a at shape b.
    auto log_scale_at = [&](double b) {
        double sum = 0;
        for (double ly : logs) sum += std::exp(b * ly);
        return log_highest + std::log(sum / count) / b;
    };
    auto params_of = [](double log_scale, double b) {
        return dist_params{std::exp(-b * log_scale), b, std::exp(log_scale)};
    };

    if (fixed.held[0] && fixed.held[1]) {
        const double b = fixed.value[1];
        return fit_at(DT_WEIBULL, params_of(-std::log(fixed.value[0]) / b, b), sample, fixed);
    }
    if (fixed.held[1]) {
        const double b = fixed.value[1];
        return fit_at(DT_WEIBULL, params_of(log_scale_at(b), b), sample, fixed);
    }
    double mean_ly = 0;
    for (double ly : logs) mean_ly += ly;
    mean_ly /= count;
    double spread = 0;
    for (double ly : logs) spread += (ly - mean_ly) * (ly - mean_ly);
    spread = std::sqrt(spread / count);
    double guess = start.p2 > 0 && std::isfinite(start.p2) ? start.p2 : 1.28 / spread;
    if (!(guess > 0) || !std::isfinite(guess)) guess = 1;
    if (fixed.held[0]) {
        // n / b + sum ln x - a sum x^b ln x = 0, which decreases in b.
        const double log_rate = std::log(fixed.value[0]);
        const double sum_log = count * (mean_ly + log_highest);
        auto score = [&](double b) {
            double sum = 0;
            for (double ly : logs) {
                const double lx = ly + log_highest;
                sum += std::exp(log_rate + b * lx) * lx;
            }
            return count / b + sum_log - sum;
        };
        const double b = root_of_decreasing(score, guess);
        if (!(b > 0))
            return no_maximum(
                "the likelihood grows without bound as the shape b grows at the held " +
                parameter_text(DT_WEIBULL, 0, fixed.value[0]));
        return fit_at(DT_WEIBULL, params_of(-log_rate / b, b), sample, fixed);
    }
    if (spread == 0) return all_equal("the spread (the shape b grows)");
    // 1/b + mean ln y - sum y^b ln y / sum y^b = 0, decreasing in b.
    auto profile = [&](double b) {
        double sum = 0;
        double weighted = 0;
        for (double ly : logs) {
            const double w = std::exp(b * ly);
            sum += w;
            weighted += w * ly;
        }
        return 1 / b + mean_ly - weighted / sum;
    };
    const double b = root_of_decreasing(profile, guess);
    if (!(b > 0)) return failed("the Weibull's shape equation has no root");
    return fit_at(DT_WEIBULL, params_of(log_scale_at(b), b), sample, fixed);
}

// ---- Gumbel -----------------------------------------------------------------------

MlFit ml_gumbel(const Sample& sample, const Fixed& fixed, const dist_params& start) {
    MlFit refusal;
    if (!held_acceptable(DT_GUMBEL, fixed, {Domain::Any, Domain::Positive}, &refusal))
        return refusal;
    if (all_held(DT_GUMBEL, fixed)) return fit_at(DT_GUMBEL, with_held(fixed, {}), sample, fixed);
    const size_t n = sample.n;
    const double count = static_cast<double>(n);
    const double lowest = sample.values[0];
    // The values above the smallest, whose weights exp(-d/b) never overflow.
    std::vector<double> d(n);
    for (size_t i = 0; i < n; ++i) d[i] = sample.values[i] - lowest;
    // a = min - b ln(mean exp(-d/b)): the location that maximises at scale b.
    auto location_at = [&](double b) {
        double sum = 0;
        for (double v : d) sum += std::exp(-v / b);
        return lowest - b * std::log(sum / count);
    };
    if (fixed.held[1]) {
        const double b = fixed.value[1];
        return fit_at(DT_GUMBEL, {location_at(b), b, 0}, sample, fixed);
    }
    double mean_d = 0;
    for (double v : d) mean_d += v;
    mean_d /= count;
    double guess = start.p2 > 0 && std::isfinite(start.p2) ? start.p2 : 0;
    if (guess == 0) guess = std::sqrt(6.0) * rms_about(sample, mean_d + lowest) / 3.14159;
    if (fixed.held[0]) {
        // n = sum z (1 - exp(-z)), z = (x - a) / b: the left side falls as b grows.
        const double a = fixed.value[0];
        auto score = [&](double b) {
            double sum = 0;
            for (size_t i = 0; i < n; ++i) {
                const double z = (sample.values[i] - a) / b;
                sum += z * -std::expm1(-z);
            }
            return sum - count;
        };
        const double b = root_of_decreasing(score, guess > 0 ? guess : 1);
        if (!(b > 0))
            return no_maximum("all the observations equal the held " +
                              parameter_text(DT_GUMBEL, 0, a) +
                              ": the likelihood grows without bound as b shrinks to 0");
        return fit_at(DT_GUMBEL, {a, b, 0}, sample, fixed);
    }
    if (mean_d == 0) return all_equal("the scale b");
    // b - mean d + (sum d w / sum w), w = exp(-d/b), rises with b from below
    // 0 towards b; at b = mean d it is at least 0.
    auto profile = [&](double b) {
        double sum = 0;
        double weighted = 0;
        for (double v : d) {
            const double w = std::exp(-v / b);
            sum += w;
            weighted += w * v;
        }
        return b - mean_d + weighted / sum;
    };
    double lo = std::min(mean_d / 2, guess > 0 ? guess : mean_d / 2);
    for (int i = 0; i < 2000 && profile(lo) >= 0; ++i) lo /= 2;
    const double b = root_between(profile, lo, mean_d);
    if (!(b > 0)) return failed("the Gumbel's scale equation has no root");
    return fit_at(DT_GUMBEL, {location_at(b), b, 0}, sample, fixed);
}

// ---- t ----------------------------------------------------------------------------

MlFit ml_t(const Sample& sample, const Fixed& fixed, const dist_params&) {
    MlFit refusal;
    if (!held_acceptable(DT_T, fixed, {Domain::Positive}, &refusal)) return refusal;
    if (fixed.held[0]) return fit_at(DT_T, with_held(fixed, {}), sample, fixed);
    const size_t n = sample.n;
    const double count = static_cast<double>(n);
    std::vector<double> squares(n);
    double sum_squares = 0;
    for (size_t i = 0; i < n; ++i) {
        squares[i] = sample.values[i] * sample.values[i];
        sum_squares += squares[i];
    }
    auto loglik = [&](double k) {
        double sum = 0;
        for (double x2 : squares) sum += std::log1p(x2 / k);
        return count * (log_gamma((k + 1) / 2) - log_gamma(k / 2) - 0.5 * (std::log(k) + LN_PI)) -
               (k + 1) / 2 * sum;
    };
    auto score = [&](double k) {
        double sum = 0;
        double ratio = 0;
        for (double x2 : squares) {
            sum += std::log1p(x2 / k);
            ratio += x2 / (k * (k + x2));
        }
        return count * (digamma((k + 1) / 2) - digamma(k / 2) - 1 / k) / 2 - sum / 2 +
               (k + 1) / 2 * ratio;
    };
    // The likelihood over a grid of k five to a decade, from 0.01 to 10^7,
    // then the best bracket refined.  As k grows without bound the t becomes
    // the standard Normal, whose likelihood is the supremum there.
    constexpr int STEPS_PER_DECADE = 5;
    constexpr int LOWEST = -2 * STEPS_PER_DECADE;
    constexpr int HIGHEST = 7 * STEPS_PER_DECADE;
    auto grid_k = [](int j) { return std::pow(10.0, static_cast<double>(j) / STEPS_PER_DECADE); };
    int best = LOWEST;
    double best_value = -INF;
    for (int j = LOWEST; j <= HIGHEST; ++j) {
        const double v = loglik(grid_k(j));
        if (v > best_value) {
            best_value = v;
            best = j;
        }
    }
    // Below the grid the likelihood falls to -infinity as ln k: follow it down.
    int lowest = LOWEST;
    while (best == lowest && lowest > -300 * STEPS_PER_DECADE / 10) {
        --lowest;
        const double v = loglik(grid_k(lowest));
        if (v > best_value) {
            best_value = v;
            best = lowest;
        }
    }
    const double normal_limit = -count * LN_2PI / 2 - sum_squares / 2;
    if (best == HIGHEST || !(best_value > normal_limit))
        return no_maximum(
            "the t's degrees of freedom grow without bound: the standard Normal, the t's limit, "
            "fits better than any t");
    const double lo = grid_k(best - 1);
    const double hi = grid_k(best + 1);
    double k = std::numeric_limits<double>::quiet_NaN();
    if (score(lo) > 0 && score(hi) < 0) k = root_between(score, lo, hi);
    if (!(k > 0)) {
        const auto found = boost::math::tools::brent_find_minima(
            [&](double log_k) { return -loglik(std::exp(log_k)); }, std::log(lo), std::log(hi),
            std::numeric_limits<double>::digits / 2);
        k = std::exp(found.first);
    }
    return fit_at(DT_T, {k, 0, 0}, sample, fixed);
}

}  // namespace lik
