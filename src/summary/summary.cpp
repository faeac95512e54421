/*
 * Condenses a data set into counts, end values, exact sums and a histogram whose bins are cut from
 * the leading bits of each double. A value enters through summary_add, or through its two halves,
 * summary_count_key and summary_add_sums, which must both be called for it so that the bin counts
 * add up to the count. Whole summaries are combined by summary_merge, and since counts are
 * integers and the sums do not round, the grouping of the data does not affect the result. The
 * text form carries a summary between runs, and reading it back checks it in a separate summary
 * before merging.
 */
#include "summary/summary.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "machine/output_file.h"

namespace {

constexpr const char* SUMMARY_MAGIC = "veldrix-summary 1";
// Drops the low mantissa bits, so that a key keeps the sign, the 11 exponent bits and FINE_BITS
// bits of mantissa.
constexpr int KEY_SHIFT = 52 - FINE_BITS;

uint64_t ordered_bits(double x) {
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    // Makes unsigned order follow numeric order. Negative numbers are inverted, so a larger
    // magnitude comes lower, and the others get the top bit set to lie above them. -0.0 becomes
    // 2^63 - 1 and 0.0 becomes 2^63, so they are neighbours but not equal.
    return (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
}

double from_ordered(uint64_t ordered) {
    const uint64_t bits = (ordered >> 63) != 0 ? ordered & ~(uint64_t{1} << 63) : ~ordered;
    double x = 0.0;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

void set_error(char* error, const std::string& what) {
    std::snprintf(error, SUMMARY_ERROR_SIZE, "%s", what.c_str());
}

fine_page* page_of(data_summary* s, int p) {
    // Pages are made on first use and zeroed, so a null page means that all its counts are zero.
    // The result is null when memory runs out.
    if (s->pages[p] == nullptr) {
        s->pages[p] = static_cast<fine_page*>(std::calloc(1, sizeof(fine_page)));
    }
    return s->pages[p];
}

}  // namespace

double fine_key_low(uint64_t key) {
    return from_ordered(key << KEY_SHIFT);
}

double fine_key_high(uint64_t key) {
    // The last pattern before the next key begins. Because the patterns are ordered, this is the
    // numerically higher end for negative bins too.
    return from_ordered(((key + 1) << KEY_SHIFT) - 1);
}

data_summary* summary_new() {
    // All zero bytes are a valid empty summary: no pages, zero sums and a count of 0, which marks
    // the ends as unset.
    auto* s = static_cast<data_summary*>(std::calloc(1, sizeof(data_summary)));
    return s;
}

void summary_free(data_summary** s) {
    if (*s == nullptr) return;
    for (fine_page*& page : (*s)->pages) std::free(page);
    std::free(*s);
    *s = nullptr;
}

uint32_t summary_fine_key(double x) {
    return static_cast<uint32_t>(ordered_bits(x) >> KEY_SHIFT);
}

int16_t summary_count_key(data_summary* s, uint32_t key) {
    // The bits above FINE_BITS are the sign and exponent, so a page covers one power of two: 1.0
    // and 1.5 share a page, and 2.0 starts the next.
    fine_page* page = page_of(s, static_cast<int>(key >> FINE_BITS));
    if (page == nullptr) return 0;
    ++page->count[key & (FINE_PAGE_BINS - 1)];
    return 255;
}

void summary_add_sums(data_summary* s, double x) {
    // low and high hold 0 before the first value, so a first value of 5 must set low whatever the
    // comparison says. The count is therefore raised only after both tests.
    if (s->count == 0 || x < s->low) s->low = x;
    if (s->count == 0 || x > s->high) s->high = x;
    ++s->count;
    exact_add(&s->sum, x);
    exact_add_square(&s->squares, x);
    if (x > 0) {
        if (s->positives == 0 || x < s->low_positive) s->low_positive = x;
        if (s->positives == 0 || x > s->high_positive) s->high_positive = x;
        ++s->positives;
        // Each logarithm is rounded once here; adding them up rounds no further.
        const double l = std::log(x);
        exact_add(&s->logs, l);
        exact_add_square(&s->log_squares, l);
    }
}

int16_t summary_add(data_summary* s, double x) {
    // The bin comes first because it is the only step that can fail; a 0 then leaves the summary
    // as it was.
    if (summary_count_key(s, summary_fine_key(x)) == 0) return 0;
    summary_add_sums(s, x);
    return 255;
}

int16_t summary_merge(data_summary* s, const data_summary* t) {
    for (int p = 0; p < FINE_PAGES; ++p) {
        if (t->pages[p] == nullptr) continue;
        fine_page* page = page_of(s, p);
        // Pages before this one have already been added, so s must not be used after a 0.
        if (page == nullptr) return 0;
        for (int b = 0; b < FINE_PAGE_BINS; ++b) page->count[b] += t->pages[p]->count[b];
    }
    if (t->count > 0) {
        // These tests need the old counts of s, where zero means its ends are unset, so the counts
        // are added further down.
        if (s->count == 0 || t->low < s->low) s->low = t->low;
        if (s->count == 0 || t->high > s->high) s->high = t->high;
    }
    if (t->positives > 0) {
        if (s->positives == 0 || t->low_positive < s->low_positive)
            s->low_positive = t->low_positive;
        if (s->positives == 0 || t->high_positive > s->high_positive)
            s->high_positive = t->high_positive;
    }
    s->count += t->count;
    s->positives += t->positives;
    exact_merge(&s->sum, &t->sum);
    exact_merge(&s->squares, &t->squares);
    exact_merge(&s->logs, &t->logs);
    exact_merge(&s->log_squares, &t->log_squares);
    return 255;
}

bool summary_equal(const data_summary* a, const data_summary* b) {
    if (a->count != b->count || a->positives != b->positives) return false;
    // Ends are compared by their bits, which tells -0.0 from 0.0. When there are no values they
    // are not compared.
    if (a->count > 0 && (ordered_bits(a->low) != ordered_bits(b->low) ||
                         ordered_bits(a->high) != ordered_bits(b->high)))
        return false;
    if (a->positives > 0 &&
        (a->low_positive != b->low_positive || a->high_positive != b->high_positive))
        return false;
    if (!exact_equal(&a->sum, &b->sum) || !exact_equal(&a->squares, &b->squares) ||
        !exact_equal(&a->logs, &b->logs) || !exact_equal(&a->log_squares, &b->log_squares))
        return false;
    for (int p = 0; p < FINE_PAGES; ++p) {
        const fine_page* x = a->pages[p];
        const fine_page* y = b->pages[p];
        for (int k = 0; k < FINE_PAGE_BINS; ++k) {
            // A missing page equals a page of zeros, so which pages happen to be allocated makes
            // no difference.
            const uint64_t cx = x != nullptr ? x->count[k] : 0;
            const uint64_t cy = y != nullptr ? y->count[k] : 0;
            if (cx != cy) return false;
        }
    }
    return true;
}

size_t summary_bytes(const data_summary* s) {
    size_t bytes = sizeof(data_summary);
    for (const fine_page* page : s->pages) {
        if (page != nullptr) bytes += sizeof(fine_page);
    }
    return bytes;
}

std::string summary_text(const data_summary* s) {
    std::string text = std::string(SUMMARY_MAGIC) + "\n";
    char line[EXACT_TEXT_SIZE + 64];
    std::snprintf(line, sizeof line, "count %llu\npositives %llu\n",
                  static_cast<unsigned long long>(s->count),
                  static_cast<unsigned long long>(s->positives));
    text += line;
    // %a writes a double exactly in hexadecimal, so strtod gives back the same bits.
    std::snprintf(line, sizeof line, "ends %a %a\npositive_ends %a %a\n", s->low, s->high,
                  s->low_positive, s->high_positive);
    text += line;
    // summary_merge_text expects these names in this same order.
    const exact_sum* sums[] = {&s->sum, &s->squares, &s->logs, &s->log_squares};
    const char* names[] = {"sum", "squares", "logs", "log_squares"};
    for (int i = 0; i < 4; ++i) {
        char digits[EXACT_TEXT_SIZE];
        exact_to_text(sums[i], digits);
        text += std::string(names[i]) + " " + digits + "\n";
    }
    size_t bins = 0;
    // The bins are walked twice because their number is written ahead of them.
    summary_each_bin(s, [&](const fine_bin&) { ++bins; });
    std::snprintf(line, sizeof line, "fine_bits %d\nbins %zu\n", FINE_BITS, bins);
    text += line;
    summary_each_bin(s, [&](const fine_bin& b) {
        std::snprintf(line, sizeof line, "%llx %llu\n", static_cast<unsigned long long>(b.key),
                      static_cast<unsigned long long>(b.count));
        text += line;
    });
    // Lets the reader notice a text that was cut off after its last bin.
    text += "end\n";
    return text;
}

int16_t summary_write(const data_summary* s, const char* path, char* error) {
    const std::string text = summary_text(s);
    machine::OutputFile file;
    if (file.open(path) && file.write(text.data(), text.size()) && file.commit()) return 255;
    // Want of memory is thrown, while other failures return 0 with a message.
    if (file.error() == ENOMEM) throw std::bad_alloc();
    set_error(error,
              std::string("cannot write the summary ") + path + ": " + std::strerror(file.error()));
    return 0;
}

namespace {

// The next line of a file held whole, without its line end; false at the end.
bool take_line(const std::string& text, size_t* at, std::string* line) {
    // After a last line without a line end, *at is one past the size, so the test must be >= and
    // not ==.
    if (*at >= text.size()) return false;
    const size_t end = text.find('\n', *at);
    const size_t stop = end == std::string::npos ? text.size() : end;
    line->assign(text, *at, stop - *at);
    *at = stop + 1;
    return true;
}

bool read_whole(const char* path, std::string* text) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    char buf[65536];
    size_t got = 0;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, got);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

bool read_double(const char* text, char** end, double* out) {
    errno = 0;
    *out = std::strtod(text, end);
    // strtod also accepts "inf" and "nan", which are refused here, as is text that holds no
    // number.
    return *end != text && std::isfinite(*out);
}

}  // namespace

int16_t summary_read_merge(const char* path, data_summary* s, char* error) {
    std::string text;
    if (!read_whole(path, &text)) {
        set_error(error,
                  std::string("cannot read the summary ") + path + ": " + std::strerror(errno));
        return 0;
    }
    return summary_merge_text(text, path, s, error);
}

int16_t summary_merge_text(const std::string& text, const char* path, data_summary* s,
                           char* error) {
    const std::string bad = std::string(path) + " is not a summary of this version";
    size_t at = 0;
    std::string line;
    if (!take_line(text, &at, &line) || line != SUMMARY_MAGIC) {
        set_error(error, bad);
        return 0;
    }
    // The text is read into a summary of its own, so a refused one leaves s untouched.
    data_summary* t = summary_new();
    if (t == nullptr) throw std::bad_alloc();
    bool ok = true;
    unsigned long long count = 0;
    unsigned long long positives = 0;
    // Once ok is false, the && chains read no further lines.
    ok = ok && take_line(text, &at, &line) && std::sscanf(line.c_str(), "count %llu", &count) == 1;
    ok = ok && take_line(text, &at, &line) &&
         std::sscanf(line.c_str(), "positives %llu", &positives) == 1 && positives <= count;
    t->count = count;
    t->positives = positives;
    double* ends[] = {&t->low, &t->high, &t->low_positive, &t->high_positive};
    const char* end_names[] = {"ends ", "positive_ends "};
    for (int i = 0; i < 2 && ok; ++i) {
        ok = take_line(text, &at, &line) && line.rfind(end_names[i], 0) == 0;
        if (!ok) break;
        char* p = &line[std::strlen(end_names[i])];
        char* next = nullptr;
        // The second number starts where the first one stopped, and strtod skips the space between
        // them. The end test refuses anything after it.
        ok = read_double(p, &next, ends[2 * i]) && read_double(next, &p, ends[2 * i + 1]) &&
             *p == '\0';
    }
    exact_sum* sums[] = {&t->sum, &t->squares, &t->logs, &t->log_squares};
    const char* names[] = {"sum ", "squares ", "logs ", "log_squares "};
    for (int i = 0; i < 4 && ok; ++i) {
        ok = take_line(text, &at, &line) && line.rfind(names[i], 0) == 0 &&
             exact_from_text(line.c_str() + std::strlen(names[i]), sums[i]) != 0;
    }
    int bits = 0;
    size_t bins = 0;
    // Keys cut with another number of bits would name different bins, so such a summary cannot be
    // merged.
    ok = ok && take_line(text, &at, &line) &&
         std::sscanf(line.c_str(), "fine_bits %d", &bits) == 1 && bits == FINE_BITS;
    ok = ok && take_line(text, &at, &line) && std::sscanf(line.c_str(), "bins %zu", &bins) == 1;
    uint64_t counted = 0;
    uint64_t last_key = 0;
    for (size_t k = 0; k < bins && ok; ++k) {
        unsigned long long key = 0;
        unsigned long long c = 0;
        char extra = 0;
        // The %c catches trailing characters: "3ff 5" gives two conversions, "3ff 5x" gives three
        // and is refused. The bound on key keeps the page index below FINE_PAGES, and strictly
        // rising keys rule out a bin given twice.
        ok = take_line(text, &at, &line) &&
             std::sscanf(line.c_str(), "%llx %llu%c", &key, &c, &extra) == 2 && c > 0 &&
             key < (static_cast<unsigned long long>(FINE_PAGES) << FINE_BITS) &&
             (k == 0 || key > last_key);
        if (!ok) break;
        last_key = key;
        fine_page* page = page_of(t, static_cast<int>(key >> FINE_BITS));
        if (page == nullptr) throw std::bad_alloc();
        page->count[key & (FINE_PAGE_BINS - 1)] = c;
        counted += c;
    }
    // The bins must add up to the stated count, so a lost or altered bin count is noticed.
    ok = ok && counted == t->count && take_line(text, &at, &line) && line == "end";
    ok = ok && (t->count == 0 || t->low <= t->high);
    if (!ok) {
        summary_free(&t);
        set_error(error, bad);
        return 0;
    }
    const int16_t merged = summary_merge(s, t);
    // Freed before the result is looked at, so the throw below does not leak it.
    summary_free(&t);
    if (merged == 0) throw std::bad_alloc();
    return 255;
}
