// The Weibull estimator: maximum likelihood for the density
// a·b·x^(b−1)·exp(−a·x^b), its shape b found by fixed-point iteration
// b = n / (n·S1/S2 − S3) with S1 = Σ x^b·ln x, S2 = Σ x^b, S3 = Σ ln x over
// the positive observations, then the rate a = n / Σ x^b.
//
// The iteration is the one long computation of the program.  It reports
// every new b, and asks whether to go on at every 101st value, a counter
// carried from pass to pass, through the watch that the program installs
// (the progress box with its Cancel button); a cancel ends the iteration
// after the pass in progress.  Each pass costs one power per value.
// A pass takes each x^b as exp(b·ln x), and the machine's workers add up
// fixed pieces of the positive values side by side, straight from the
// list's runs (the positive values are the list's tail, which it holds in
// ascending order), the pieces' sums being added in the order of the
// values; nothing is copied, so the iteration needs no memory beside the
// list's.  The polls of the pass follow it, as many as its values call for.
//
// The iteration as written meets three faults on ordinary data: x^b leaves
// the range of a double (a shape in the thousands, values near 1e-200), a
// pass gives a b that is no positive number, and on heavy-tailed or
// left-skewed data b jumps between two values for ever.  So the sums of a
// pass whose powers leave the range are taken instead over (x / top)^b,
// top the largest value, which changes neither S1/S2 nor b; and where the
// iteration stops settling (a b that is no positive number, a change of b
// no smaller than the one before, or fifty passes without the change
// halving) a root finder takes over the same equation, written as
// b·m(b) = 1 with m(b) the mean of ln x weighted by x^b less the plain mean
// of ln x.  b·m(b) grows with b from 0, so the root is the only one: Newton
// steps inside a bracket, bisection where a step would leave it.  Where the
// iteration settles, its answer is the one it always gave.
//
// The rate a = n / Σ x^b lies beyond the range of a double for such shapes
// (about 7.3e-2854 for the shaft diameters of samples/measurements.txt);
// the estimator then leaves 0 or infinity in its p1 row, and it keeps the
// scale a^(-1/b), a number among the values, in p3, from which fval and
// the results panel take the rate.

#include "stats/weibull.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/numconv.h"
#include "core/report.h"
#include "core/state.h"
#include "data/rawlist.h"
#include "machine/cpu.h"
#include "stats/estimate_frame.h"
#include "stats/fval.h"
#include "stats/observations.h"

