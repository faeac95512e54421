// The goodness-of-fit statistics over the observations and the shape of
// the sample; the distributions the p-values come from are in
// gof_kolmogorov.cpp and gof_quadratic.cpp.
//
// The Kolmogorov-Smirnov, Cramer-von Mises and Anderson-Darling statistics
// come from one pass that takes F once per value.  The Anderson-Darling sum is rearranged so
// that each value contributes once: with the weights (2i - 1) on ln F(x_i)
// and (2n + 1 - 2i) on ln(1 - F(x_i)),
//
//   A2 = -n - (1/n) sum [(2i - 1) ln F(x_i) + (2n + 1 - 2i) ln(1 - F(x_i))].
//
// Where F < 1/2, 1 - F is taken by subtraction, which is exact to a
// rounding there; above, from the type's survival function, which keeps
// the digits of a tail that the subtraction would lose.  The sum is about
// -n^2 and A2 of the order of 1, so the subtraction of n loses some
// log10(n) digits of the sum's last place: 1e-16 n relative, 1e-10 for a
// million values.
//
// The shape takes the values scaled by a power of two, which is exact, so
// that their mean and powers stay doubles: first the mean, then the sums
// of the powers of the deviations, scaled again by the largest deviation,
// which the ends of the sorted values give.  Every sum is compensated
// (Neumaier), piece by piece and over the pieces in order.

#include "stats/gof.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/check.h"
#include "stats/figures.h"
#include "stats/observations.h"
#include "stats/pieces.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

using stats_pieces::BATCH;
using stats_pieces::piece_pass;

// A sum with the rounding of each addition carried beside it (Neumaier's
// form of Kahan's summation).
struct compensated {
    double sum;
    double carry;
};

void add_to(compensated* c, double x) {
    const double t = c->sum + x;
    if (std::fabs(c->sum) >= std::fabs(x)) {
        c->carry += (c->sum - t) + x;
    } else {
        c->carry += (x - t) + c->sum;
    }
    c->sum = t;
}

double total_of(const compensated* c) {
    return c->sum + c->carry;
}

// The two sums of the quadratic statistics over a piece, NaN where F or
// 1 - F is not defined at some value, and the Kolmogorov-Smirnov distance
// taken from the same F, NaN where F is not.
struct quadratic_sums {
    double cvm;  // sum ((2i - 1)/(2n) - F)^2
    double ad;   // sum (2i - 1) ln F + (2n + 1 - 2i) ln(1 - F)
    // Some value lies where F or 1 - F is 0, and the second sum is
    // -infinity (kept apart: a compensated sum cannot carry it).
    bool ad_infinite;
    double ks;  // max (i/n - F, F - (i - 1)/n)
};

quadratic_sums quadratic_pass(const dist_row* row, const dist_params* p, const obs_view* values) {
    const size_t n = values->n;
    quadratic_sums sums[BATCH];
    compensated cvm{0, 0};
    compensated ad{0, 0};
    bool undefined = false;
    bool infinite = false;
    double ks = 0;
    const double count = static_cast<double>(n);
    piece_pass(
        n,
        [&](size_t k, size_t first, size_t last) {
            compensated w{0, 0};
            compensated a{0, 0};
            bool outside = false;
            bool undefined_here = false;
            bool no_distance = false;
            double d = 0;
            obs_each(values, first, last, [&](size_t i, double x) {
                if (no_distance) return;
                const double f = row->cdf(p, x);
                if (std::isnan(f)) {
                    no_distance = true;
                    undefined_here = true;
                    return;
                }
                const double above = static_cast<double>(i + 1) / count - f;
                const double below = f - static_cast<double>(i) / count;
                d = std::max(d, std::max(above, below));
                if (undefined_here) return;
                const double s = f < 0.5 ? 1 - f : row->survival(p, x);
                if (std::isnan(s)) {
                    undefined_here = true;
                    return;
                }
                // (2i - 1) for the 1-based i of value i here.
                const double rank = static_cast<double>(2 * i + 1);
                const double u = rank / (2 * count) - f;
                add_to(&w, u * u);
                if (f > 0 && s > 0) {
                    add_to(&a, rank * std::log(f));
                    add_to(&a, (2 * count - rank) * std::log(s));
                } else {
                    outside = true;
                }
            });
            const double distance = no_distance ? NaN : d;
            sums[k] = undefined_here
                          ? quadratic_sums{NaN, NaN, false, distance}
                          : quadratic_sums{total_of(&w), total_of(&a), outside, distance};
        },
        [&](size_t pieces) {
            for (size_t k = 0; k < pieces; ++k) {
                if (std::isnan(sums[k].cvm)) undefined = true;
                if (sums[k].ad_infinite) infinite = true;
                ks = std::isnan(sums[k].ks) || std::isnan(ks) ? NaN : std::max(ks, sums[k].ks);
                add_to(&cvm, sums[k].cvm);
                add_to(&ad, sums[k].ad);
            }
        });
    if (undefined) return {NaN, NaN, false, ks};
    return {total_of(&cvm), total_of(&ad), infinite, ks};
}

