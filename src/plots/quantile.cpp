// The numbers behind the Q-Q and Cullen-Frey plots: a fit's quantiles, by
// inverting the catalogue's distribution function on the type's support, and
// the sample's skewness and kurtosis.
//
// One inversion serves every type, so a distribution added to the catalogue
// has its Q-Q plot with no code here: the bracket comes from the support
// alone (its ends where it has them, doubling outward where it has none),
// and TOMS 748 narrows it to the last few bits of a double.

#include <boost/math/tools/roots.hpp>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>

#include "plots/plots.h"
#include "stats/figures.h"

namespace plots {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
// Doublings from 1 that pass the largest double.
constexpr int MAX_DOUBLINGS = 1100;

// The least integer k >= 0 (at most the Binomial's n) with F(k) >= p.
double discrete_quantile(const dist_row* row, const dist_params& params, double p) {
    const auto F = [&](double k) { return row->cdf(&params, k); };
    if (F(0) >= p) return 0;
    const double top = row->support == SUPPORT_COUNTS_TO_P2 ? params.p2 : INF;
    double below = 0;  // F(below) < p
    double above = 1;  // F(above) >= p once found
    for (int i = 0; F(above) < p; ++i) {
        if (above >= top) return top;
        if (i == MAX_DOUBLINGS) return INF;
        below = above;
        above = std::min(2 * above, top);
    }
    while (above - below > 1) {
        const double middle = std::floor(below + (above - below) / 2);
        (F(middle) >= p ? above : below) = middle;
    }
    return above;
}

double continuous_quantile(const dist_row* row, const dist_params& params, double p) {
    const auto f = [&](double x) { return row->cdf(&params, x) - p; };
    double lo = -1;
    double hi = 1;
    bool open_below = false;  // the support has no lower end
    bool open_above = true;   // nor an upper one
    switch (row->support) {
        case SUPPORT_REAL:
            open_below = true;
            break;
        case SUPPORT_NONNEGATIVE:
        case SUPPORT_POSITIVE:
            lo = 0;
            break;
        case SUPPORT_UNIT:
            lo = 0;
            open_above = false;
            break;
        case SUPPORT_P1_TO_P2:
            lo = params.p1;
            hi = params.p2;
            open_above = false;
            break;
        case SUPPORT_FROM_P2:
            lo = params.p2;
            hi = params.p2 > 0 ? 2 * params.p2 : 1;
            break;
        default:
            return NaN;
    }
    double f_lo = f(lo);
    double f_hi = f(hi);
    for (int i = 0; open_above && f_hi < 0; ++i) {
        if (i == MAX_DOUBLINGS || !std::isfinite(hi)) return INF;
        lo = hi;
        f_lo = f_hi;
        hi *= 2;  // hi > 0: every open support's start above is positive
        f_hi = f(hi);
    }
    for (int i = 0; open_below && f_lo >= 0; ++i) {
        if (i == MAX_DOUBLINGS || !std::isfinite(lo)) return -INF;
        hi = lo;
        f_hi = f_lo;
        lo *= 2;  // lo = -1 at the start
        f_lo = f(lo);
    }
    if (f_lo >= 0) return lo;  // the lower end itself: F(lo) already reaches p
    if (f_hi == 0) return hi;
    if (f_hi < 0) return hi;  // a closed upper end that F reaches only in rounding
    std::uintmax_t iterations = 200;
    const auto bracket = boost::math::tools::toms748_solve(
        f, lo, hi, f_lo, f_hi,
        boost::math::tools::eps_tolerance<double>(std::numeric_limits<double>::digits - 3),
        iterations);
    return bracket.first + (bracket.second - bracket.first) / 2;
}

}  // namespace

double quantile(int16_t type, const dist_params& params, double p) {
    const dist_row* row = dist_row_of(type);
    if (row == nullptr || !row->valid(&params) || !(p > 0 && p < 1)) return NaN;
    if (row->discrete) return discrete_quantile(row, params, p);
    try {
        return continuous_quantile(row, params, p);
    } catch (const std::exception&) {
        // Boost's root finder gives up on a function that is no number
        // somewhere in the bracket: such a point has no place on the plot.
        return NaN;
    }
}

SampleShape sample_shape(const double* values, size_t n) {
    SampleShape shape;
    if (values == nullptr || n < 4) return shape;
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += values[i];
    const double mean = sum / static_cast<double>(n);
    double m2 = 0;
    double m3 = 0;
    double m4 = 0;
    for (size_t i = 0; i < n; ++i) {
        const double d = values[i] - mean;
        const double d2 = d * d;
        m2 += d2;
        m3 += d2 * d;
        m4 += d2 * d2;
    }
    const double count = static_cast<double>(n);
    m2 /= count;
    m3 /= count;
    m4 /= count;
    if (!(m2 > 0) || !std::isfinite(m4)) return shape;
    // The biased figures g1 = m3 / m2^1.5 and b2 = m4 / m2^2, corrected for
    // the sample's size.
    const double g1 = m3 / std::pow(m2, 1.5);
    const double b2 = m4 / (m2 * m2);
    shape.skewness = std::sqrt(count * (count - 1)) / (count - 2) * g1;
    shape.kurtosis =
        3 + (count - 1) / ((count - 2) * (count - 3)) * ((count + 1) * b2 - 3 * (count - 1));
    shape.valid = std::isfinite(shape.skewness) && std::isfinite(shape.kurtosis);
    return shape;
}

}  // namespace plots
