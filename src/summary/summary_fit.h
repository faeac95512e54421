// What the fits take from a summary: the program's histogram and its
// figures, the Lognormal's parameters, and the statistics of the empirical
// distribution function, which a summary knows only to within its fine
// bins.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stats/catalogue.h"
#include "summary/summary.h"

struct freq_dist;

// The mean of the values and the sum of the squares of their distances
// from it, from the exact sums: the mean is the nearest double to the
// exact one, the squares are exact about it before their one rounding.
void summary_moments(const data_summary* s, double* mean, double* squares);

// The histogram the program builds of the summarised values with `numbins`
// bins (kind as makebins takes it): the same ends, bins, mean and variance.
// A fine bin that straddles an edge of the program's bins cannot say on
// which side its values lie: they go to the bin of its lowest value and
// *uncertain counts them.  `exact_counts`, when not null, holds the counts
// of the bins found by a pass over the values themselves, which are then
// used.  255, or 0 after the program's message (or the bell when memory ran
// out).  The record is freed with summary_free_freq_dist.
int16_t summary_freq_dist(const data_summary* s, int16_t* numbins, int16_t kind,
                          const double* exact_counts, struct freq_dist** place,
                          uint64_t* uncertain);
void summary_free_freq_dist(struct freq_dist** place);
// The upper edges of the program's bins (numbins - 1 of them, at least 1)
// for a pass that counts the values: bin k takes a value v when v is above
// tops[k-1] and at most tops[k]; the last takes the rest.
int32_t summary_bin_tops(const struct freq_dist* fd, double* tops, int32_t room);
int32_t summary_bin_of(double v, const double* tops, int32_t ntops, bool discrete);

// The Lognormal's m and r, the mean and the (population) standard
// deviation of ln x over the values above 0, from the exact sums.
void summary_log_moments(const data_summary* s, double* m, double* r);

// A statistic known to lie in [lo, hi].
struct bounded {
    bool known;
    double lo;
    double hi;
};
// The Kolmogorov-Smirnov, Cramer-von Mises and Anderson-Darling statistics
// of a continuous type's fit, each bounded by what the fine bins say: every
// value of a bin lies between its smallest and largest double, F rises
// between them, and the statistics are taken at the worst and best places.
// The values that certainly lie where a continuous fit's density is 0: the
// counts of the fine bins outside its support, with no probability between
// their ends (a bin across an end of the support is not counted).
uint64_t summary_uncovered(int16_t type, const dist_params* p, const data_summary* s);
void summary_gof_bounds(int16_t type, const dist_params* p, const data_summary* s, bounded* ks,
                        bounded* cvm, bounded* ad);

// The Weibull's shape b by the program's iteration, b = 1 / (S1/S2 - mean
// ln x) from its start (the Weibull b text) until a step is within the
// limit (the limit text), or, where it stops settling, by Newton steps
// inside a bracket on b·m(b) = 1; each pass over the values made by
// pass(ctx, b, top, &weights, &weighted_logs, &weighted_squares, &logs),
// which sums over the values x above 0 of w = (x/top)^b, w ln(x/top),
// w ln(x/top)^2 and ln(x/top) (true when the pass read the values whole).  The rate
// a = n / sum x^b, which may lie beyond the doubles, and the scale
// a^(-1/b), which does not.  255 with p1, p2, p3 stored as the estimator
// stores them; 0 when a pass failed or `passes` ran out (*cancelled set).
typedef bool (*weibull_pass)(void* ctx, double b, double top, double* weights,
                             double* weighted_logs, double* weighted_squares, double* logs);
int16_t summary_weibull(const data_summary* s, weibull_pass pass, void* ctx, long passes, double* a,
                        double* b, double* scale, bool* cancelled);
