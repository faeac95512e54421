// The parameter estimators of seventeen distributions (the Weibull one, with
// its iteration, is in weibull.cpp) and the dispatch by type through the
// catalogue's rows.
//
// Every estimator runs the same frame: it refuses when nothing is plotted,
// reuses parameters that stand estimated for the current histogram, computes
// and stores new ones, fits the magnitude unless the parameters fail the
// type's validity test, and marks the type as fitted in the table (the
// program shows the mark on its Fit-menu item).  Parameters that fail the validity test are left in
// the table without a magnitude; the Fit command's limit checks then tell the user what is wrong
// with them.

#include "stats/estimate.h"

#include <cmath>
#include <cstddef>
#include <cstdio>

#include "core/numconv.h"
#include "core/report.h"
#include "core/state.h"
#include "data/freq.h"
#include "data/rawlist.h"
#include "stats/estimate_frame.h"
#include "stats/fval.h"

namespace {

constexpr double PI = 3.141592653589793;
constexpr double EULER = 0.577216;

// rnd(z): z + 0.5 truncated toward zero into a 16-bit integer.  A z whose
// rounding does not fit (or is not a number) gives NaN, which every
// validity test and every limit check of the Fit command refuses.
double rnd(double z, bool* fits) {
    int16_t r = 0;
    if (!round_i16(z, &r)) {
        *fits = false;
        return std::nan("");
    }
    return r;
}

// The method of moments needs the sample variance as a number.  Values
// whose spread is beyond about 1e154, or below about 1e-154, have a
// variance outside the range of a double even where every value and their
// mean lie within it: the estimator then says so and gives up.
bool variance_usable(const struct freq_dist* fd, int16_t type) {
    if (std::isnormal(fd->variance)) return true;
    error_boxf("Can't fit %s Dist: the variance of these data is outside the range of numbers.",
               dist_names[type - 1]);
    return false;
}

// The F's degrees of freedom and the Binomial's trials are rounded into
// 16-bit counts.  A finite estimate beyond them (a mean within 1e-4 of 1
// for the F, data around 1e12 with a small spread for the Binomial) cannot
// be counted: the estimator says so and gives up.
bool too_many(int16_t type, const char* letter, double z) {
    if (!(std::isfinite(z) && z + 0.5 >= INT16_MAX + 1.0)) return false;
    error_boxf("Can't fit %s Dist: %s = %g must be at most %d.", dist_names[type - 1], letter, z,
               INT16_MAX);
    return true;
}

// The smallest positive value of a list and its largest value, piece by
// piece on the workers; both 0 when no value is positive.
void positive_ends(const raw_node* first, double* lowest, double* highest) {
    double lows[RAW_BATCH];
    double highs[RAW_BATCH];
    *lowest = 0.0;
    *highest = 0.0;
    raw_pass(
        first,
        [&](size_t k, const raw_node* from, size_t size) {
            double lo = 0.0;
            double hi = 0.0;
            raw_piece_each(from, size, [&](double v) {
                if (!(v > 0)) return;
                if (lo == 0.0 || v < lo) lo = v;
                if (v > hi) hi = v;
            });
            lows[k] = lo;
            highs[k] = hi;
        },
        [&](const raw_batch& batch) {
            for (size_t k = 0; k < batch.count; ++k) {
                if (lows[k] > 0 && (*lowest == 0.0 || lows[k] < *lowest)) *lowest = lows[k];
                if (highs[k] > *highest) *highest = highs[k];
            }
        });
}

// The Lognormal's m and r of positive values whose spread is tiny beside
// their size (readings near 1e12, timestamps): the logarithm of each value
// carries a rounding of about 1e-16 of itself, which can be all of the
// spread of the logarithms, so r is taken from the logarithms of the values
// relative to the largest, c, instead: log1p((v - c) / c), in which v - c is
// exact while no value is below c / 2.  False, with nothing changed, when
// the values lie farther apart than that or the plain logarithms do as
// well (their rounding below a trillionth of r).
bool centred_log_moments(size_t n, double* m, double* r) {
    const double rounding = std::ldexp(std::fabs(*m) + 1.0, -52);
    if (!(rounding > 1e-13 * *r)) return false;
    double lowest = 0.0;
    double c = 0.0;
    positive_ends(raw_list, &lowest, &c);
    if (!(lowest > 0) || !(lowest >= c / 2)) return false;
    const auto relative = [c](double v, double* term) {
        if (!(v > 0)) return false;
        *term = std::log1p((v - c) / c);
        return true;
    };
    const double mean = raw_list_sum(raw_list, relative, nullptr) / static_cast<double>(n);
    const double squares = raw_list_sum(
        raw_list,
        [&relative, mean](double v, double* term) {
            double d = 0.0;
            if (!relative(v, &d)) return false;
            *term = (d - mean) * (d - mean);
            return true;
        },
        nullptr);
    *m = std::log(c) + mean;
    *r = std::sqrt(squares / static_cast<double>(n));
    return true;
}

}  // namespace

