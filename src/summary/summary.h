// A summary of a set of observations: what the estimators, the histogram
// and the figures of fit need of them, in memory that does not grow with
// their number.  Two summaries merge into the summary of both sets, and the
// merge gives the same record whatever the order and grouping: the counts
// and the ends are exact, the sums are exact (summary/exact_sum.h), and the
// fine histogram counts the values on a grid fixed in advance.
//
// The fine histogram.  A double's bits, read as an integer with the sign
// folded so that the integers rise with the values, are cut after the
// sign, the exponent and the first FINE_BITS bits of the fraction: each
// fine bin is a run of doubles whose relative width is 2^-FINE_BITS, each
// binade of the values (a page) holds 2^FINE_BITS of them, and a page is
// made only when a value falls in it.  The grid needs no ends, so values
// read once from a pipe are binned as they come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "summary/exact_sum.h"

constexpr int FINE_BITS = 11;
constexpr int FINE_PAGE_BINS = 1 << FINE_BITS;
constexpr int FINE_PAGES = 4096;  // the sign and the exponent

struct fine_page {
    uint64_t count[FINE_PAGE_BINS];
};

struct data_summary {
    uint64_t count;
    uint64_t positives;   // values above 0
    double low;           // the smallest value (when count > 0)
    double high;          // the largest
    double low_positive;  // the smallest above 0 (when positives > 0)
    double high_positive;
    exact_sum sum;          // of the values
    exact_sum squares;      // of their squares
    exact_sum logs;         // of ln x over the values above 0
    exact_sum log_squares;  // of (ln x)^2 over those
    fine_page* pages[FINE_PAGES];
};

// A new, empty summary; null when there is no memory.
data_summary* summary_new();
void summary_free(data_summary** s);
// Adds one finite value; 255, or 0 when a new page found no memory.
int16_t summary_add(data_summary* s, double x);
// The two halves of summary_add, for a pass whose workers keep no pages
// of their own: the counts, ends and sums of x (never short of memory),
// and the fine bin of its key (255, or 0 when a new page found no memory).
void summary_add_sums(data_summary* s, double x);
uint32_t summary_fine_key(double x);
int16_t summary_count_key(data_summary* s, uint32_t key);
// s takes in every value of t; 255, or 0 when no memory.
int16_t summary_merge(data_summary* s, const data_summary* t);
// True when both summarise the same values.
bool summary_equal(const data_summary* a, const data_summary* b);
// Bytes the summary holds.
size_t summary_bytes(const data_summary* s);

// The fine bins that hold values, in ascending order of their values: the
// key of each, its count, and its smallest and largest double.
struct fine_bin {
    uint64_t key;
    uint64_t count;
    double lo;
    double hi;
};
// Calls visit(bin) for every fine bin that holds values, lowest first.
template <typename Visit>
void summary_each_bin(const data_summary* s, Visit visit);
double fine_key_low(uint64_t key);
double fine_key_high(uint64_t key);

// The file of a summary: a versioned text, written through a temporary
// and a rename.  255, or 0 with *error set.
constexpr size_t SUMMARY_ERROR_SIZE = 256;
int16_t summary_write(const data_summary* s, const char* path, char* error);
// The text of the summary file, and the summary of such a text merged into
// s (255, or 0 with *error naming `name`).
std::string summary_text(const data_summary* s);
int16_t summary_merge_text(const std::string& text, const char* name, data_summary* s, char* error);
// Reads a summary file and merges it into s; 255, or 0 with *error set
// (s then holds what it held before, or part of the file merged in: the
// caller gives up).
int16_t summary_read_merge(const char* path, data_summary* s, char* error);

template <typename Visit>
void summary_each_bin(const data_summary* s, Visit visit) {
    for (int p = 0; p < FINE_PAGES; ++p) {
        const fine_page* page = s->pages[p];
        if (page == nullptr) continue;
        for (int b = 0; b < FINE_PAGE_BINS; ++b) {
            if (page->count[b] == 0) continue;
            const uint64_t key = (static_cast<uint64_t>(p) << FINE_BITS) | static_cast<uint64_t>(b);
            visit(fine_bin{key, page->count[b], fine_key_low(key), fine_key_high(key)});
        }
    }
}
