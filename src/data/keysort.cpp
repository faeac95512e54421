// The order of the observations: the values as sort keys, sorted by a
// radix sort whose result does not depend on how the work is shared out.

#include "data/keysort.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <utility>

#include "core/state.h"
#include "machine/cpu.h"

namespace data_reading {

namespace {

// ---- the sort ---------------------------------------------------------------

// The keys are sorted most significant digit first.  A range of more than
// PARALLEL_SPREAD keys is spread over 2048 buckets by the 11 bits below the
// bits that all its keys share (the bucket of a digit that holds very many
// keys cut further by the bits below it), by all the workers at once, until
// every bucket is smaller.  The rest is done in rounds: the workers take the
// ranges side by side, the largest first; one of at most SMALL_SORT keys,
// which fits in a processor's cache, is sorted whole, a larger one spread
// by its next digit, and its large buckets make the next round (the digits
// of these spreads are as wide as the range is large).  So no worker spends
// long on a range while the others wait, however the keys cluster.  Equal
// keys are the same bits, so the result is the same whatever the order in
// which the work is done.
constexpr int DIGIT_BITS = 11;
constexpr size_t DIGITS = size_t{1} << DIGIT_BITS;
constexpr size_t SMALL_SORT = size_t{1} << 14;
constexpr size_t PARALLEL_SPREAD = size_t{1} << 20;
constexpr size_t MIN_CHUNK = size_t{1} << 16;
constexpr size_t MAX_CHUNKS = 256;

// Sorts the n keys of `from` into `to` (which may be `from` itself) by
// insertion, for the short runs at the end of a sort too long for a network.
void insertion_sort(const uint64_t* from, uint64_t* to, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint64_t k = from[i];
        size_t j = i;
        for (; j > 0 && to[j - 1] > k; --j) to[j] = to[j - 1];
        to[j] = k;
    }
}

// The compare-exchanges of Batcher's odd-even merge sort of N keys (N a
// power of two), which sort any N keys in a fixed order of steps: unlike
// an insertion sort, the network pays no mispredicted branch for a run of
// distinct keys.  `out`, when not null, gets them; returns how many there
// are.
constexpr size_t merge_network(size_t n, std::pair<uint8_t, uint8_t>* out) {
    size_t count = 0;
    for (size_t p = 1; p < n; p *= 2) {
        for (size_t k = p; k >= 1; k /= 2) {
            for (size_t j = k % p; j + k < n; j += 2 * k) {
                for (size_t i = 0; i < std::min(k, n - j - k); ++i) {
                    if ((i + j) / (2 * p) != (i + j + k) / (2 * p)) continue;
                    if (out != nullptr) {
                        out[count] = {static_cast<uint8_t>(i + j), static_cast<uint8_t>(i + j + k)};
                    }
                    ++count;
                }
            }
        }
    }
    return count;
}

template <size_t N>
constexpr auto network_of() {
    std::array<std::pair<uint8_t, uint8_t>, merge_network(N, nullptr)> steps{};
    merge_network(N, steps.data());
    return steps;
}

template <size_t N>
constexpr auto NETWORK = network_of<N>();

// Sorts the n <= N keys of `from` into `to` (which may be `from` itself)
// by the network of N, the places past n taking the largest key.
template <size_t N>
void network_sort(const uint64_t* from, uint64_t* to, size_t n) {
    uint64_t a[N];
    for (size_t i = 0; i < N; ++i) a[i] = i < n ? from[i] : UINT64_MAX;
#pragma GCC unroll 128
    for (const auto& [i, j] : NETWORK<N>) {
        const uint64_t x = a[i];
        const uint64_t y = a[j];
        const bool in_order = x < y;
        a[i] = in_order ? x : y;
        a[j] = in_order ? y : x;
    }
    std::memcpy(to, a, n * sizeof(uint64_t));
}

// Sorts a short run of n keys from `from` into `to` (which may be `from`
// itself): up to NETWORK_RUN keys by a network, unless they are all equal
// (a run of one value, common when values repeat, is only copied), longer
// ones by insertion.
constexpr size_t NETWORK_RUN = 16;

void sort_run(const uint64_t* from, uint64_t* to, size_t n) {
    if (n > NETWORK_RUN) {
        insertion_sort(from, to, n);
        return;
    }
    bool same = true;
    for (size_t i = 1; i < n; ++i) same &= from[i] == from[0];
    if (same) {
        if (to != from) copy_keys(to, from, n);
    } else if (n <= NETWORK_RUN / 2) {
        network_sort<NETWORK_RUN / 2>(from, to, n);
    } else {
        network_sort<NETWORK_RUN>(from, to, n);
    }
}

// The digit of the in-cache spreads is as wide as gives buckets of about
// BUCKET_KEYS keys, if the keys spread evenly, and at most WIDEST_DIGIT
// bits, whose counts fit in the processor's first cache: so a range is
// mostly done by one spread and the sorts of its short runs (sort_run),
// where spreads by a byte took two or three (the last one over 256 buckets
// for a few dozen keys).
constexpr int WIDEST_DIGIT = 11;
constexpr size_t BUCKET_KEYS = 16;
// A run of at most SHORT_RUN keys is sorted at once by sort_run.
constexpr size_t SHORT_RUN = 32;
// A range larger than the cache (the rounds take them up to
// PARALLEL_SPREAD keys) is spread by a digit of up to STEP_DIGIT bits: its
// keys leave the cache either way, and the wider digit leaves runs short
// enough for sort_run instead of runs for another spread.
constexpr int STEP_DIGIT = 14;

int digit_width(size_t n, int widest) {
    return std::clamp(static_cast<int>(std::bit_width(n / BUCKET_KEYS)), 1, widest);
}

// Spreads the n keys of `data`, which share every bit from *bits up, over
// `other` by the digit of `width` bits below the bits they share (fewer at
// the bottom), stably; *bits comes down past every digit that all of them
// share, to the bottom of the digit spread by, and `starts` (room for
// 2^width + 1) gets the first place of every bucket and, after the last, n.
// Returns the number of buckets; 0, with nothing moved and *bits 0, when all
// the keys are equal.  The starts are all the room it takes: while the keys
// move, the place of bucket b is kept in starts[b + 1], which ends at the end
// of the bucket, the start of the next.
size_t spread_digit(const uint64_t* data, uint64_t* other, size_t n, int width, int* bits,
                    uint32_t* starts) {
    bool looked = false;
    while (*bits > 0) {
        const int shift = *bits > width ? *bits - width : 0;
        const size_t buckets = size_t{1} << (*bits - shift);
        const uint64_t mask = buckets - 1;
        std::memset(starts, 0, (buckets + 1) * sizeof(uint32_t));
        for (size_t i = 0; i < n; ++i) ++starts[((data[i] >> shift) & mask) + 1];
        *bits = shift;
        if (starts[((data[0] >> shift) & mask) + 1] == n) {
            // Every key has this digit: it is shared as well.  One look at
            // all of them finds the bits they share below it too (a range
            // of equal keys has nothing left to spread).
            if (!looked) {
                looked = true;
                uint64_t any = 0;
                uint64_t all = ~uint64_t{0};
                for (size_t i = 0; i < n; ++i) {
                    any |= data[i];
                    all &= data[i];
                }
                const uint64_t differ = (any ^ all) & ((uint64_t{1} << shift) - 1);
                *bits = differ == 0 ? 0 : 64 - std::countl_zero(differ);
            }
            continue;
        }
        uint32_t sum = 0;
        for (size_t b = 0; b < buckets; ++b) {
            const uint32_t here = starts[b + 1];
            starts[b + 1] = sum;
            sum += here;
        }
        uint32_t* const place = starts + 1;
        for (size_t i = 0; i < n; ++i) {
            const uint64_t k = data[i];
            other[place[(k >> shift) & mask]++] = k;
        }
        return buckets;
    }
    return 0;
}

// The room for the counts of small_sort's spreads along one path of its
// recursion: a spread by c bits takes 2^c + 1 and passes on the rest, and
// the digits along a path take 64 bits at most between them, so the most
// room goes to the widest digits one after the other.
constexpr size_t counts_along_a_path() {
    size_t room = 0;
    for (int left = 64; left > 0; left -= WIDEST_DIGIT) {
        room += (size_t{1} << std::min(left, WIDEST_DIGIT)) + 1;
    }
    return room;
}
constexpr size_t SMALL_SORT_COUNTS = counts_along_a_path();

// Sorts the n keys of `data`, which share every bit from `bits` up, with
// `other` as scratch; the result ends in `data` when keep_in_data is true,
// else in `other`.  Runs on the calling thread alone: most significant
// digit first, down to runs short enough for sort_run.  `counts`
// is room for the spreads' counts, SMALL_SORT_COUNTS.
void small_sort(uint64_t* data, uint64_t* other, size_t n, int bits, bool keep_in_data,
                uint32_t* counts) {
    const int width = digit_width(n, WIDEST_DIGIT);
    size_t buckets = 0;
    if (n > SHORT_RUN && (buckets = spread_digit(data, other, n, width, &bits, counts)) != 0) {
        // The buckets lie in `other` now; each goes where the whole run
        // wants its result.  Short ones are finished here, on the way.
        uint64_t* const to = keep_in_data ? data : other;
        uint32_t* const rest = counts + buckets + 1;
        for (size_t b = 0; b < buckets; ++b) {
            const size_t at = counts[b];
            const size_t size = counts[b + 1] - at;
            if (size <= SHORT_RUN) {
                sort_run(other + at, to + at, size);
            } else {
                small_sort(other + at, data + at, size, bits, !keep_in_data, rest);
            }
        }
        return;
    }
    sort_run(data, keep_in_data ? data : other, bits > 0 ? n : 0);
    if (bits == 0 && !keep_in_data) copy_keys(other, data, n);
}

// A spread puts each key in the bucket of its digit.  A digit that holds
// far more keys than the rounds take has its bucket cut further, by the
// bits below the digit, in the same spread: otherwise all those keys would
// be spread again, which costs as much as the first spread when the data
// cluster in a few digits (values of one or two powers of two).
constexpr size_t MOST_BUCKETS = 2 * DIGITS;
// A digit is heavy when it holds more than HEAVY keys: as many as a worker
// takes long to sort by itself while the others may be done.  Its bucket is
// cut into buckets of about CUT_SHARE keys, if the keys spread evenly below
// the digit.
constexpr size_t HEAVY = PARALLEL_SPREAD / 4;
constexpr size_t CUT_SHARE = size_t{1} << 15;

// The buckets of a spread, in order: the first place of each and, at
// `count`, the number of keys; and the bits that the keys of each share.
// The rest is the spread's scratch, kept here rather than on the stack of
// the calling thread, which may be small.
struct spread_buckets {
    size_t starts[MOST_BUCKETS + 1];
    int bits[MOST_BUCKETS];
    size_t count;
    size_t next[MOST_BUCKETS];  // the next place in each bucket
    uint64_t sizes[DIGITS];     // the keys of each digit, as a sample tells
};

// Counts the keys of every chunk into its row of the table by bucket_of,
// then gives each chunk's row its first place in every bucket and fills
// `out`'s starts; false when all keys fall into one bucket.
template <typename BucketOf>
bool place_chunks(const uint64_t* data, size_t m, size_t chunks, size_t chunk, size_t buckets,
                  size_t* table, BucketOf bucket_of, spread_buckets* out) {
    machine::parallel_for(chunks, 1, [&](size_t begin, size_t end) {
        for (size_t c = begin; c < end; ++c) {
            size_t* count = table + c * MOST_BUCKETS;
            std::memset(count, 0, buckets * sizeof(size_t));
            const size_t to = std::min(m, (c + 1) * chunk);
            for (size_t i = c * chunk; i < to; ++i) ++count[bucket_of(data[i])];
        }
    });
    size_t* const starts = out->starts;
    std::memset(starts, 0, buckets * sizeof(size_t));
    for (size_t c = 0; c < chunks; ++c) {
        const size_t* count = table + c * MOST_BUCKETS;
        for (size_t b = 0; b < buckets; ++b) starts[b] += count[b];
    }
    size_t sum = 0;
    for (size_t b = 0; b < buckets; ++b) {
        if (starts[b] == m) return false;
        const size_t here = starts[b];
        starts[b] = sum;
        sum += here;
    }
    starts[buckets] = m;
    out->count = buckets;
    // Chunk after chunk, each row's counts become the chunk's places.
    size_t* const at = out->next;
    std::memcpy(at, starts, buckets * sizeof(size_t));
    for (size_t c = 0; c < chunks; ++c) {
        size_t* count = table + c * MOST_BUCKETS;
        for (size_t b = 0; b < buckets; ++b) {
            const size_t here = count[b];
            count[b] = at[b];
            at[b] += here;
        }
    }
    return true;
}

// Moves the keys of every chunk to the places of its row of the table.
template <typename BucketOf>
void scatter_chunks(const uint64_t* data, uint64_t* other, size_t m, size_t chunks, size_t chunk,
                    size_t* table, BucketOf bucket_of) {
    machine::parallel_for(chunks, 1, [&](size_t begin, size_t end) {
        for (size_t c = begin; c < end; ++c) {
            size_t* place = table + c * MOST_BUCKETS;
            const size_t to = std::min(m, (c + 1) * chunk);
            for (size_t i = c * chunk; i < to; ++i) {
                const uint64_t k = data[i];
                other[place[bucket_of(k)]++] = k;
            }
        }
    });
}

// Keys looked at to find the heavy digits of a spread.
constexpr size_t SAMPLE_KEYS = size_t{1} << 12;

// About how many of the m keys of `data` have each digit at `shift`, as
// SAMPLE_KEYS of them evenly apart tell it.  Only the speed of the spread
// depends on it: the keys are counted exactly before they move.
void sample_digits(const uint64_t* data, size_t m, int shift, uint64_t sizes[DIGITS]) {
    std::memset(sizes, 0, DIGITS * sizeof(uint64_t));
    const size_t step = std::max<size_t>(1, m / SAMPLE_KEYS);
    uint64_t taken = 0;
    for (size_t i = step / 2; i < m; i += step) {
        ++sizes[(data[i] >> shift) & (DIGITS - 1)];
        ++taken;
    }
    for (size_t d = 0; d < DIGITS; ++d) sizes[d] = sizes[d] * m / taken;
}

// Spreads the m keys of `data` over `other` by the digit at `shift`, a
// heavy digit's bucket cut by the bits below it, stably, with the workers;
// `out` gets the buckets.  Returns false without moving anything when all
// keys fall into one bucket.
bool spread(const uint64_t* data, uint64_t* other, size_t m, int shift, size_t* table,
            spread_buckets* out) {
    size_t chunks = (m + MIN_CHUNK - 1) / MIN_CHUNK;
    if (chunks > MAX_CHUNKS) chunks = MAX_CHUNKS;
    const size_t chunk = (m + chunks - 1) / chunks;
    constexpr uint64_t MASK = DIGITS - 1;
    const auto digit_of = [shift](uint64_t k) { return static_cast<size_t>((k >> shift) & MASK); };
    // The digits too heavy for the rounds, and the bits each is cut by, as
    // a sample of the keys tells them.
    uint64_t* const sizes = out->sizes;
    sample_digits(data, m, shift, sizes);
    // The spread looks these up for every key: they stay on the stack, a
    // few kilobytes, where the compiler knows that nothing else writes them.
    uint16_t first[DIGITS];
    uint8_t cut[DIGITS];
    size_t buckets = 0;
    for (size_t d = 0; d < DIGITS; ++d) {
        const uint64_t size = sizes[d];
        int by = 0;
        if (size > HEAVY && shift > 0) {
            by = std::min({static_cast<int>(std::bit_width((size - 1) / CUT_SHARE)), shift, 8});
            // Every digit after this one keeps a bucket.
            while (by > 0 && buckets + (size_t{1} << by) + (DIGITS - d - 1) > MOST_BUCKETS) --by;
        }
        first[d] = static_cast<uint16_t>(buckets);
        cut[d] = static_cast<uint8_t>(by);
        buckets += size_t{1} << by;
    }
    if (buckets == DIGITS) {
        if (!place_chunks(data, m, chunks, chunk, DIGITS, table, digit_of, out)) return false;
        for (size_t d = 0; d < DIGITS; ++d) out->bits[d] = shift;
        scatter_chunks(data, other, m, chunks, chunk, table, digit_of);
        return true;
    }
    const auto bucket_of = [&](uint64_t k) {
        const size_t d = digit_of(k);
        const int by = cut[d];
        return first[d] + static_cast<size_t>((k >> (shift - by)) & ((uint64_t{1} << by) - 1));
    };
    // All the keys in one bucket share the bits of its digit and of its
    // cut: the caller finds how many more.
    if (!place_chunks(data, m, chunks, chunk, buckets, table, bucket_of, out)) return false;
    for (size_t d = 0; d < DIGITS; ++d) {
        for (size_t b = 0; b < (size_t{1} << cut[d]); ++b) out->bits[first[d] + b] = shift - cut[d];
    }
    scatter_chunks(data, other, m, chunks, chunk, table, bucket_of);
    return true;
}

// A range of keys still to be sorted: `size` keys from place `at`, which
// share every bit from `bits` up.  Its keys lie in the scratch half when
// `in_scratch` is set; its result always goes to the keys' own half.
struct key_range {
    size_t at;
    size_t size;
    int bits;
    bool in_scratch;
};

// The ranges of one round, in a growing array.
struct range_list {
    key_range* items;
    size_t count;
    size_t capacity;
};

void release_ranges(range_list* list) {
    if (list->items != nullptr) sys_release(list->items, list->capacity * sizeof(key_range));
    *list = range_list{nullptr, 0, 0};
}

// Adds a range; 0 when memory ran out.
int16_t push_range(range_list* list, const key_range& r) {
    if (list->count == list->capacity) {
        const size_t bigger = list->capacity == 0 ? 256 : list->capacity * 2;
        auto* grown = static_cast<key_range*>(sys_alloc(bigger * sizeof(key_range)));
        if (grown == nullptr) return 0;
        if (list->count > 0) std::memcpy(grown, list->items, list->count * sizeof(key_range));
        if (list->items != nullptr) sys_release(list->items, list->capacity * sizeof(key_range));
        list->items = grown;
        list->capacity = bigger;
    }
    list->items[list->count++] = r;
    return 255;
}

// How many of the bits below `shift` the m keys of `data` still need to be
// told apart: those up to the highest in which any two differ (0 when they
// are equal there).  The workers look at a part of the keys each.
int bits_that_differ(const uint64_t* data, size_t m, int shift) {
    std::atomic<uint64_t> any{0};
    std::atomic<uint64_t> all{~uint64_t{0}};
    machine::parallel_for(m, MIN_CHUNK, [&](size_t begin, size_t end) {
        uint64_t part_any = 0;
        uint64_t part_all = ~uint64_t{0};
        for (size_t i = begin; i < end; ++i) {
            part_any |= data[i];
            part_all &= data[i];
        }
        any.fetch_or(part_any);
        all.fetch_and(part_all);
    });
    const uint64_t differ = (any.load() ^ all.load()) & ((uint64_t{1} << shift) - 1);
    return differ == 0 ? 0 : 64 - std::countl_zero(differ);
}

// Spreads a range of more than PARALLEL_SPREAD keys with all the workers,
// and its large buckets again, one at a time; every bucket of at most
// PARALLEL_SPREAD keys goes to `list` for the rounds.  0 when memory ran
// out.
int16_t spread_large(uint64_t* keys, uint64_t* scratch, key_range r, size_t* table,
                     range_list* list) {
    while (r.size > PARALLEL_SPREAD && r.bits > 0) {
        uint64_t* data = (r.in_scratch ? scratch : keys) + r.at;
        uint64_t* other = (r.in_scratch ? keys : scratch) + r.at;
        const int shift = r.bits > DIGIT_BITS ? r.bits - DIGIT_BITS : 0;
        auto* buckets = static_cast<spread_buckets*>(sys_alloc(sizeof(spread_buckets)));
        if (buckets == nullptr) return 0;
        if (!spread(data, other, r.size, shift, table, buckets)) {
            sys_release(buckets, sizeof(spread_buckets));
            // Every key has the same digit: those bits are shared as well,
            // and so may many below them.
            r.bits = bits_that_differ(data, r.size, shift);
            continue;
        }
        int16_t ok = 255;
        for (size_t b = 0; b < buckets->count && ok != 0; ++b) {
            const key_range bucket{r.at + buckets->starts[b],
                                   buckets->starts[b + 1] - buckets->starts[b], buckets->bits[b],
                                   !r.in_scratch};
            if (bucket.size == 0) continue;
            ok = bucket.size > PARALLEL_SPREAD ? spread_large(keys, scratch, bucket, table, list)
                                               : push_range(list, bucket);
        }
        sys_release(buckets, sizeof(spread_buckets));
        return ok;
    }
    return push_range(list, r);
}

// The room for the counts of one sort_step: those of its spread and those
// of the small sorts of its buckets, one after the other.  Some hundred
// kilobytes, too much for the stack of a thread, whose size the user may
// have made small (ulimit -s), and the worker threads take that size too:
// the tables are allocated, one for each thread that sorts at once.
struct step_tables {
    uint32_t starts[(size_t{1} << STEP_DIGIT) + 1];
    uint32_t counts[SMALL_SORT_COUNTS];
};

// The buckets of more than SMALL_SORT keys that one serial spread of a
// range of `size` keys can leave.
size_t large_buckets(size_t size) {
    return std::min<size_t>(size_t{1} << STEP_DIGIT, size / (SMALL_SORT + 1));
}

// Sorts a range of at most SMALL_SORT keys at once; a larger one is spread
// by the digit below its shared bits, the small buckets are sorted at once
// and the large ones written to `out` (which has room for
// large_buckets(r.size)) for the next round.  Returns how many were written.
// `tables` is the room for its counts, of the thread that runs it alone.
size_t sort_step(uint64_t* keys, uint64_t* scratch, key_range r, key_range* out,
                 step_tables* tables) {
    uint64_t* data = (r.in_scratch ? scratch : keys) + r.at;
    uint64_t* other = (r.in_scratch ? keys : scratch) + r.at;
    int bits = r.bits;
    uint32_t* const counts = tables->counts;
    uint32_t* const starts = tables->starts;
    size_t buckets = 0;
    if (r.size > SMALL_SORT &&
        (buckets = spread_digit(data, other, r.size, digit_width(r.size, STEP_DIGIT), &bits,
                                starts)) != 0) {
        size_t written = 0;
        for (size_t b = 0; b < buckets; ++b) {
            const size_t size = starts[b + 1] - starts[b];
            if (size > SMALL_SORT) {
                out[written++] = key_range{r.at + starts[b], size, bits, !r.in_scratch};
            } else {
                small_sort(other + starts[b], data + starts[b], size, bits, r.in_scratch, counts);
            }
        }
        return written;
    }
    small_sort(data, other, r.size, bits, !r.in_scratch, counts);
    return 0;
}

// Sorts every range of the list, in rounds: the workers take the ranges of
// a round side by side, the largest first, and the large buckets they leave
// make the next round.  The rounds are shared out in at most `shares` parts
// at once, each with tables of its own.  The list is emptied; 0 when memory
// ran out.
int16_t sort_rounds(uint64_t* keys, uint64_t* scratch, range_list* list, step_tables* tables,
                    size_t shares) {
    while (list->count > 0) {
        key_range* const ranges = list->items;
        const size_t count = list->count;
        std::sort(ranges, ranges + count,
                  [](const key_range& a, const key_range& b) { return a.size > b.size; });
        // Each range writes its large buckets to places of its own: range i
        // from first[i] on, and says in made[i] how many it wrote.
        size_t room = 0;
        for (size_t i = 0; i < count; ++i) room += large_buckets(ranges[i].size);
        range_list next{nullptr, 0, 0};
        size_t* first = nullptr;
        const size_t marks_bytes = 2 * count * sizeof(size_t);
        if (room > 0) {
            next.items = static_cast<key_range*>(sys_alloc(room * sizeof(key_range)));
            next.capacity = room;
            first = static_cast<size_t*>(sys_alloc(marks_bytes));
            if (next.items == nullptr || first == nullptr) {
                if (first != nullptr) sys_release(first, marks_bytes);
                release_ranges(&next);
                release_ranges(list);
                return 0;
            }
            size_t at = 0;
            for (size_t i = 0; i < count; ++i) {
                first[i] = at;
                at += large_buckets(ranges[i].size);
            }
        }
        size_t* const made = first != nullptr ? first + count : nullptr;
        key_range* const out = next.items;
        // Each share takes the next range not yet taken until none is left,
        // so the ranges are still handed out largest first to whichever
        // thread is free.
        std::atomic<size_t> taken{0};
        machine::parallel_for(std::min(shares, count), 1, [&](size_t begin, size_t end) {
            for (size_t share = begin; share < end; ++share) {
                for (size_t i = taken.fetch_add(1); i < count; i = taken.fetch_add(1)) {
                    const size_t n = sort_step(keys, scratch, ranges[i],
                                               out + (first ? first[i] : 0), tables + share);
                    if (made != nullptr) made[i] = n;
                }
            }
        });
        // The buckets left close up, in the order of their ranges.
        if (room > 0) {
            for (size_t i = 0; i < count; ++i) {
                for (size_t k = 0; k < made[i]; ++k) out[next.count++] = out[first[i] + k];
            }
            sys_release(first, marks_bytes);
        }
        release_ranges(list);
        *list = next;
    }
    release_ranges(list);
    return 255;
}

// ---- few distinct values -----------------------------------------------------

// Data of a few distinct values (a hundred integers, ten readings) are put
// in order by counting each value and writing the runs of equal keys in
// key order: one pass to count, one to write, where the radix sort would
// spread them digit by digit.  Equal keys are the same bits, so the runs
// are the sorted keys, whatever the order of the lines they came from.
// Data of more values give it up after the first keys that bring more.
// Places of the counting table: a power of two, four times FEW_KEYS, so that
// a look-up mostly finds its place at once.
constexpr int COUNT_BITS = 10;
constexpr size_t COUNT_PLACES = size_t{1} << COUNT_BITS;
// The keys counted first, by the calling thread alone: data of many values
// show it well before the end of them, and no worker has started.
constexpr size_t FIRST_COUNT = size_t{1} << 16;
// The most stretches the keys are cut into for the workers' counts.
constexpr size_t COUNT_STRETCHES = 64;

// The distinct keys of a stretch and how often each stands there.
struct key_tally {
    size_t distinct;
    uint64_t keys[FEW_KEYS];
    uint64_t counts[FEW_KEYS];
};

// Counts the n keys into *tally; false as soon as they hold more than
// FEW_KEYS distinct keys.
bool tally_keys(const uint64_t* keys, size_t n, key_tally* tally) {
    uint64_t place_keys[COUNT_PLACES];
    uint64_t place_counts[COUNT_PLACES] = {};
    uint16_t place_of[FEW_KEYS];
    size_t distinct = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t k = keys[i];
        size_t place = static_cast<size_t>((k * 0x9E3779B97F4A7C15u) >> (64 - COUNT_BITS));
        while (place_counts[place] != 0 && place_keys[place] != k) {
            place = (place + 1) & (COUNT_PLACES - 1);
        }
        if (place_counts[place] == 0) {
            if (distinct == FEW_KEYS) return false;
            place_keys[place] = k;
            place_of[distinct++] = static_cast<uint16_t>(place);
        }
        ++place_counts[place];
    }
    tally->distinct = distinct;
    for (size_t d = 0; d < distinct; ++d) {
        tally->keys[d] = place_keys[place_of[d]];
        tally->counts[d] = place_counts[place_of[d]];
    }
    return true;
}