int16_t rectcalc(struct freq_dist* fd, fit_table_rec* table) {
    int16_t begin = est_begin(fd, table, DT_RECTANGULAR);
    if (begin != EST_COMPUTE) return begin;
    if (!variance_usable(fd, DT_RECTANGULAR)) return 0;
    double m = fd->mean;
    double v = fd->variance;
    double h = std::sqrt(3.0 * v);
    table->p1[DT_RECTANGULAR] = m - h;
    table->p2[DT_RECTANGULAR] = m + h;
    return est_finish(fd, table, DT_RECTANGULAR, true);
}

int16_t tricalc(struct freq_dist* fd, fit_table_rec* table) {
    int16_t begin = est_begin(fd, table, DT_TRIANGULAR);
    if (begin != EST_COMPUTE) return begin;
    if (!variance_usable(fd, DT_TRIANGULAR)) return 0;
    // The mode is the x of the leftmost of the highest bins.
    freq_bin* bin = fd->bins;
    while (bin != nullptr && bin->count != fd->ymax) bin = bin->next;
    if (bin == nullptr) {
        int32_t top = 0;
        trunc_i32(fd->ymax, &top);
        error_boxf("Max bin different than header = %d in %s.", static_cast<int>(top), "tricalc()");
        return 0;
    }
    double m = bin->x;
    table->p3[DT_TRIANGULAR] = m;
    // Lower end a and upper end b give the triangle the sample's mean,
    // (a + b + m) / 3, and variance, (a² + b² + m² - ab - am - bm) / 18;
    // b is the larger root of the quadratic that follows.
    double mean = fd->mean;
    double d = m - 3.0 * mean;
    double e = ((d + m) * m + d * d) / 3.0 - 6.0 * fd->variance;
    double b = (-d + std::sqrt(d * d - 4.0 * e)) / 2.0;
    double a = 3.0 * mean - b - m;
    table->p1[DT_TRIANGULAR] = a;
    table->p2[DT_TRIANGULAR] = b;
    return est_finish(fd, table, DT_TRIANGULAR, true);
}

int16_t normcalc(struct freq_dist* fd, fit_table_rec* table) {
    int16_t begin = est_begin(fd, table, DT_NORMAL);
    if (begin != EST_COMPUTE) return begin;
    if (!variance_usable(fd, DT_NORMAL)) return 0;
    double m = fd->mean;
    double v = fd->variance;
    table->p1[DT_NORMAL] = m;
    table->p2[DT_NORMAL] = std::sqrt(v);
    return est_finish(fd, table, DT_NORMAL, true);
}

int16_t gamcalc(struct freq_dist* fd, fit_table_rec* table) {
    int16_t begin = est_begin(fd, table, DT_GAMMA);
    if (begin != EST_COMPUTE) return begin;
    if (!variance_usable(fd, DT_GAMMA)) return 0;
    double m = fd->mean;
    double v = fd->variance;
    double c = m / v;
    double r = m * m / v;
    table->p1[DT_GAMMA] = c;
    table->p2[DT_GAMMA] = r;
    return est_finish(fd, table, DT_GAMMA, c > 0 && r > 0);
}

