#include "summary/summary_fit.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "core/numconv.h"
#include "core/report.h"
#include "core/state.h"
#include "data/freq.h"
#include "fitting/fit_steps.h"
#include "stats/figures.h"

namespace {

// v + 0.5 truncated toward zero, as the discrete histogram takes a value;
// 0 after the program's message when it leaves the 16-bit range.
int16_t round_discrete(double v, double* out) {
    int16_t r = 0;
    if (!round_i16(v, &r)) {
        std::snprintf(msgbuf, MSGBUF_SIZE,
                      "Discrete value %g is outside the range -32768 to 32767.", v);
        error_box(msgbuf);
        return 0;
    }
    *out = r;
    return 255;
}

// The exact sum of squares of the distances from m: squares - 2 m sum + n m^2.
void squares_about(const exact_sum* sum, const exact_sum* squares, uint64_t n, double m,
                   exact_sum* out) {
    *out = *squares;
    exact_add_times(out, sum, -2.0 * m);
    exact_sum m2;
    exact_clear(&m2);
    exact_add_square(&m2, m);
    exact_add_scaled(out, &m2, n, 0, false);
}

// The sum of the distances from m: sum - n m, exactly.
double distance_from(const exact_sum* sum, uint64_t n, double m) {
    exact_sum distance = *sum;
    exact_sum mm;
    exact_clear(&mm);
    exact_add(&mm, m);
    exact_add_scaled(&distance, &mm, n, 0, true);
    return exact_value(&distance);
}

// The squares of the distances from the values' own mean, where m, a
// double, can stand a good part of the spread away from it (values far
// from zero beside their spread): the squares about m less what the
// distance d of m from that mean adds to them, d^2 / n.
double squares_about_mean(const exact_sum* sum, const exact_sum* squares, uint64_t n, double m) {
    exact_sum q;
    squares_about(sum, squares, n, m, &q);
    const double about_m = exact_value(&q);
    const double d = distance_from(sum, n, m);
    const double excess = d * (d / static_cast<double>(n));
    return excess > 0 && about_m - excess >= 0 ? about_m - excess : about_m;
}

// The mean of n values of exact sum `sum`: the sum's double over n, or,
// where the sum lies beyond the doubles, the sum scaled down first; then
// moved by the mean distance of the values from it, taken exactly.
double exact_mean(const exact_sum* sum, uint64_t n) {
    double m = exact_value(sum) / static_cast<double>(n);
    if (!std::isfinite(m)) {
        const int shift = std::ilogb(static_cast<double>(n)) + 1;
        exact_sum scaled;
        exact_clear(&scaled);
        exact_add_scaled(&scaled, sum, 1, -shift, false);
        m = std::ldexp(exact_value(&scaled) / static_cast<double>(n), shift);
    }
    const double shift = distance_from(sum, n, m) / static_cast<double>(n);
    return std::isfinite(shift) ? m + shift : m;
}

}  // namespace

void summary_moments(const data_summary* s, double* mean, double* squares) {
    *mean = 0.0;
    *squares = 0.0;
    if (s->count == 0) return;
    *mean = exact_mean(&s->sum, s->count);
    *squares = squares_about_mean(&s->sum, &s->squares, s->count, *mean);
}

void summary_log_moments(const data_summary* s, double* m, double* r) {
    const auto n = static_cast<double>(s->positives);
    *m = exact_value(&s->logs) / n;
    *r = std::sqrt(squares_about_mean(&s->logs, &s->log_squares, s->positives, *m) / n);
}

int32_t summary_bin_tops(const struct freq_dist* fd, double* tops, int32_t room) {
    int32_t count = 0;
    for (const freq_bin* b = fd->bins; b != nullptr && b->next != nullptr && count < room;
         b = b->next) {
        tops[count++] = b->lo + fd->bin_width;
    }
    return count;
}