// Adds the tally `from` into `to`; false when the two hold more than
// FEW_KEYS distinct keys between them.
bool add_tally(key_tally* to, const key_tally& from) {
    for (size_t d = 0; d < from.distinct; ++d) {
        size_t e = 0;
        while (e < to->distinct && to->keys[e] != from.keys[d]) ++e;
        if (e == to->distinct) {
            if (to->distinct == FEW_KEYS) return false;
            to->keys[e] = from.keys[d];
            to->counts[e] = 0;
            ++to->distinct;
        }
        to->counts[e] += from.counts[d];
    }
    return true;
}

// The runs of equal keys that the n keys make in order, by counting them,
// when they hold at most FEW_KEYS distinct keys; false when they hold more
// or memory for the counts ran out.
bool count_runs(const uint64_t* keys, size_t n, key_runs* runs) {
    key_tally first{};
    if (!tally_keys(keys, std::min(n, FIRST_COUNT), &first)) return false;
    const size_t stretch = std::max(FIRST_COUNT, (n + COUNT_STRETCHES - 1) / COUNT_STRETCHES);
    const size_t stretches = (n + stretch - 1) / stretch;
    const size_t bytes = stretches * sizeof(key_tally);
    auto* tallies = static_cast<key_tally*>(sys_alloc(bytes));
    if (tallies == nullptr) return false;
    std::atomic<bool> few{true};
    machine::parallel_for(stretches, 1, [&](size_t begin, size_t end) {
        for (size_t t = begin; t < end && few.load(std::memory_order_relaxed); ++t) {
            const size_t from = t * stretch;
            if (!tally_keys(keys + from, std::min(stretch, n - from), &tallies[t])) {
                few.store(false, std::memory_order_relaxed);
            }
        }
    });
    key_tally all{};
    bool counted = few.load();
    for (size_t t = 0; counted && t < stretches; ++t) counted = add_tally(&all, tallies[t]);
    sys_release(tallies, bytes);
    if (!counted) return false;
    // The distinct keys in order, and where the run of each starts.
    std::array<size_t, FEW_KEYS> order{};
    for (size_t d = 0; d < all.distinct; ++d) order[d] = d;
    std::sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(all.distinct),
              [&](size_t a, size_t b) { return all.keys[a] < all.keys[b]; });
    runs->count = all.distinct;
    runs->starts[0] = 0;
    for (size_t d = 0; d < all.distinct; ++d) {
        runs->keys[d] = all.keys[order[d]];
        runs->starts[d + 1] = runs->starts[d] + static_cast<size_t>(all.counts[order[d]]);
    }
    return true;
}