// 2^e for the largest e with 2^e <= |x| (x finite and not 0), the scale
// that brings x into [1, 2) without rounding.
double power_of_two_below(double x) {
    int e = 0;
    std::frexp(x, &e);
    return std::ldexp(1.0, e - 1);
}

// The sums of the first to fourth powers of the deviations d = (x / scale -
// mean) / spread.
struct power_sums {
    double s1, s2, s3, s4;
};

}  // namespace

void clear_gof(gof_figures* g) {
    g->has_ks = false;
    g->ks = 0;
    g->has_cvm = false;
    g->cvm = 0;
    g->has_ad = false;
    g->ad = 0;
    g->has_p_values = false;
    g->ks_p = 0;
    g->cvm_p = 0;
    g->ad_p = 0;
}

void compute_gof_statistics(int16_t type, const dist_params* p, const double* values, size_t n,
                            gof_figures* g) {
    obs_run run;
    obs_view view;
    obs_of_array(values, n, &run, &view);
    compute_gof_statistics(type, p, &view, g);
}

void compute_gof_statistics(int16_t type, const dist_params* p, const obs_view* values,
                            gof_figures* g) {
    clear_gof(g);
    const size_t n = values->n;
    const dist_row* row = dist_row_of(type);
    if (row == nullptr || row->discrete || n == 0 || !row->valid(p)) return;
    VX_CHECK(row->survival != nullptr);
    const quadratic_sums sums = quadratic_pass(row, p, values);
    if (!std::isnan(sums.ks)) {
        g->has_ks = true;
        g->ks = sums.ks;
    }
    const double count = static_cast<double>(n);
    if (!std::isnan(sums.cvm)) {
        g->has_cvm = true;
        g->cvm = 1 / (12 * count) + sums.cvm;
    }
    if (!std::isnan(sums.ad)) {
        g->has_ad = true;
        g->ad =
            sums.ad_infinite ? std::numeric_limits<double>::infinity() : -count - sums.ad / count;
    }
}

void compute_gof(int16_t type, const dist_params* p, const double* values, size_t n,
                 gof_figures* g) {
    obs_run run;
    obs_view view;
    obs_of_array(values, n, &run, &view);
    compute_gof(type, p, &view, g);
}

void compute_gof(int16_t type, const dist_params* p, const obs_view* values, gof_figures* g) {
    const size_t n = values->n;
    compute_gof_statistics(type, p, values, g);
    if (!g->has_ks && !g->has_cvm && !g->has_ad) return;
    g->has_p_values = true;
    if (g->has_ks) g->ks_p = ks_p_value(n, g->ks);
    if (g->has_cvm) g->cvm_p = cvm_p_value(n, g->cvm);
    if (g->has_ad) g->ad_p = ad_p_value(n, g->ad);
}

void describe_sample(const double* values, size_t n, sample_shape* s) {
    obs_run run;
    obs_view view;
    obs_of_array(values, n, &run, &view);
    describe_sample(&view, s);
}

