// Random draws for the bootstrap: a generator of its own for each resample,
// n ascending draws from a fitted type, and n ascending draws with
// replacement from a sample.  Both come out ascending in O(n), with no sort:
// the draws from a type are its quantiles at ascending uniforms made from
// exponential spacings, the draws from a sample its values repeated as many
// times as they were drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "likelihood/likelihood.h"

namespace lik {

// xoshiro256** (Blackman and Vigna), its state filled by splitmix64 from a
// seed and a stream number, so that the resamples 0, 1, 2, ... of one seed
// draw from streams that depend on nothing else.
class Generator {
  public:
    Generator(uint64_t seed, uint64_t stream);
    uint64_t next();
    // A uniform in (0, 1): 53 random bits, centred in their interval.
    double uniform();
    // A uniform whole number from 0 to bound - 1 (bound > 0), unbiased.
    uint64_t below(uint64_t bound);

  private:
    uint64_t state_[4];
};

// n draws from the type with the catalogue's parameters p (p3 the Weibull's
// scale), ascending, into out[0, n).  False when the parameters define no
// distribution or a draw is not finite (a quantile beyond the doubles).
// Discrete types give whole numbers.
bool draw_sorted(int16_t type, const dist_params& p, Generator* g, size_t n, double* out);

// n draws with replacement from the ascending sample, ascending, into
// out[0, n); counts is scratch space of the sample's size.
void resample_sorted(const Sample& sample, Generator* g, double* out,
                     std::vector<uint32_t>* counts);

// Runs run(begin, end) over the resamples [0, count): on the machine's
// workers when `parallel`, a few ranges for each so that slow refits even
// out, else on this thread alone.
void for_resamples(size_t count, bool parallel, const std::function<void(size_t, size_t)>& run);

}  // namespace lik