// Puts the n keys in order by counting them when they hold at most
// FEW_KEYS distinct keys; false, with the keys as they were, when they
// hold more or memory for the counts ran out.
bool count_sort(uint64_t* keys, size_t n) {
    key_runs runs{};
    if (!count_runs(keys, n, &runs)) return false;
    machine::parallel_for(n, MIN_CHUNK, [&](size_t begin, size_t end) {
        for (size_t i = begin, r = run_at(runs, begin); i < end; ++r) {
            const size_t stop = std::min(end, runs.starts[r + 1]);
            std::fill(keys + i, keys + stop, runs.keys[r]);
            i = stop;
        }
    });
    return true;
}

}  // namespace

void reverse_keys(uint64_t* keys, size_t n) {
    // Key i changes places with key n - 1 - i: the workers take the lower
    // half in stretches, each with its mirror in the upper half.
    machine::parallel_for(n / 2, MIN_CHUNK, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) std::swap(keys[i], keys[n - 1 - i]);
    });
}

size_t run_at(const key_runs& runs, size_t i) {
    const auto* const first = runs.starts + 1;
    return static_cast<size_t>(std::upper_bound(first, first + runs.count, i) - first);
}

bool few_key_runs(const uint64_t* keys, size_t n, key_runs* runs) {
    return n > SMALL_SORT && count_runs(keys, n, runs);
}

