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