int32_t summary_bin_of(double v, const double* tops, int32_t ntops, bool discrete) {
    if (discrete) {
        int16_t r = 0;
        if (!round_i16(v, &r)) return v < 0 ? 0 : ntops;
        v = r;
    }
    int32_t lo = 0;
    int32_t hi = ntops;  // the first top at or above v, ntops for none
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (v <= tops[mid]) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

int16_t summary_freq_dist(const data_summary* s, int16_t* numbins, int16_t kind,
                          const double* exact_counts, struct freq_dist** place,
                          uint64_t* uncertain) {
    *place = nullptr;
    *uncertain = 0;
    if (*numbins < 1) {
        error_box("Number of bins must be greater than 0.");
        return 0;
    }
    if (s->count == 0) {
        error_box("No valid data found in input file.");
        return 0;
    }
    auto* fd = static_cast<struct freq_dist*>(std::calloc(1, sizeof(struct freq_dist)));
    if (fd == nullptr) throw std::bad_alloc();
    fd->kind = kind;
    const bool discrete = kind != PLOT_CONTINUOUS;
    fd->xmin = s->low;
    fd->xmax = s->high;
    if (discrete &&
        (round_discrete(s->low, &fd->xmin) == 0 || round_discrete(s->high, &fd->xmax) == 0)) {
        std::free(fd);
        return 0;
    }
    if (!discrete && !std::isfinite(fd->xmax - fd->xmin)) {
        std::snprintf(msgbuf, MSGBUF_SIZE, "The data range from %g to %g is too wide to plot.",
                      fd->xmin, fd->xmax);
        error_box(msgbuf);
        std::free(fd);
        return 0;
    }
    if (!discrete && fd->xmax > fd->xmin && !((fd->xmax - fd->xmin) / *numbins >= DBL_MIN)) {
        std::snprintf(msgbuf, MSGBUF_SIZE,
                      "The data range from %g to %g is too narrow to plot in %d bins.", fd->xmin,
                      fd->xmax, static_cast<int>(*numbins));
        error_box(msgbuf);
        std::free(fd);
        return 0;
    }
    if (!discrete) {
        fd->bin_width = (fd->xmax - fd->xmin) / *numbins;
    } else {
        const double span = std::fabs(fd->xmax - fd->xmin) + 1.0;
        int16_t used = 0;
        if (trunc_i16(span, &used) == 0) {
            std::snprintf(msgbuf, MSGBUF_SIZE,
                          "Discrete data from %g to %g need more than %d bins.", fd->xmin, fd->xmax,
                          INT16_MAX);
            error_box(msgbuf);
            std::free(fd);
            return 0;
        }
        *numbins = used;
        fd->discrete = 1;
    }
    const int32_t nbins = *numbins <= 2 ? 2 : *numbins;
    auto* bins = static_cast<freq_bin*>(std::calloc(static_cast<size_t>(nbins), sizeof(freq_bin)));
    auto* tops = static_cast<double*>(std::calloc(static_cast<size_t>(nbins), sizeof(double)));
    if (bins == nullptr || tops == nullptr) throw std::bad_alloc();
    for (int32_t k = 0; k < nbins; ++k) {
        freq_bin* b = &bins[k];
        b->lo = discrete ? fd->xmin + k : fd->bin_width * k + fd->xmin;
        b->x = discrete ? b->lo : b->lo + fd->bin_width / 2;
        b->next = k + 1 < nbins ? &bins[k + 1] : nullptr;
        if (k + 1 < nbins) tops[k] = b->lo + fd->bin_width;
    }
    fd->bins = bins;
    if (exact_counts != nullptr) {
        for (int32_t k = 0; k < nbins; ++k) bins[k].count = exact_counts[k];
    } else {
        summary_each_bin(s, [&](const fine_bin& f) {
            const int32_t a = summary_bin_of(f.lo, tops, nbins - 1, discrete);
            const int32_t b = summary_bin_of(f.hi, tops, nbins - 1, discrete);
            if (a != b) *uncertain += f.count;
            bins[a].count += static_cast<double>(f.count);
        });
    }
    std::free(tops);
    double total = 0.0;
    for (int32_t k = 0; k < nbins; ++k) {
        const double count = bins[k].count;
        total += count;
        if (k == 0) {
            fd->ymin = count;
            fd->ymax = count;
        } else if (count < fd->ymin) {
            fd->ymin = count;
        } else if (count > fd->ymax) {
            fd->ymax = count;
        }
    }
    fd->total = total;
    double squares = 0.0;
    summary_moments(s, &fd->mean, &squares);
    if (s->count < 2) {
        error_box("Must have at least 2 points to calculate variance.");
        fd->variance = 0.0;
    } else {
        fd->variance = squares / static_cast<double>(s->count - 1);
        fd->log_variance = std::log(fd->variance);
        if (!std::isnormal(fd->variance)) {
            // The variance beyond the doubles: its logarithm from the
            // squares scaled by a power of two.
            const int e = std::ilogb(std::fabs(s->high - s->low) + DBL_MIN);
            exact_sum q;
            exact_clear(&q);
            exact_sum sum_scaled;
            exact_sum squares_scaled;
            exact_clear(&sum_scaled);
            exact_clear(&squares_scaled);
            exact_add_scaled(&sum_scaled, &s->sum, 1, -e, false);
            exact_add_scaled(&squares_scaled, &s->squares, 1, -2 * e, false);
            const double m = std::ldexp(fd->mean, -e);
            q = squares_scaled;
            exact_add_times(&q, &sum_scaled, -2.0 * m);
            exact_sum m2;
            exact_clear(&m2);
            exact_add_square(&m2, m);
            exact_add_scaled(&q, &m2, s->count, 0, false);
            const double v = exact_value(&q) / static_cast<double>(s->count - 1);
            fd->log_variance = std::log(v) + 2.0 * e * std::log(2.0);
        }
    }
    *place = fd;
    return 255;
}

void summary_free_freq_dist(struct freq_dist** place) {
    if (*place == nullptr) return;
    std::free((*place)->bins);
    std::free(*place);
    *place = nullptr;
}

uint64_t summary_uncovered(int16_t type, const dist_params* p, const data_summary* s) {
    const dist_row* row = dist_row_of(type);
    if (row == nullptr || row->discrete) return 0;
    uint64_t outside = 0;
    summary_each_bin(s, [&](const fine_bin& b) {
        const bool no_density = dist_log_density(type, p, b.lo) == -HUGE_VAL &&
                                dist_log_density(type, p, b.hi) == -HUGE_VAL;
        if (no_density && dist_cdf(type, p, b.lo) == dist_cdf(type, p, b.hi)) outside += b.count;
    });
    return outside;
}

void summary_gof_bounds(int16_t type, const dist_params* p, const data_summary* s, bounded* ks,
                        bounded* cvm, bounded* ad) {
    *ks = {false, 0, 0};
    *cvm = {false, 0, 0};
    *ad = {false, 0, 0};
    const dist_row* row = dist_row_of(type);
    if (row == nullptr || row->discrete || s->count == 0) return;
    const auto n = static_cast<double>(s->count);
    double ks_lo = 0.0;
    double ks_hi = 0.0;
    double w_lo = 1.0 / (12.0 * n);
    double w_hi = w_lo;
    double a_lo = 0.0;  // of the sum of the weighted logarithms
    double a_hi = 0.0;
    bool defined = true;
    uint64_t before = 0;
    // Sum over ranks i = first..last of ((2i - 1) / (2n) - t)^2.
    const auto square_sum = [n](double first, double last, double t) {
        if (last < first) return 0.0;
        const double k = last - first + 1.0;
        const double d = (2.0 * first - 1.0) / (2.0 * n) - t;
        const double h = 1.0 / n;
        return k * d * d + d * h * k * (k - 1.0) + h * h * (k - 1.0) * k * (2.0 * k - 1.0) / 6.0;
    };
    // The rank at which (2i - 1) / (2n) first exceeds t, within [lo, hi + 1].
    const auto rank_above = [n](double t, double lo, double hi) {
        double r = std::floor(t * n + 0.5) + 1.0;
        if (r < lo) r = lo;
        if (r > hi + 1.0) r = hi + 1.0;
        return r;
    };
    summary_each_bin(s, [&](const fine_bin& b) {
        const double fa = dist_cdf(type, p, b.lo);
        const double fb = dist_cdf(type, p, b.hi);
        const double sa = dist_survival(type, p, b.lo);
        const double sb = dist_survival(type, p, b.hi);
        if (!(fa >= 0 && fb >= 0 && fa <= 1 && fb <= 1)) {
            defined = false;
            return;
        }
        const double c0 = static_cast<double>(before) / n;
        const double c1 = static_cast<double>(before + b.count) / n;
        ks_hi = std::fmax(ks_hi, std::fmax(c1 - fa, fb - c0));
        ks_lo = std::fmax(ks_lo, std::fmax(c1 - fb, fa - c0));
        const double first = static_cast<double>(before) + 1.0;
        const double last = static_cast<double>(before + b.count);
        // Cramer-von Mises: each term's distance from [fa, fb], least and most.
        const double below_a = rank_above(fa, first, last);
        const double above_b = rank_above(fb, first, last);
        w_lo += square_sum(first, below_a - 1.0, fa) + square_sum(above_b, last, fb);
        const double mid = rank_above((fa + fb) / 2.0, first, last);
        w_hi += square_sum(first, mid - 1.0, fb) + square_sum(mid, last, fa);
        // Anderson-Darling: the sum over i of g_i(F(x_i)), g_i(f) = (2i - 1) ln f
        // + (2n + 1 - 2i) ln(1 - f), which is concave in f with its top at
        // f = u_i.  Its least over [fa, fb] is at an end: g_i(fb) - g_i(fa)
        // rises with i, so the ranks split where it changes sign.  Its
        // most is at the end nearest u_i, or at u_i itself for the ranks
        // whose u_i lies inside, which are summed one by one while few.
        const double lfa = std::log(fa);
        const double lfb = std::log(fb);
        const double lsa = std::log(sa);
        const double lsb = std::log(sb);
        const auto g_sum = [n](double lo_rank, double hi_rank, double lf, double ls) {
            if (hi_rank < lo_rank) return 0.0;
            const double k = hi_rank - lo_rank + 1.0;
            const double w1 = k * (lo_rank + hi_rank) - k;  // sum of 2i - 1
            const double w2 = k * (2.0 * n + 1.0) - k * (lo_rank + hi_rank);
            return (w1 != 0 ? w1 * lf : 0.0) + (w2 != 0 ? w2 * ls : 0.0);
        };
        {
            // d(i) = (2i - 1) (lfb - lfa) + (2n + 1 - 2i) (lsb - lsa) >= 0 from i0.
            const double df = lfb - lfa;
            const double ds = lsb - lsa;
            double i0 = first;
            if (df - ds > 0 && std::isfinite(df) && std::isfinite(ds)) {
                i0 = std::ceil((ds * (-2.0 * n - 1.0) + df) / (2.0 * (df - ds)));
                if (!(i0 >= first)) i0 = first;
                if (i0 > last + 1.0) i0 = last + 1.0;
            }
            a_lo += g_sum(first, i0 - 1.0, lfb, lsb) + g_sum(i0, last, lfa, lsa);
        }
        {
            const double mid_first = rank_above(fa, first, last);       // u_i > fa
            const double mid_last = rank_above(fb, first, last) - 1.0;  // u_i <= fb
            double top =
                g_sum(first, mid_first - 1.0, lfa, lsa) + g_sum(mid_last + 1.0, last, lfb, lsb);
            if (mid_last - mid_first < 256) {
                for (double i = mid_first; i <= mid_last; i += 1.0) {
                    const double u = (2.0 * i - 1.0) / (2.0 * n);
                    top +=
                        (2.0 * i - 1.0) * std::log(u) + (2.0 * n + 1.0 - 2.0 * i) * std::log1p(-u);
                }
            } else {
                top += g_sum(mid_first, mid_last, lfb, lsa);
            }
            a_hi += top;
        }
        before += b.count;
    });
    if (!defined) return;
    *ks = {true, ks_lo, ks_hi};
    *cvm = {true, w_lo, w_hi};
    const double ad_lo = -n - a_hi / n;
    const double ad_hi = -n - a_lo / n;
    *ad = {true, std::isnan(ad_lo) ? HUGE_VAL : ad_lo, std::isnan(ad_hi) ? HUGE_VAL : ad_hi};
}

int16_t summary_weibull(const data_summary* s, weibull_pass pass, void* ctx, long passes, double* a,
                        double* b, double* scale, bool* cancelled) {
    *cancelled = false;
    const double n = static_cast<double>(s->positives);
    const double top = s->high_positive;
    const double log_top = std::log(top);
    long used = 0;
    double e0 = 0.0;
    double e1 = 0.0;
    double e2 = 0.0;
    double logs = 0.0;
    const auto take = [&](double shape) {
        if (used >= passes) {
            *cancelled = true;
            return false;
        }
        ++used;
        return pass(ctx, shape, top, &e0, &e1, &e2, &logs);
    };
    const double limit = text_to_double(weibull_limit_text);
    double shape = text_to_double(weibull_b_text);
    if (!take(shape)) return 0;
    // The mean of ln(x/top), which keeps the digits in which values close
    // to top differ.
    const double mean_log = logs / n;
    double previous = shape;
    shape = 1.0 / (e1 / e0 - mean_log);
    double last_change = HUGE_VAL;
    double anchor = HUGE_VAL;
    int since = 0;
    bool settled = true;
    while (!(std::fabs(shape - previous) <= limit)) {
        const double change = std::fabs(shape - previous);
        const bool settling = shape > 0 && std::isfinite(shape) && change < last_change &&
                              (change <= 0.5 * anchor || since + 1 <= 50);
        if (!settling) {
            settled = false;
            break;
        }
        last_change = change;
        if (change <= 0.5 * anchor) {
            anchor = change;
            since = 0;
        } else {
            ++since;
        }
        previous = shape;
        if (!take(shape)) return 0;
        shape = 1.0 / (e1 / e0 - mean_log);
    }
    if (!settled) {
        // Newton's steps on m(b) - 1/b inside the bracket where b m(b) - 1
        // changes sign, from the shape of the spread of the logarithms.
        if (!take(0.0)) return 0;
        const double spread_mean = e1 / e0;
        shape = 1.2825498301618641 / std::sqrt(e2 / e0 - spread_mean * spread_mean);
        double lo = 0.0;
        double hi = HUGE_VAL;
        double last_step = HUGE_VAL;
        for (;;) {
            if (!take(shape)) return 0;
            const double m = e1 / e0 - mean_log;
            const double var = std::fmax(e2 / e0 - (e1 / e0) * (e1 / e0), 0.0);
            const double g = shape * m - 1.0;
            if (g == 0.0) break;
            if (g < 0) {
                lo = shape;
            } else {
                hi = shape;
            }
            double next = shape - shape * g / (1.0 + var * shape * shape);
            const bool bracketed = lo > 0 && std::isfinite(hi);
            if (bracketed) {
                if (!(next > lo && next < hi) || std::fabs(next - shape) > 0.5 * last_step) {
                    next = hi > 2.0 * lo ? std::sqrt(lo * hi) : 0.5 * (lo + hi);
                }
            } else if (g < 0) {
                if (!(next > shape)) next = 2.0 * shape;
            } else if (!(next >= shape / 16.0)) {
                next = shape / 16.0;
            }
            last_step = std::fabs(next - shape);
            const bool collapsed = bracketed && hi - lo <= 4.0 * DBL_EPSILON * hi;
            const bool done = last_step <= limit || next == shape || collapsed;
            shape = next;
            if (done) break;
        }
    }
    if (!take(shape)) return 0;
    // sum x^b = top^b e0: ln scale = ln top + (ln e0 - ln n) / b.
    const double above_top = (std::log(e0) - std::log(n)) / shape;
    *b = shape;
    *scale = top * std::exp(above_top);
    *a = std::exp(-shape * (log_top + above_top));
    return 255;
}
