// The order of the observations: the values as sort keys, sorted by a
// radix sort whose result does not depend on how the work is shared out.

#include "data/keysort.h"

#include <bit>
#include <cstring>

#include "core/state.h"
#include "machine/cpu.h"

namespace data_reading {

namespace {

// ---- the sort ---------------------------------------------------------------

// The keys are sorted most significant digit first: a pass spreads a range
// over 2048 buckets by the 11 bits below the bits that all its keys share,
// and each bucket is sorted on its own.  Large ranges are spread by all the
// workers, one range at a time; the small buckets, which fit in a
// processor's cache, are sorted by the workers side by side, each with a
// least significant digit radix sort.  Equal keys are the same bits, so the
// result is the same whatever the order in which the work is done.
constexpr int DIGIT_BITS = 11;
constexpr size_t DIGITS = size_t{1} << DIGIT_BITS;
constexpr size_t SMALL_SORT = size_t{1} << 14;
constexpr size_t MIN_CHUNK = size_t{1} << 16;
constexpr size_t MAX_CHUNKS = 256;

// Sorts the n keys of `from` into `to` (which may be `from` itself) by
// insertion, for the short runs at the end of a sort.
void insertion_sort(const uint64_t* from, uint64_t* to, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint64_t k = from[i];
        size_t j = i;
        for (; j > 0 && to[j - 1] > k; --j) to[j] = to[j - 1];
        to[j] = k;
    }
}

// Sorts the n keys of `data`, which share every bit from `bits` up, with
// `other` as scratch; the result ends in `data` when keep_in_data is true,
// else in `other`.  Runs on the calling thread alone: most significant
// byte first, down to runs short enough for an insertion sort.
void small_sort(uint64_t* data, uint64_t* other, size_t n, int bits, bool keep_in_data) {
    constexpr size_t INSERTION_SORT = 32;
    while (n > INSERTION_SORT && bits > 0) {
        const int shift = bits > 8 ? bits - 8 : 0;
        uint32_t starts[257];
        std::memset(starts, 0, sizeof starts);
        for (size_t i = 0; i < n; ++i) ++starts[((data[i] >> shift) & 0xFF) + 1];
        if (starts[((data[0] >> shift) & 0xFF) + 1] == n) {
            // Every key has this byte: it is shared as well.
            bits = shift;
            continue;
        }
        for (int b = 0; b < 256; ++b) starts[b + 1] += starts[b];
        uint32_t place[256];
        std::memcpy(place, starts, sizeof place);
        for (size_t i = 0; i < n; ++i) {
            const uint64_t k = data[i];
            other[place[(k >> shift) & 0xFF]++] = k;
        }
        // The buckets lie in `other` now; each goes where the whole run
        // wants its result.  Short ones are finished here, on the way.
        uint64_t* const to = keep_in_data ? data : other;
        for (int b = 0; b < 256; ++b) {
            const size_t at = starts[b];
            const size_t size = starts[b + 1] - at;
            if (size <= INSERTION_SORT) {
                insertion_sort(other + at, to + at, size);
            } else {
                small_sort(other + at, data + at, size, shift, !keep_in_data);
            }
        }
        return;
    }
    insertion_sort(data, keep_in_data ? data : other, bits > 0 ? n : 0);
    if (bits == 0 && !keep_in_data) copy_keys(other, data, n);
}

// Spreads the m keys of `data` over `other` by the digit at `shift`,
// stably, with the workers; `starts` gets the first place of every bucket
// and, at DIGITS, m.  Returns false without moving anything when all keys
// fall into one bucket.
bool spread(const uint64_t* data, uint64_t* other, size_t m, int shift, size_t* starts,
            size_t* table) {
    size_t chunks = (m + MIN_CHUNK - 1) / MIN_CHUNK;
    if (chunks > MAX_CHUNKS) chunks = MAX_CHUNKS;
    const size_t chunk = (m + chunks - 1) / chunks;
    constexpr uint64_t MASK = DIGITS - 1;
    machine::parallel_for(chunks, 1, [&](size_t begin, size_t end) {
        for (size_t c = begin; c < end; ++c) {
            size_t* count = table + c * DIGITS;
            std::memset(count, 0, DIGITS * sizeof(size_t));
            const size_t to = std::min(m, (c + 1) * chunk);
            for (size_t i = c * chunk; i < to; ++i) ++count[(data[i] >> shift) & MASK];
        }
    });
    // Bucket totals, then every chunk's first place in every bucket.
    size_t at[DIGITS];
    std::memset(at, 0, sizeof at);
    for (size_t c = 0; c < chunks; ++c) {
        const size_t* count = table + c * DIGITS;
        for (size_t d = 0; d < DIGITS; ++d) at[d] += count[d];
    }
    size_t sum = 0;
    for (size_t d = 0; d < DIGITS; ++d) {
        if (at[d] == m) return false;
        starts[d] = sum;
        sum += at[d];
        at[d] = starts[d];
    }
    starts[DIGITS] = m;
    for (size_t c = 0; c < chunks; ++c) {
        size_t* count = table + c * DIGITS;
        for (size_t d = 0; d < DIGITS; ++d) {
            const size_t here = count[d];
            count[d] = at[d];
            at[d] += here;
        }
    }
    machine::parallel_for(chunks, 1, [&](size_t begin, size_t end) {
        for (size_t c = begin; c < end; ++c) {
            size_t* place = table + c * DIGITS;
            const size_t to = std::min(m, (c + 1) * chunk);
            for (size_t i = c * chunk; i < to; ++i) {
                const uint64_t k = data[i];
                other[place[(k >> shift) & MASK]++] = k;
            }
        }
    });
    return true;
}

// Sorts the m keys of `data`, which share every bit from `bits` up, as
// small_sort does, spreading large ranges first.  `table` holds the chunk
// counts of a spread (MAX_CHUNKS rows of DIGITS).
void sort_range(uint64_t* data, uint64_t* other, size_t m, int bits, bool keep_in_data,
                size_t* table) {
    while (m > SMALL_SORT && bits > 0) {
        // Fewer than DIGIT_BITS bits left: the digit takes some shared bits
        // too, which put every key in the same part of the buckets.
        const int shift = bits > DIGIT_BITS ? bits - DIGIT_BITS : 0;
        size_t starts[DIGITS + 1];
        if (!spread(data, other, m, shift, starts, table)) {
            // Every key has the same digit: those bits are shared as well.
            bits = shift;
            continue;
        }
        // The buckets now lie in `other`; each wants its result where the
        // whole range wants it, which is its own scratch when keep_in_data.
        machine::parallel_for(DIGITS, 1, [&](size_t begin, size_t end) {
            for (size_t d = begin; d < end; ++d) {
                const size_t size = starts[d + 1] - starts[d];
                if (size <= SMALL_SORT) {
                    small_sort(other + starts[d], data + starts[d], size, shift, !keep_in_data);
                }
            }
        });
        for (size_t d = 0; d < DIGITS; ++d) {
            const size_t size = starts[d + 1] - starts[d];
            if (size > SMALL_SORT) {
                sort_range(other + starts[d], data + starts[d], size, shift, !keep_in_data, table);
            }
        }
        return;
    }
    small_sort(data, other, m, bits, keep_in_data);
}

}  // namespace

int16_t sort_keys(uint64_t* keys, uint64_t* scratch, size_t n, uint64_t lowest, uint64_t highest) {
    const uint64_t differ = lowest ^ highest;
    const int bits = differ == 0 ? 0 : 64 - std::countl_zero(differ);
    if (n <= SMALL_SORT) {
        small_sort(keys, scratch, n, bits, true);
        return 255;
    }
    const size_t table_bytes = MAX_CHUNKS * DIGITS * sizeof(size_t);
    auto* table = static_cast<size_t*>(sys_alloc(table_bytes));
    if (table == nullptr) return 0;
    sort_range(keys, scratch, n, bits, true, table);
    sys_release(table, table_bytes);
    return 255;
}

}  // namespace data_reading
