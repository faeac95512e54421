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
// The logarithms, which do not depend on b, are kept from the first pass
// when there is memory for them; a pass then takes each x^b as
// exp(b·ln x), and the machine's workers add up fixed pieces of the values
// side by side, the pieces' sums being added in the order of the values.
// The polls of the pass follow it, as many as its values call for.

#include "dist/weibull.h"

#include <cmath>

#include "core/numconv.h"
#include "core/state.h"
#include "data/rawlist.h"
#include "dist/estimate_frame.h"
#include "dist/fval.h"
#include "machine/cpu.h"

namespace {

constexpr int POLL_SPACING = 100;  // the counter's value at which Cancel is polled

// The program's watch; null runs the iteration unwatched.
const weib_watch* installed_watch = nullptr;

// The logarithms of the positive observations, with room for the sums of
// each piece, when they could be kept; otherwise each pass walks raw_list
// again.
struct weib_values {
    long n;
    double* log_x;
    double* piece_sums;  // three per piece: S1, S2, S3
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

void weib_keep_values(weib_values* v) {
    v->n = 0;
    v->log_x = nullptr;
    v->piece_sums = nullptr;
    for (raw_node* node = raw_list; node != nullptr; node = node->next) {
        if (node->value > 0) ++v->n;
    }
    if (v->n == 0) return;
    size_t bytes = static_cast<size_t>(v->n) * sizeof(double);
    size_t piece_bytes = 3 * piece_count(v->n) * sizeof(double);
    v->log_x = static_cast<double*>(sys_alloc(bytes));
    v->piece_sums = static_cast<double*>(sys_alloc(piece_bytes));
    if (v->log_x == nullptr || v->piece_sums == nullptr) {
        // Without the copy the passes simply take the list as it stands.
        if (v->log_x != nullptr) sys_release(v->log_x, bytes);
        if (v->piece_sums != nullptr) sys_release(v->piece_sums, piece_bytes);
        v->log_x = nullptr;
        v->piece_sums = nullptr;
        return;
    }
    long i = 0;
    for (raw_node* node = raw_list; node != nullptr; node = node->next) {
        if (node->value > 0) v->log_x[i++] = node->value;
    }
    double* log_x = v->log_x;
    machine::parallel_for(static_cast<size_t>(v->n), PIECE, [=](size_t lo, size_t hi) {
        for (size_t k = lo; k < hi; ++k) log_x[k] = std::log(log_x[k]);
    });
}

void weib_release_values(weib_values* v) {
    if (v->log_x == nullptr) return;
    sys_release(v->log_x, static_cast<size_t>(v->n) * sizeof(double));
    sys_release(v->piece_sums, 3 * piece_count(v->n) * sizeof(double));
    v->log_x = nullptr;
    v->piece_sums = nullptr;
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

// S1 and S2 at shape b, and S3 when asked for.  `pr` is null for the passes
// that do not poll.
void weib_sums(const weib_values* v, double b, double* s1, double* s2, double* s3,
               weib_progress* pr) {
    double sum1 = 0.0;
    double sum2 = 0.0;
    double sum3 = 0.0;
    if (v->log_x != nullptr) {
        const double* log_x = v->log_x;
        double* piece = v->piece_sums;
        machine::parallel_for(static_cast<size_t>(v->n), PIECE, [=](size_t lo, size_t hi) {
            double a = 0.0;
            double c = 0.0;
            double d = 0.0;
            for (size_t i = lo; i < hi; ++i) {
                double p = std::exp(b * log_x[i]);
                a += p * log_x[i];
                c += p;
                d += log_x[i];
            }
            size_t k = 3 * (lo / PIECE);
            piece[k] = a;
            piece[k + 1] = c;
            piece[k + 2] = d;
        });
        for (size_t k = 0; k < piece_count(v->n); ++k) {
            sum1 += piece[3 * k];
            sum2 += piece[3 * k + 1];
            sum3 += piece[3 * k + 2];
        }
        weib_count_many(pr, v->n);
    } else {
        // The same arithmetic piece by piece, so that both ways give the
        // same estimate.
        double a = 0.0;
        double c = 0.0;
        double d = 0.0;
        size_t in_piece = 0;
        for (raw_node* node = raw_list; node != nullptr; node = node->next) {
            double x = node->value;
            if (!(x > 0)) continue;
            double lx = std::log(x);
            double p = std::exp(b * lx);
            a += p * lx;
            c += p;
            d += lx;
            if (++in_piece == PIECE) {
                sum1 += a;
                sum2 += c;
                sum3 += d;
                a = c = d = 0.0;
                in_piece = 0;
            }
            weib_count(pr);
        }
        if (in_piece > 0) {
            sum1 += a;
            sum2 += c;
            sum3 += d;
        }
    }
    // Without any positive value no counter ever reaches its poll, and the
    // iteration, whose b is then not a number, would never end: such a pass
    // polls once by itself so that Cancel and Escape still stop it.
    if (v->n == 0 && pr != nullptr && !pr->cancelled) weib_poll(pr);
    if (s1 != nullptr) *s1 = sum1;
    if (s2 != nullptr) *s2 = sum2;
    if (s3 != nullptr) *s3 = sum3;
}

void weib_show(const weib_progress* pr, double b) {
    if (pr->watch != nullptr) pr->watch->show(b);
}

int16_t weib_iterate(struct freq_dist* fd, fit_table_rec* table, weib_progress* pr) {
    weib_values values;
    weib_keep_values(&values);
    double n = static_cast<double>(values.n);

    double b = text_to_double(weibull_b_text);
    double s1 = 0.0;
    double s2 = 0.0;
    double s3 = 0.0;
    weib_sums(&values, b, &s1, &s2, &s3, nullptr);
    double b_prev = b;
    b = n / (n * s1 / s2 - s3);
    weib_show(pr, b);

    // The limit is read anew for every iteration.  Nothing else bounds the
    // number of iterations: a b that does not settle runs until Cancel.
    while (!(std::fabs(b - b_prev) <= text_to_double(weibull_limit_text)) && !pr->cancelled) {
        weib_sums(&values, b, &s1, &s2, nullptr, pr);
        b_prev = b;
        b = n / (n * s1 / s2 - s3);
        weib_show(pr, b);
    }

    weib_sums(&values, b, nullptr, &s2, nullptr, nullptr);
    weib_release_values(&values);
    table->p1[DT_WEIBULL] = n / s2;
    table->p2[DT_WEIBULL] = b;
    return est_finish(fd, table, DT_WEIBULL, true);
}

}  // namespace

int16_t weibcalc(struct freq_dist* fd, fit_table_rec* table) {
    int16_t begin = est_begin(fd, table, DT_WEIBULL);
    if (begin != EST_COMPUTE) return begin;

    weib_progress pr = {installed_watch, 0, false};
    if (pr.watch != nullptr && pr.watch->open() == 0) return 0;
    int16_t result = weib_iterate(fd, table, &pr);
    if (pr.watch != nullptr) pr.watch->close();
    return result;
}

void install_weib_watch(const weib_watch* watch) {
    installed_watch = watch;
}