namespace {

constexpr int POLL_SPACING = 100;  // the counter's value at which Cancel is polled

// The program's watch; null runs the iteration unwatched.
const weib_watch* installed_watch = nullptr;

// The spread of ln x over a Weibull sample of shape b is π / (b·√6): the
// root finder's first shape, π/√6 over the spread of the data's logarithms.
constexpr double SHAPE_FROM_SPREAD = 1.2825498301618641;
// Passes without the change of b halving after which the iteration as
// written counts as circling rather than settling.
constexpr int STALL_PASSES = 50;
// The root finder's bracket reaches the precision of a double within some
// hundred passes from any start; this bound is never met.
constexpr int MAX_ROOT_PASSES = 1000;
// The plain sums hold while Σ x^b stays at or above this: a term that
// underflows is then far below the sum's last digit.
constexpr double SMALLEST_PLAIN_SUM = 0x1p-969;

// The positive observations: their count and extremes, and the view of
// the list's runs the passes read them through, kept when there is memory
// for it (otherwise each pass walks raw_list on this thread).  The copies
struct weib_values {
    long n;
    double top;     // the largest positive value
    double bottom;  // the smallest
    double log_top;
    obs_run* runs;  // the list's runs, for the view
    size_t run_count;
    obs_view view;          // over the whole list
    size_t first_positive;  // the place of the first positive value in it
    double* piece_sums;     // three per piece
    // For the sums that cannot overflow, over ln(x / top), taken so that
    // values close to top keep the digits in which they differ: the mean
    // and the smallest of them.
    bool rel_ready;
    double rel_mean;
    double rel_min;
};

// Values per piece of work handed to one worker; fixed, so that the sums
// do not depend on how many workers there are.
constexpr size_t PIECE = 32768;

size_t piece_count(long n) {
    return (static_cast<size_t>(n) + PIECE - 1) / PIECE;
}

// The watch, the poll counter and whether the user has cancelled.
struct weib_progress {
    const weib_watch* watch;
    int counter;
    bool cancelled;
};

// Counts the positive values and finds the extremes, without keeping
// anything: the workers take the pieces of the list (the count, the
// largest and the smallest do not depend on the order in which the pieces'
// figures are put together).
void weib_scan(weib_values* v) {
    *v = {};
    struct piece_scan {
        long n;
        double top;
        double bottom;
    };
    piece_scan pieces[RAW_BATCH];
    raw_pass(
        raw_list,
        [&](size_t k, const raw_node* from, size_t size) {
            piece_scan ps{0, 0.0, 0.0};
            raw_piece_each(from, size, [&](double x) {
                if (!(x > 0)) return;
                if (ps.n == 0 || x > ps.top) ps.top = x;
                if (ps.n == 0 || x < ps.bottom) ps.bottom = x;
                ++ps.n;
            });
            pieces[k] = ps;
        },
        [&](const raw_batch& batch) {
            for (size_t k = 0; k < batch.count; ++k) {
                const piece_scan& ps = pieces[k];
                if (ps.n == 0) continue;
                if (v->n == 0 || ps.top > v->top) v->top = ps.top;
                if (v->n == 0 || ps.bottom < v->bottom) v->bottom = ps.bottom;
                v->n += ps.n;
            }
        });
    v->log_top = std::log(v->top);
}

void weib_release_values(weib_values* v) {
    if (v->runs != nullptr) sys_release(v->runs, v->run_count * sizeof(obs_run));
    v->runs = nullptr;
    v->view = obs_view{nullptr, 0, 0};
    if (v->piece_sums != nullptr) {
        sys_release(v->piece_sums, 3 * piece_count(v->n) * sizeof(double));
    }
    v->piece_sums = nullptr;
}

// The view of the list's runs and the room for the pieces' sums, when there
// is memory for them and the positive values are the list's tail, as many
// as the scan counted.
void weib_keep_values(weib_values* v) {
    v->piece_sums = nullptr;
    v->runs = nullptr;
    v->run_count = 0;
    v->view = obs_view{nullptr, 0, 0};
    if (v->n == 0) return;
    const size_t runs = obs_list_runs(raw_list, nullptr, 0);
    const size_t piece_bytes = 3 * piece_count(v->n) * sizeof(double);
    v->runs = static_cast<obs_run*>(sys_alloc(runs * sizeof(obs_run)));
    v->piece_sums = static_cast<double*>(sys_alloc(piece_bytes));
    if (v->runs != nullptr) {
        v->run_count = runs;
        obs_list_runs(raw_list, v->runs, runs);
        v->view = obs_view{v->runs, runs, v->runs[runs - 1].start + v->runs[runs - 1].count};
        v->first_positive = obs_first_positive(&v->view);
    }
    if (v->runs == nullptr || v->piece_sums == nullptr ||
        v->view.n - v->first_positive != static_cast<size_t>(v->n)) {
        // Without them the passes simply walk the list as it stands.
        weib_release_values(v);
    }
}

// One question to the watch; after a cancel the iteration stops after the
// pass in progress.
void weib_poll(weib_progress* pr) {
    if (pr->watch != nullptr && pr->watch->go_on() == 0) pr->cancelled = true;
}

// The counter runs over the values of the recomputing passes only; once
// Cancel has been chosen there is no button left to poll.
void weib_count(weib_progress* pr) {
    if (pr == nullptr || pr->cancelled) return;
    if (pr->counter == POLL_SPACING) {
        pr->counter = 0;
        weib_poll(pr);
    } else {
        ++pr->counter;
    }
}

// The counter over `values` values at once, for a pass whose sums were
// taken by the workers: the polls it would have made among them, in turn.
void weib_count_many(weib_progress* pr, long values) {
    if (pr == nullptr || pr->cancelled || values <= 0) return;
    long total = pr->counter + values;
    long polls = total / (POLL_SPACING + 1);
    pr->counter = static_cast<int>(total % (POLL_SPACING + 1));
    for (long k = 0; k < polls && !pr->cancelled; ++k) weib_poll(pr);
}

// Three sums over the positive values, taken piece by piece and added in
// the order of the values, so that the workers and a walk of the list give
// the same digits: each positive value turned into its number by
// `number_of`, and `terms` giving the three addends of one number.  The
// workers take the pieces through the view of the list's runs when there
// is one, and the polls of the pass follow it; else this thread walks the
// list, polling as it goes.
template <typename Number, typename Terms>
void weib_three_sums(const weib_values* v, Number number_of, Terms terms, double sums[3],
                     weib_progress* pr) {
    sums[0] = sums[1] = sums[2] = 0.0;
    if (v->view.runs != nullptr) {
        double* piece = v->piece_sums;
        const obs_view* view = &v->view;
        const size_t at = v->first_positive;
        machine::parallel_for(static_cast<size_t>(v->n), PIECE, [=](size_t lo, size_t hi) {
            double part[3] = {0.0, 0.0, 0.0};
            obs_each(view, at + lo, at + hi, [&](size_t, double x) { terms(number_of(x), part); });
            std::memcpy(&piece[3 * (lo / PIECE)], part, sizeof part);
        });
        for (size_t k = 0; k < piece_count(v->n); ++k) {
            for (int s = 0; s < 3; ++s) sums[s] += piece[3 * k + s];
        }
        weib_count_many(pr, v->n);
        return;
    }
    double part[3] = {0.0, 0.0, 0.0};
    size_t in_piece = 0;
    for (raw_node* node = raw_list; node != nullptr; node = node->next) {
        if (!(node->value > 0)) continue;
        terms(number_of(node->value), part);
        if (++in_piece == PIECE) {
            for (int s = 0; s < 3; ++s) {
                sums[s] += part[s];
                part[s] = 0.0;
            }
            in_piece = 0;
        }
        weib_count(pr);
    }
    if (in_piece > 0) {
        for (int s = 0; s < 3; ++s) sums[s] += part[s];
    }
}

// Makes the values ln(x / top) ready, with their mean, the first time the
// sums that cannot overflow are needed.
void weib_keep_rel(weib_values* v) {
    if (v->rel_ready) return;
    v->rel_ready = true;
    v->rel_min = log_ratio(v->bottom, v->top);
    const double top = v->top;
    double sums[3];
    weib_three_sums(
        v, [top](double x) { return log_ratio(x, top); },
        [](double r, double part[3]) { part[0] += r; }, sums, nullptr);
    v->rel_mean = sums[0] / static_cast<double>(v->n);
}

// S1 and S2 at shape b, and S3 when asked for.  `pr` is null for the passes
// that do not poll.
void weib_sums(const weib_values* v, double b, double* s1, double* s2, double* s3,
               weib_progress* pr) {
    double sums[3];
    weib_three_sums(
        v, [](double x) { return std::log(x); },
        [b](double lx, double part[3]) {
            const double p = std::exp(b * lx);
            part[0] += p * lx;
            part[1] += p;
            part[2] += lx;
        },
        sums, pr);
    if (s1 != nullptr) *s1 = sums[0];
    if (s2 != nullptr) *s2 = sums[1];
    if (s3 != nullptr) *s3 = sums[2];
}

// Whether the plain sums at shape b can stay within the range of a double:
// their largest term x^b, at the largest value for b ≥ 0 and at the
// smallest below, neither overflows nor leaves the sum below
// SMALLEST_PLAIN_SUM.  And whether sums taken held.
bool plain_may_hold(const weib_values* v, double b) {
    const double log_term = b * (b >= 0 ? v->log_top : std::log(v->bottom));
    return log_term < std::log(DBL_MAX) &&
           log_term + std::log(static_cast<double>(v->n)) >= std::log(SMALLEST_PLAIN_SUM);
}

bool plain_held(double s1, double s2) {
    return std::isfinite(s1) && std::isfinite(s2) && s2 >= SMALLEST_PLAIN_SUM;
}

// The sums that cannot overflow, over e = (x / top)^b / e^shift with the
// shift that makes the largest e equal to 1: E0 = Σ e, and with
// d = ln(x / top) less its mean, E1 = Σ e·d and E2 = Σ e·d².  Taken piece by
// piece in the same order from the kept values or from the list.
struct weib_moments {
    double e0;
    double e1;
    double e2;
};

double weib_shift(const weib_values* v, double b) {
    return b >= 0 ? 0.0 : b * v->rel_min;
}

weib_moments weib_scaled(weib_values* v, double b, weib_progress* pr) {
    weib_keep_rel(v);
    const double shift = weib_shift(v, b);
    const double mean = v->rel_mean;
    const double top = v->top;
    double sums[3];
    weib_three_sums(
        v, [top](double x) { return log_ratio(x, top); },
        [b, shift, mean](double r, double part[3]) {
            const double e = std::exp(b * r - shift);
            const double d = r - mean;
            part[0] += e;
            part[1] += e * d;
            part[2] += e * d * d;
        },
        sums, pr);
    return {sums[0], sums[1], sums[2]};
}

// One step of the iteration as written, b' = n / (n·S1/S2 − S3): in the
// plain sums while they hold, else in the ones that cannot overflow, where
// n·S1/S2 − S3 = n·E1/E0.  S3 comes from the first pass.
double weib_step(weib_values* v, double b, double s3, weib_progress* pr) {
    const double n = static_cast<double>(v->n);
    if (plain_may_hold(v, b)) {
        double s1 = 0.0;
        double s2 = 0.0;
        weib_sums(v, b, &s1, &s2, nullptr, pr);
        if (plain_held(s1, s2)) return n / (n * s1 / s2 - s3);
    }
    const weib_moments m = weib_scaled(v, b, pr);
    return m.e0 / m.e1;
}

void weib_show(const weib_progress* pr, double b) {
    if (pr->watch != nullptr) pr->watch->show(b);
}

// Whether the iteration as written is settling: its b is a positive number
// and each change is smaller than the one before, halving at least once in
// every STALL_PASSES passes.  A b that circles a cycle fails the last test
// however slowly its changes shrink.
struct weib_settle {
    double last_change;
    double anchor;  // the change that the next must halve
    int since;      // passes since the change last halved
};

bool weib_settling(weib_settle* st, double b, double change) {
    if (!(b > 0 && std::isfinite(b))) return false;
    if (!(change < st->last_change)) return false;
    st->last_change = change;
    if (change <= 0.5 * st->anchor) {
        st->anchor = change;
        st->since = 0;
        return true;
    }
    return ++st->since <= STALL_PASSES;
}

// The root of b·m(b) = 1 (see the head of this file) by Newton steps kept
// inside the bracket [lo, hi] where b·m(b) − 1 changes sign, bisected where
// a step would leave the bracket or would not halve the step before.  The
// search starts from the shape of the data's spread; it ends on the limit
// test of the iteration (the step no larger than the limit), when the
// bracket has shrunk to the precision of a double, or on Cancel.  Every
// pass shows its b and polls as the iteration's passes do.
double weib_root(weib_values* v, weib_progress* pr) {
    const weib_moments spread = weib_scaled(v, 0.0, pr);
    const double spread_mean = spread.e1 / spread.e0;
    double b = SHAPE_FROM_SPREAD / std::sqrt(spread.e2 / spread.e0 - spread_mean * spread_mean);
    double lo = 0.0;  // 0 while no b with b·m(b) < 1 is known
    double hi = HUGE_VAL;
    double last_step = HUGE_VAL;
    for (int pass = 0; pass < MAX_ROOT_PASSES; ++pass) {
        const weib_moments w = weib_scaled(v, b, pr);
        const double m = w.e1 / w.e0;
        const double var = std::fmax(w.e2 / w.e0 - m * m, 0.0);
        const double g = b * m - 1.0;
        if (g == 0.0) return b;
        if (g < 0) {
            lo = b;
        } else {
            hi = b;
        }
        // Newton's step on m(b) − 1/b, whose derivative is the weighted
        // variance of ln x plus 1/b², written without 1/b².
        double next = b - b * g / (1.0 + var * b * b);
        const bool bracketed = lo > 0 && std::isfinite(hi);
        if (bracketed) {
            if (!(next > lo && next < hi) || std::fabs(next - b) > 0.5 * last_step) {
                next = hi > 2.0 * lo ? std::sqrt(lo * hi) : 0.5 * (lo + hi);
            }
        } else if (g < 0) {
            if (!(next > b)) next = 2.0 * b;
        } else if (!(next >= b / 16.0)) {
            next = b / 16.0;
        }
        last_step = std::fabs(next - b);
        weib_show(pr, next);
        const bool collapsed = bracketed && hi - lo <= 4.0 * DBL_EPSILON * hi;
        if (pr->cancelled || last_step <= text_to_double(weibull_limit_text) || next == b ||
            collapsed) {
            return next;
        }
        b = next;
    }
    return b;
}

// a = n / Σ x^b and the scale a^(-1/b); from the sums that cannot overflow
// where the plain one leaves the range, in which case a itself may be 0 or
// infinite while the scale, which lies among the values, is right.
void weib_rate(weib_values* v, double b, double* a, double* scale) {
    const double n = static_cast<double>(v->n);
    if (plain_may_hold(v, b)) {
        double s2 = 0.0;
        weib_sums(v, b, nullptr, &s2, nullptr, nullptr);
        if (plain_held(s2, s2)) {
            *a = n / s2;
            *scale = std::exp(-std::log(*a) / b);
            return;
        }
    }
    // Σ x^b = top^b · e^shift · E0, so ln scale = ln top + (shift + ln E0 − ln n) / b.
    const weib_moments m = weib_scaled(v, b, nullptr);
    const double above_top = (weib_shift(v, b) + std::log(m.e0) - std::log(n)) / b;
    *scale = v->top * std::exp(above_top);
    *a = std::exp(-b * (v->log_top + above_top));
}

int16_t weib_iterate(struct freq_dist* fd, fit_table_rec* table, weib_values* values,
                     weib_progress* pr) {
    weib_keep_values(values);
    double n = static_cast<double>(values->n);

    double b = text_to_double(weibull_b_text);
    double s1 = 0.0;
    double s2 = 0.0;
    double s3 = 0.0;
    weib_sums(values, b, &s1, &s2, &s3, nullptr);
    double b_prev = b;
    if (plain_may_hold(values, b) && plain_held(s1, s2)) {
        b = n / (n * s1 / s2 - s3);
    } else {
        const weib_moments m = weib_scaled(values, b, nullptr);
        b = m.e0 / m.e1;
    }
    weib_show(pr, b);

    // The limit is read anew for every iteration.  While the iteration
    // settles it runs as written; once it does not, the root finder ends
    // it.
    weib_settle settle = {HUGE_VAL, HUGE_VAL, 0};
    while (!(std::fabs(b - b_prev) <= text_to_double(weibull_limit_text)) && !pr->cancelled) {
        if (!weib_settling(&settle, b, std::fabs(b - b_prev))) {
            b = weib_root(values, pr);
            break;
        }
        b_prev = b;
        b = weib_step(values, b, s3, pr);
        weib_show(pr, b);
    }

    double a = 0.0;
    double scale = 0.0;
    weib_rate(values, b, &a, &scale);
    weib_release_values(values);
    table->p1[DT_WEIBULL] = a;
    table->p2[DT_WEIBULL] = b;
    table->p3[DT_WEIBULL] = scale;
    return est_finish(fd, table, DT_WEIBULL, true);
}

}  // namespace

int16_t weibcalc(struct freq_dist* fd, fit_table_rec* table) {
    int16_t begin = est_begin(fd, table, DT_WEIBULL);
    if (begin != EST_COMPUTE) return begin;

    // Without two different positive values the likelihood grows without
    // bound as b does: there is no shape to find.
    weib_values values;
    weib_scan(&values);
    if (values.n == 0 || values.top == values.bottom) {
        error_boxf("Can't fit %s Dist: it needs two or more different positive values.",
                   dist_names[DT_WEIBULL - 1]);
        return 0;
    }

    weib_progress pr = {installed_watch, 0, false};
    if (pr.watch != nullptr && pr.watch->open() == 0) return 0;
    int16_t result = weib_iterate(fd, table, &values, &pr);
    if (pr.watch != nullptr) pr.watch->close();
    return result;
}

void install_weib_watch(const weib_watch* watch) {
    installed_watch = watch;
}

const weib_watch* installed_weib_watch() {
    return installed_watch;
}
