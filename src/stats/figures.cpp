// The figures of fit: the passes over the observations (log-likelihood,
// the values the fit leaves out, the Kolmogorov-Smirnov statistic) and the
// chi-square statistic over the cells of the discrete types, all through
// the exact functions of each type's row.
//
// The passes go over the values in pieces of a fixed size, a batch of
// pieces at a time on the machine's workers; each piece's result is kept
// and the results are combined in order, so the digits do not depend on
// the number of workers.

#include "stats/figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "machine/cpu.h"
#include "stats/exact.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// Values per piece of the parallel passes; fixed, so that the sums do not
// depend on the number of workers.
constexpr size_t PIECE = 65536;
// Pieces handed to the workers at a time.
constexpr size_t BATCH = 64;
// The widest range of integers the chi-square statistic walks.
constexpr double MOST_CELLS = 1 << 20;
// The smallest expected count of a chi-square cell.
constexpr double LEAST_EXPECTED = 5;

// Runs piece(k, first, last) for the pieces of [0, n), a batch at a time
// (k the piece's place in its batch, from 0 to BATCH - 1), and then
// done(count) for each batch of `count` pieces, in order.
template <typename Piece, typename Done>
void piece_pass(size_t n, Piece piece, Done done) {
    const size_t pieces = (n + PIECE - 1) / PIECE;
    for (size_t start = 0; start < pieces; start += BATCH) {
        const size_t count = std::min(BATCH, pieces - start);
        machine::parallel_for(count, 1, [&](size_t begin, size_t end) {
            for (size_t k = begin; k < end; ++k) {
                const size_t first = (start + k) * PIECE;
                piece(k, first, std::min(n, first + PIECE));
            }
        });
        done(count);
    }
}

double log_likelihood(const dist_row* row, const dist_params* p, const double* values, size_t n) {
    double sums[BATCH];
    double total = 0;
    piece_pass(
        n,
        [&](size_t k, size_t first, size_t last) {
            double sum = 0;
            for (size_t i = first; i < last; ++i) sum += row->log_density(p, values[i]);
            sums[k] = sum;
        },
        [&](size_t count) {
            for (size_t k = 0; k < count; ++k) total += sums[k];
        });
    return total;
}

// The number of values at which the density is 0.
size_t uncovered_values(const dist_row* row, const dist_params* p, const double* values, size_t n) {
    size_t counts[BATCH];
    size_t total = 0;
    piece_pass(
        n,
        [&](size_t k, size_t first, size_t last) {
            size_t count = 0;
            for (size_t i = first; i < last; ++i) {
                if (row->log_density(p, values[i]) == -INF) ++count;
            }
            counts[k] = count;
        },
        [&](size_t count) {
            for (size_t k = 0; k < count; ++k) total += counts[k];
        });
    return total;
}

// sup |F_n(x) - F(x)| over the sorted values; NaN when F is not defined.
double ks_statistic(const dist_row* row, const dist_params* p, const double* values, size_t n) {
    double most[BATCH];
    const double count = static_cast<double>(n);
    double d_max = 0;
    piece_pass(
        n,
        [&](size_t k, size_t first, size_t last) {
            double m = 0;
            for (size_t i = first; i < last; ++i) {
                const double f = row->cdf(p, values[i]);
                if (std::isnan(f)) {
                    m = NaN;
                    break;
                }
                const double above = static_cast<double>(i + 1) / count - f;
                const double below = f - static_cast<double>(i) / count;
                m = std::max(m, std::max(above, below));
            }
            most[k] = m;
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
void chi_square(const dist_row* row, const dist_params* p, const double* values, size_t n,
                fit_figures* f) {
    const double lo = histogram_integer(values[0]);
    const double hi = histogram_integer(values[n - 1]);
    if (lo < 0 || hi > support_top(row, p) || !(hi - lo < MOST_CELLS) || lo == hi) return;
    const double total = static_cast<double>(n);
    double sum = 0;
    int32_t cells = 0;
    double last_o = 0;  // the last cell closed (cells > 0)
    double last_e = 0;
    double o = 0;
    double e = 0;
    size_t i = 0;
    for (double k = lo; k <= hi; ++k) {
        double count = 0;
        while (i < n && histogram_integer(values[i]) == k) {
            ++count;
            ++i;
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

void compute_figures(int16_t type, const dist_params* p, const double* values, size_t n,
                     fit_figures* f) {
    clear_figures(type, f);
    const dist_row* row = dist_row_of(type);
    if (row == nullptr || n == 0 || !row->valid(p)) return;
    const double ll = log_likelihood(row, p, values, n);
    if (std::isfinite(ll)) {
        const double k = f->parameters;
        f->has_log_likelihood = true;
        f->log_likelihood = ll;
        f->aic = 2 * k - 2 * ll;
        f->bic = k * std::log(static_cast<double>(n)) - 2 * ll;
    } else if (ll == -INF) {
        f->uncovered = uncovered_values(row, p, values, n);
    }
    if (row->discrete) {
        chi_square(row, p, values, n, f);
    } else {
        const double ks = ks_statistic(row, p, values, n);
        if (!std::isnan(ks)) {
            f->has_ks = true;
            f->ks = ks;
        }
    }
}
