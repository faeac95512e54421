// The figures of fit: the passes over the observations (log-likelihood,
// the values the fit leaves out, the Kolmogorov-Smirnov statistic) and the
// chi-square statistic over the cells of the discrete types, all through
// the exact functions of each type's row.
//
// The passes go over the values in the fixed pieces of pieces.h, so the
// digits do not depend on the number of workers.

#include "stats/figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "stats/exact.h"
#include "stats/observations.h"
#include "stats/pieces.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

using stats_pieces::BATCH;
using stats_pieces::piece_pass;

// The widest range of integers the chi-square statistic walks.
constexpr double MOST_CELLS = 1 << 20;
// The smallest expected count of a chi-square cell.
constexpr double LEAST_EXPECTED = 5;

double log_likelihood(const dist_row* row, const dist_params* p, const obs_view* values) {
    double sums[BATCH];
    double total = 0;
    piece_pass(
        values->n,
        [&](size_t k, size_t first, size_t last) {
            double sum = 0;
            obs_each(values, first, last, [&](size_t, double x) { sum += row->log_density(p, x); });
            sums[k] = sum;
        },
        [&](size_t count) {
            for (size_t k = 0; k < count; ++k) total += sums[k];
        });
    return total;
}

// The number of values at which the density is 0.
size_t uncovered_values(const dist_row* row, const dist_params* p, const obs_view* values) {
    size_t counts[BATCH];
    size_t total = 0;
    piece_pass(
        values->n,
        [&](size_t k, size_t first, size_t last) {
            size_t count = 0;
            obs_each(values, first, last, [&](size_t, double x) {
                if (row->log_density(p, x) == -INF) ++count;
            });
            counts[k] = count;
        },
        [&](size_t count) {
            for (size_t k = 0; k < count; ++k) total += counts[k];
        });
    return total;
}

// sup |F_n(x) - F(x)| over the sorted values; NaN when F is not defined.
double ks_distance(const dist_row* row, const dist_params* p, const obs_view* values) {
    double most[BATCH];
    const double count = static_cast<double>(values->n);
    double d_max = 0;
    piece_pass(
        values->n,
        [&](size_t k, size_t first, size_t last) {
            double m = 0;
            bool undefined = false;
            obs_each(values, first, last, [&](size_t i, double x) {
                if (undefined) return;
                const double f = row->cdf(p, x);
                if (std::isnan(f)) {
                    undefined = true;
                    return;
                }
                const double above = static_cast<double>(i + 1) / count - f;
                const double below = f - static_cast<double>(i) / count;
                m = std::max(m, std::max(above, below));
            });
            most[k] = undefined ? NaN : m;
        },
        [&](size_t pieces) {
            for (size_t k = 0; k < pieces; ++k) {
                if (std::isnan(most[k]) || std::isnan(d_max)) {
                    d_max = NaN;
                } else {
                    d_max = std::max(d_max, most[k]);
                }
            }
        });
    return d_max;
}

// The largest integer a discrete type can take: its n, or infinity.
double support_top(const dist_row* row, const dist_params* p) {
    return row->support == SUPPORT_COUNTS_TO_P2 ? p->p2 : INF;
}

// The chi-square statistic over the integers from the smallest to the
// largest observation (the first cell takes the lower tail, the last the
// upper one), neighbouring cells joined from the left until each expects at
// least five observations (a short remainder joins the cell before it).
// The terms of the cells are added in order; the last cell closed is held
// back until the remainder is known.
void chi_square(const dist_row* row, const dist_params* p, const obs_view* values, fit_figures* f) {
    const size_t n = values->n;
    const double lo = histogram_integer(obs_at(values, 0));
    const double hi = histogram_integer(obs_at(values, n - 1));
    if (lo < 0 || hi > support_top(row, p) || !(hi - lo < MOST_CELLS) || lo == hi) return;
    const double total = static_cast<double>(n);
    double sum = 0;
    int32_t cells = 0;
    double last_o = 0;  // the last cell closed (cells > 0)
    double last_e = 0;
    double o = 0;
    double e = 0;
    // The integers of the observations in order, run by run.
    size_t i = 0;
    size_t run = 0;
    for (double k = lo; k <= hi; ++k) {
        double count = 0;
        while (i < n) {
            const obs_run& r = values->runs[run];
            const size_t j = i - r.start;
            const double x = r.nodes != nullptr ? r.nodes[j].value : r.values[j];
            if (histogram_integer(x) != k) break;
            ++count;
            ++i;
            if (i == r.start + r.count) ++run;
        }
        double pk = 0;
        if (k == lo) {
            for (double j = 0; j <= lo; ++j) pk += std::exp(row->log_density(p, j));
        } else if (k == hi) {
            pk = row->upper_tail(p, hi);
        } else {
            pk = std::exp(row->log_density(p, k));
        }
        o += count;
        e += total * pk;
        if (e >= LEAST_EXPECTED) {
            if (cells > 0) {
                const double diff = last_o - last_e;
                sum += diff * diff / last_e;
            }
            last_o = o;
            last_e = e;
            ++cells;
            o = 0;
            e = 0;
        }
    }
    if (o > 0 || e > 0) {
        if (cells == 0) {
            last_o = o;
            last_e = e;
            cells = 1;
        } else {
            last_o += o;
            last_e += e;
        }
    }
    if (cells < 2) return;
    const double diff = last_o - last_e;
    sum += diff * diff / last_e;
    if (!std::isfinite(sum)) return;
    const int32_t df = cells - 1 - f->parameters;
    if (df <= 0) {
        // A statistic without degrees of freedom has no distribution to be
        // read against: none is given, and the report says why.
        std::snprintf(f->chi_square_note, sizeof f->chi_square_note,
                      "no chi-square: its %d cells leave no degrees of freedom for %d estimated "
                      "parameter%s",
                      static_cast<int>(cells), static_cast<int>(f->parameters),
                      f->parameters == 1 ? "." : "s.");
        return;
    }
    f->has_chi_square = true;
    f->chi_square = sum;
    f->chi_square_cells = cells;
    f->chi_square_df = df;
}

}  // namespace