int16_t parcalc(struct freq_dist* fd, fit_table_rec* table) {
    int16_t begin = est_begin(fd, table, DT_PARETO);
    if (begin != EST_COMPUTE) return begin;
    if (!variance_usable(fd, DT_PARETO)) return 0;
    double m = fd->mean;
    double v = fd->variance;
    double t = std::sqrt(m * m / v + 1.0);
    double a = t + 1.0;
    double b = m * t / a;
    table->p1[DT_PARETO] = a;
    table->p2[DT_PARETO] = b;
    return est_finish(fd, table, DT_PARETO, a > 2 && b > 1);
}

int16_t fcalc(struct freq_dist* fd, fit_table_rec* table) {
    int16_t begin = est_begin(fd, table, DT_F);
    if (begin != EST_COMPUTE) return begin;
    if (!variance_usable(fd, DT_F)) return 0;
    double mean = fd->mean;
    double v = fd->variance;
    bool fits = true;
    double n = rnd(2.0 * mean / (mean - 1.0), &fits);
    if (too_many(DT_F, "n", 2.0 * mean / (mean - 1.0))) return 0;
    const double m_exact =
        2.0 * n * n * (n - 2.0) / ((n - 4.0) * v * (n - 2.0) * (n - 2.0) - 2.0 * n * n);
    double m = rnd(m_exact, &fits);
    if (too_many(DT_F, "m", m_exact)) return 0;
    table->p1[DT_F] = m;
    table->p2[DT_F] = n;
    return est_finish(fd, table, DT_F, fits && m > 0 && n > 0);
}

int16_t betacalc(struct freq_dist* fd, fit_table_rec* table) {
    int16_t begin = est_begin(fd, table, DT_BETA);
    if (begin != EST_COMPUTE) return begin;
    if (!variance_usable(fd, DT_BETA)) return 0;
    double m = fd->mean;
    double v = fd->variance;
    double k = 1.0 / m - 1.0;
    double a = (k / v - (1.0 + k) * (1.0 + k)) / ((1.0 + k) * (1.0 + k) * (1.0 + k));
    double b = k * a;
    table->p1[DT_BETA] = a;
    table->p2[DT_BETA] = b;
    return est_finish(fd, table, DT_BETA, a > 0 && b > 0);
}

int16_t logncalc(struct freq_dist* fd, fit_table_rec* table) {
    int16_t begin = est_begin(fd, table, DT_LOGNORMAL);
    if (begin != EST_COMPUTE) return begin;
    snprintf(msgbuf, MSGBUF_SIZE, "Parameters of the %s distribution are being calculated.",
             dist_names[DT_LOGNORMAL - 1]);
    window* box = status_box(msgbuf);
    if (box == nullptr) {
        bell(3);
        return 0;
    }
    // Values of 0 or less have no logarithm and take no part, in the count
    // as in the sums.  Both sums go piece by piece on the workers.
    size_t n = 0;
    const double sum = raw_list_sum(
        raw_list,
        [](double v, double* term) {
            if (!(v > 0)) return false;
            *term = std::log(v);
            return true;
        },
        &n);
    double m = sum / static_cast<double>(n);
    const double squares = raw_list_sum(
        raw_list,
        [m](double v, double* term) {
            if (!(v > 0)) return false;
            const double d = std::log(v) - m;
            *term = d * d;
            return true;
        },
        nullptr);
    double r = std::sqrt(squares / static_cast<double>(n));
    if (n > 0) centred_log_moments(n, &m, &r);
    table->p1[DT_LOGNORMAL] = m;
    table->p2[DT_LOGNORMAL] = r;
    int16_t result = est_finish(fd, table, DT_LOGNORMAL, true);
    close_status_box(&box);
    return result;
}

int16_t expcalc(struct freq_dist* fd, fit_table_rec* table) {
    int16_t begin = est_begin(fd, table, DT_EXPONENTIAL);
    if (begin != EST_COMPUTE) return begin;
    double m = fd->mean;
    double c = 1.0 / m;
    table->p1[DT_EXPONENTIAL] = c;
    return est_finish(fd, table, DT_EXPONENTIAL, c > 0);
}