int16_t sort_keys(uint64_t* keys, uint64_t* scratch, size_t n, uint64_t lowest, uint64_t highest) {
    if (n > SMALL_SORT && count_sort(keys, n)) return 255;
    const uint64_t differ = lowest ^ highest;
    const int bits = differ == 0 ? 0 : 64 - std::countl_zero(differ);
    // The tables of the threads that sort at once.  After the first round,
    // which holds one range unless all the workers spread the keys first,
    // a round holds only ranges of more than SMALL_SORT keys: more threads
    // than there can be of those would find little to do.
    const size_t shares =
        std::min<size_t>(machine::cpu_workers(), std::max<size_t>(1, n / (SMALL_SORT + 1)));
    const size_t tables_bytes = shares * sizeof(step_tables);
    auto* tables = static_cast<step_tables*>(sys_alloc(tables_bytes));
    if (tables == nullptr) return 0;
    if (n <= SMALL_SORT) {
        small_sort(keys, scratch, n, bits, true, tables->counts);
        sys_release(tables, tables_bytes);
        return 255;
    }
    range_list list{nullptr, 0, 0};
    const key_range all{0, n, bits, false};
    int16_t ok = 255;
    if (n > PARALLEL_SPREAD) {
        const size_t table_bytes = MAX_CHUNKS * MOST_BUCKETS * sizeof(size_t);
        auto* table = static_cast<size_t*>(sys_alloc(table_bytes));
        ok = table != nullptr ? spread_large(keys, scratch, all, table, &list) : 0;
        if (table != nullptr) sys_release(table, table_bytes);
    } else {
        ok = push_range(&list, all);
    }
    if (ok != 0) ok = sort_rounds(keys, scratch, &list, tables, shares);
    release_ranges(&list);
    sys_release(tables, tables_bytes);
    return ok;
}

}  // namespace data_reading
