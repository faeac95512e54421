// The order of the observations, for the data file reader: the values as
// sort keys whose unsigned order is their numeric order, and their sort.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace data_reading {

// The observations are sorted as keys: the bits of each double turned so
// that unsigned order is numeric order.  The two zeros keep keys of their
// own (-0 just below +0), so a run of zeros comes out of the sort with its
// minus zeros first; when a file holds zeros of both signs the run is
// written again afterwards with the signs in file order, which is where a
// stable sort of the values leaves them.
constexpr uint64_t SIGN_BIT = uint64_t{1} << 63;

inline uint64_t key_of(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & SIGN_BIT) != 0 ? ~bits : bits ^ SIGN_BIT;
}

inline double value_of(uint64_t key) {
    const uint64_t bits = (key & SIGN_BIT) != 0 ? key ^ SIGN_BIT : ~key;
    double v = 0.0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

inline void copy_keys(uint64_t* to, const uint64_t* from, size_t n) {
    if (n > 0) std::memcpy(to, from, n * sizeof(uint64_t));
}

// What the keys of a stretch of the file tell about their order.
struct key_summary {
    size_t count;
    uint64_t first;
    uint64_t last;
    uint64_t lowest;
    uint64_t highest;
    uint64_t minus_zeros;
    uint64_t plus_zeros;
    bool ascending;   // no key was smaller than the one before it
    bool descending;  // no key was larger than the one before it
};

constexpr key_summary EMPTY_SUMMARY = {0, 0, 0, UINT64_MAX, 0, 0, 0, true, true};

// The keys of the two zeros.
constexpr uint64_t PLUS_ZERO_KEY = SIGN_BIT;
constexpr uint64_t MINUS_ZERO_KEY = ~SIGN_BIT;

// Adds key k, which follows the keys of `s` in the file, to the summary.
inline void summary_take(key_summary* s, uint64_t k) {
    if (s->count == 0) {
        s->first = k;
        s->last = k;
    }
    // Without branches: in a file out of order, whether a key is below the
    // one before it is a toss of a coin.
    s->ascending &= k >= s->last;
    s->descending &= k <= s->last;
    s->last = k;
    ++s->count;
    s->lowest = std::min(s->lowest, k);
    s->highest = std::max(s->highest, k);
    s->plus_zeros += static_cast<uint64_t>(k == PLUS_ZERO_KEY);
    s->minus_zeros += static_cast<uint64_t>(k == MINUS_ZERO_KEY);
}

// Adds key k as summary_take does, but to the count, the first and last
// keys and `ascending` alone: for keys that are expected in order, whose
// other figures are found afterwards (summary_in_order) when they are.
inline void summary_take_in_order(key_summary* s, uint64_t k) {
    if (s->count == 0) {
        s->first = k;
        s->last = k;
    }
    s->ascending &= k >= s->last;
    s->last = k;
    ++s->count;
}

// Adds the summary of the stretch that follows `s` in the file.
inline void add_summary(key_summary* s, const key_summary& next) {
    if (next.count == 0) return;
    if (s->count > 0 && (!next.ascending || next.first < s->last)) s->ascending = false;
    if (s->count > 0 && (!next.descending || next.first > s->last)) s->descending = false;
    if (s->count == 0) {
        s->first = next.first;
        s->ascending = next.ascending;
        s->descending = next.descending;
    }
    s->count += next.count;
    s->last = next.last;
    s->lowest = std::min(s->lowest, next.lowest);
    s->highest = std::max(s->highest, next.highest);
    s->minus_zeros += next.minus_zeros;
    s->plus_zeros += next.plus_zeros;
}

// Turns the n keys around in place, with the workers: keys in descending
// order come out sorted without a sort (equal keys are the same bits).
void reverse_keys(uint64_t* keys, size_t n);

// The most distinct keys that are put in order by counting them.
constexpr size_t FEW_KEYS = 256;
// The runs of equal keys that sorted keys of few distinct values make: the
// keys in ascending order, run r from place starts[r] up to starts[r + 1].
struct key_runs {
    size_t count;
    uint64_t keys[FEW_KEYS];
    size_t starts[FEW_KEYS + 1];
};
// The runs that the n keys make when there are more than a few thousand of
// them with at most FEW_KEYS distinct keys among them, as sort_keys would
// order them, counted with the workers; false otherwise, or when memory
// for the counts ran out.
bool few_key_runs(const uint64_t* keys, size_t n, key_runs* runs);
// The run that holds place i (below the runs' last start).
size_t run_at(const key_runs& runs, size_t i);

// Sorts the n keys into ascending order in place, using `scratch` of the
// same size; 0 when memory for the sort's tables ran out.
int16_t sort_keys(uint64_t* keys, uint64_t* scratch, size_t n, uint64_t lowest, uint64_t highest);

}  // namespace data_reading