int16_t dexpcalc(struct freq_dist* fd, fit_table_rec* table) {
    int16_t begin = est_begin(fd, table, DT_DOUBLE_EXPONENTIAL);
    if (begin != EST_COMPUTE) return begin;
    if (!variance_usable(fd, DT_DOUBLE_EXPONENTIAL)) return 0;
    double m = fd->mean;
    double v = fd->variance;
    table->p1[DT_DOUBLE_EXPONENTIAL] = m;
    table->p2[DT_DOUBLE_EXPONENTIAL] = std::sqrt(v / 2.0);
    return est_finish(fd, table, DT_DOUBLE_EXPONENTIAL, true);
}

int16_t gumbcalc(struct freq_dist* fd, fit_table_rec* table) {
    int16_t begin = est_begin(fd, table, DT_GUMBEL);
    if (begin != EST_COMPUTE) return begin;
    if (!variance_usable(fd, DT_GUMBEL)) return 0;
    double m = fd->mean;
    double v = fd->variance;
    double h = std::sqrt(6.0 * v);
    table->p1[DT_GUMBEL] = m - EULER * h / PI;
    table->p2[DT_GUMBEL] = h / PI;
    return est_finish(fd, table, DT_GUMBEL, true);
}

int16_t chicalc(struct freq_dist* fd, fit_table_rec* table) {
    int16_t begin = est_begin(fd, table, DT_CHI_SQUARE);
    if (begin != EST_COMPUTE) return begin;
    double m = fd->mean;
    table->p1[DT_CHI_SQUARE] = m;
    return est_finish(fd, table, DT_CHI_SQUARE, m > 0);
}

int16_t logicalc(struct freq_dist* fd, fit_table_rec* table) {
    int16_t begin = est_begin(fd, table, DT_LOGISTIC);
    if (begin != EST_COMPUTE) return begin;
    if (!variance_usable(fd, DT_LOGISTIC)) return 0;
    double m = fd->mean;
    double v = fd->variance;
    table->p1[DT_LOGISTIC] = m;
    table->p2[DT_LOGISTIC] = std::sqrt(3.0 * v) / PI;
    return est_finish(fd, table, DT_LOGISTIC, true);
}

int16_t tcalc(struct freq_dist* fd, fit_table_rec* table) {
    int16_t begin = est_begin(fd, table, DT_T);
    if (begin != EST_COMPUTE) return begin;
    if (!variance_usable(fd, DT_T)) return 0;
    double v = fd->variance;
    double k = 2.0 * v / (v - 1.0);
    table->p1[DT_T] = k;
    return est_finish(fd, table, DT_T, k > 2);
}

int16_t binocalc(struct freq_dist* fd, fit_table_rec* table) {
    int16_t begin = est_begin(fd, table, DT_BINOMIAL);
    if (begin != EST_COMPUTE) return begin;
    if (!variance_usable(fd, DT_BINOMIAL)) return 0;
    double m = fd->mean;
    double v = fd->variance;
    double p = 1.0 - v / m;
    bool fits = true;
    double n = rnd(m / p, &fits);
    if (too_many(DT_BINOMIAL, "n", m / p)) return 0;
    table->p1[DT_BINOMIAL] = p;
    table->p2[DT_BINOMIAL] = n;
    return est_finish(fd, table, DT_BINOMIAL, fits && p > 0 && p < 1 && n > 0);
}

int16_t poiscalc(struct freq_dist* fd, fit_table_rec* table) {
    int16_t begin = est_begin(fd, table, DT_POISSON);
    if (begin != EST_COMPUTE) return begin;
    double m = fd->mean;
    table->p1[DT_POISSON] = m;
    return est_finish(fd, table, DT_POISSON, m > 0);
}

int16_t geomcalc(struct freq_dist* fd, fit_table_rec* table) {
    int16_t begin = est_begin(fd, table, DT_GEOMETRIC);
    if (begin != EST_COMPUTE) return begin;
    if (!variance_usable(fd, DT_GEOMETRIC)) return 0;
    double m = fd->mean;
    double v = fd->variance;
    double p = m / v;
    table->p1[DT_GEOMETRIC] = p;
    return est_finish(fd, table, DT_GEOMETRIC, p < 1);
}

int16_t estimate(int16_t type, struct freq_dist* fd, fit_table_rec* table) {
    const dist_row* row = dist_row_of(type);
    return row != nullptr ? row->estimate(fd, table) : 0;
}