void clear_figures(int16_t type, fit_figures* f) {
    const dist_row* row = dist_row_of(type);
    f->parameters = row != nullptr ? row->parameter_count : 0;
    f->has_log_likelihood = false;
    f->log_likelihood = 0;
    f->aic = 0;
    f->bic = 0;
    f->has_ks = false;
    f->ks = 0;
    f->has_chi_square = false;
    f->chi_square = 0;
    f->chi_square_df = 0;
    f->chi_square_cells = 0;
    f->chi_square_note[0] = '\0';
    f->uncovered = 0;
}

double dist_log_density(int16_t type, const dist_params* p, double x) {
    const dist_row* row = dist_row_of(type);
    if (row == nullptr || !row->valid(p)) return NaN;
    return row->log_density(p, x);
}

double dist_cdf(int16_t type, const dist_params* p, double x) {
    const dist_row* row = dist_row_of(type);
    if (row == nullptr || !row->valid(p)) return NaN;
    return row->cdf(p, x);
}

double dist_survival(int16_t type, const dist_params* p, double x) {
    const dist_row* row = dist_row_of(type);
    if (row == nullptr || row->survival == nullptr || !row->valid(p)) return NaN;
    return row->survival(p, x);
}

double ks_statistic(int16_t type, const dist_params* p, const obs_view* values) {
    const dist_row* row = dist_row_of(type);
    if (row == nullptr || values->n == 0 || !row->valid(p)) return NaN;
    return ks_distance(row, p, values);
}

double ks_statistic(int16_t type, const dist_params* p, const double* values, size_t n) {
    obs_run run;
    obs_view view;
    obs_of_array(values, n, &run, &view);
    return ks_statistic(type, p, &view);
}

double dist_log_likelihood(int16_t type, const dist_params* p, const double* values, size_t n) {
    if (n == 0) return 0;
    const dist_row* row = dist_row_of(type);
    if (row == nullptr || !row->valid(p)) return std::numeric_limits<double>::quiet_NaN();
    obs_run run;
    obs_view view;
    obs_of_array(values, n, &run, &view);
    return log_likelihood(row, p, &view);
}

void compute_figures(int16_t type, const dist_params* p, const double* values, size_t n,
                     fit_figures* f) {
    obs_run run;
    obs_view view;
    obs_of_array(values, n, &run, &view);
    compute_figures(type, p, &view, f);
}

void compute_figures(int16_t type, const dist_params* p, const obs_view* values, fit_figures* f) {
    clear_figures(type, f);
    const size_t n = values->n;
    const dist_row* row = dist_row_of(type);
    if (row == nullptr || n == 0 || !row->valid(p)) return;
    const double ll = log_likelihood(row, p, values);
    if (std::isfinite(ll)) {
        const double k = f->parameters;
        f->has_log_likelihood = true;
        f->log_likelihood = ll;
        f->aic = 2 * k - 2 * ll;
        f->bic = k * std::log(static_cast<double>(n)) - 2 * ll;
    } else if (ll == -INF) {
        f->uncovered = uncovered_values(row, p, values);
    }
    if (row->discrete) {
        chi_square(row, p, values, f);
    } else {
        const double ks = ks_distance(row, p, values);
        if (!std::isnan(ks)) {
            f->has_ks = true;
            f->ks = ks;
        }
    }
}