void describe_sample(const obs_view* values, sample_shape* s) {
    const size_t n = values->n;
    s->has_shape = false;
    s->skewness = 0;
    s->kurtosis = 0;
    s->has_unbiased_skewness = false;
    s->unbiased_skewness = 0;
    s->has_unbiased_kurtosis = false;
    s->unbiased_kurtosis = 0;
    if (n < 2) return;
    const double lowest = obs_at(values, 0);
    const double highest = obs_at(values, n - 1);
    VX_CHECK(lowest <= highest);
    if (!std::isfinite(lowest) || !std::isfinite(highest) || lowest == highest) return;
    const double count = static_cast<double>(n);

    // The mean of the values brought below 2 in magnitude.
    const double scale = power_of_two_below(std::max(std::fabs(lowest), std::fabs(highest)));
    compensated piece_sums[BATCH];
    compensated total{0, 0};
    piece_pass(
        n,
        [&](size_t k, size_t first, size_t last) {
            compensated c{0, 0};
            obs_each(values, first, last, [&](size_t, double x) { add_to(&c, x / scale); });
            piece_sums[k] = c;
        },
        [&](size_t pieces) {
            for (size_t k = 0; k < pieces; ++k) add_to(&total, total_of(&piece_sums[k]));
        });
    const double mean = total_of(&total) / count;

    // The deviations brought below 2 in magnitude as well; the largest is
    // at one end or the other.  Scaling by a power of two leaves the ratios
    // of the moments as they are.
    const double widest =
        std::max(std::fabs(lowest / scale - mean), std::fabs(highest / scale - mean));
    if (!(widest > 0)) return;
    const double spread = power_of_two_below(widest);
    power_sums pieces_of[BATCH];
    compensated t1{0, 0};
    compensated t2{0, 0};
    compensated t3{0, 0};
    compensated t4{0, 0};
    piece_pass(
        n,
        [&](size_t k, size_t first, size_t last) {
            compensated c1{0, 0};
            compensated c2{0, 0};
            compensated c3{0, 0};
            compensated c4{0, 0};
            obs_each(values, first, last, [&](size_t, double x) {
                const double d = (x / scale - mean) / spread;
                const double d2 = d * d;
                add_to(&c1, d);
                add_to(&c2, d2);
                add_to(&c3, d2 * d);
                add_to(&c4, d2 * d2);
            });
            pieces_of[k] = {total_of(&c1), total_of(&c2), total_of(&c3), total_of(&c4)};
        },
        [&](size_t pieces) {
            for (size_t k = 0; k < pieces; ++k) {
                add_to(&t1, pieces_of[k].s1);
                add_to(&t2, pieces_of[k].s2);
                add_to(&t3, pieces_of[k].s3);
                add_to(&t4, pieces_of[k].s4);
            }
        });
    // The moments about the mean of the deviations as computed, which is
    // not quite 0 after the rounding of the mean: (d - e)^k expanded.
    const double e = total_of(&t1) / count;
    const double r2 = total_of(&t2) / count;
    const double r3 = total_of(&t3) / count;
    const double r4 = total_of(&t4) / count;
    const double m2 = r2 - e * e;
    const double m3 = r3 - 3 * e * r2 + 2 * e * e * e;
    const double m4 = r4 - 4 * e * r3 + 6 * e * e * r2 - 3 * e * e * e * e;
    if (!(m2 > 0)) return;
    const double g1 = m3 / (m2 * std::sqrt(m2));
    const double g2 = m4 / (m2 * m2) - 3;
    if (!std::isfinite(g1) || !std::isfinite(g2)) return;
    s->has_shape = true;
    s->skewness = g1;
    s->kurtosis = g2;
    if (n >= 3) {
        s->has_unbiased_skewness = true;
        s->unbiased_skewness = g1 * std::sqrt(count * (count - 1)) / (count - 2);
    }
    if (n >= 4) {
        s->has_unbiased_kurtosis = true;
        s->unbiased_kurtosis = ((count + 1) * g2 + 6) * (count - 1) / ((count - 2) * (count - 3));
    }
}

int16_t continuous_chi_square(int16_t type, const dist_params* p, const double* values, size_t n,
                              int32_t estimated, double* statistic, int32_t* df, int32_t* cells,
                              double* p_value) {
    obs_run run;
    obs_view view;
    obs_of_array(values, n, &run, &view);
    return continuous_chi_square(type, p, &view, estimated, statistic, df, cells, p_value);
}

int16_t continuous_chi_square(int16_t type, const dist_params* p, const obs_view* values,
                              int32_t estimated, double* statistic, int32_t* df, int32_t* cells,
                              double* p_value) {
    const size_t n = values->n;
    if (n == 0) return 0;
    const double count = static_cast<double>(n);
    // R's round, to even on a tie, as the default rounding mode does.
    const double m = std::nearbyint(count / std::pow(4.0 * count, 0.4));
    if (!(m >= 1)) return 0;
    const auto per_cell = static_cast<size_t>(m);
    const auto enough = static_cast<size_t>(std::ceil(1.5 * m));
    // The cells' upper ends, and how many values lie at or below each.
    std::vector<double> ends;
    std::vector<size_t> at_or_below;
    size_t first = 0;
    while (n - first > enough) {
        const double end = obs_at(values, first + per_cell - 1);
        // The first value above the end, past the ties of the end: the
        // values stand in ascending order.
        size_t next = first + per_cell;
        size_t beyond = n;
        while (next < beyond) {
            const size_t mid = next + (beyond - next) / 2;
            if (obs_at(values, mid) <= end) {
                next = mid + 1;
            } else {
                beyond = mid;
            }
        }
        ends.push_back(end);
        at_or_below.push_back(next);
        first = next;
    }
    if (ends.empty()) return 0;
    std::vector<double> observed;
    std::vector<double> probability;
    double below_p = 0;
    size_t below_n = 0;
    for (size_t c = 0; c < ends.size(); ++c) {
        const double f = dist_cdf(type, p, ends[c]);
        if (!std::isfinite(f)) return 0;
        probability.push_back(f - below_p);
        observed.push_back(static_cast<double>(at_or_below[c] - below_n));
        below_p = f;
        below_n = at_or_below[c];
    }
    if (!(below_p == 1 && below_n == n)) {
        probability.push_back(1 - below_p);
        observed.push_back(static_cast<double>(n - below_n));
    }
    double sum = 0;
    for (size_t c = 0; c < observed.size(); ++c) {
        const double expected = probability[c] * count;
        // The observed counts as R takes them: round(proportion * n).
        const double o = std::nearbyint(observed[c] / count * count);
        sum += (o - expected) * (o - expected) / expected;
    }
    *statistic = sum;
    *cells = static_cast<int32_t>(observed.size());
    *df = *cells - 1 - estimated;
    *p_value = *df >= 1 ? chi_square_p_value(sum, *df) : std::nan("");
    return 255;
}
