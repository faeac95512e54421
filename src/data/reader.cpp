// The data file reader: lines of any length read from large blocks, the
// first token of each line converted exactly, and the observations put in
// list order by a stable radix sort before the list is built in one go.
//
//   read_data_file      the File Name command's and the start-up's reader
//   parse_data_stream   every line of a stream into a new ascending list
//   read_data_value     one line, its token and its value
//   next_token          the first token of a line
//   read_decimal        the leading decimal number of a token
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "app/boxes.h"
#include "app/state.h"
#include "data/rawlist.h"
#include "gfx/window.h"
#include "machine/files.h"

namespace {

// Bytes read from the stream at a time.  A line longer than the buffer
// makes it grow, so that every line is read whole.
constexpr size_t READ_BLOCK = size_t{1} << 20;
constexpr size_t FIRST_VALUES = 4096;

// The powers of ten that a double holds exactly.
constexpr double POWERS_OF_TEN[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_hex_digit(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_separator(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Finds the next line of the stream; 255 with [*line, *line_end) set, 0 at
// the end of the stream or when the line cannot be held (no_memory set).
int16_t next_line(data_reader* in, const char** line, const char** line_end) {
    size_t scan = in->pos;
    for (;;) {
        const void* lf = std::memchr(in->buf + scan, '\n', in->len - scan);
        if (lf != nullptr) {
            const char* end = static_cast<const char*>(lf);
            const char* start = in->buf + in->pos;
            in->pos = static_cast<size_t>(end - in->buf) + 1;
            in->taken += static_cast<uint64_t>(in->pos - static_cast<size_t>(start - in->buf));
            // Text mode: a carriage return before the line feed is part of
            // the line end.  A carriage return anywhere else is kept.
            if (end > start && end[-1] == '\r') --end;
            *line = start;
            *line_end = end;
            return 255;
        }
        if (in->at_end != 0) {
            // The end of the stream ends the last line as a line feed would.
            if (in->pos >= in->len) return 0;
            *line = in->buf + in->pos;
            *line_end = in->buf + in->len;
            in->taken += static_cast<uint64_t>(in->len - in->pos);
            in->pos = in->len;
            return 255;
        }
        scan = in->len;
        if (in->pos > 0) {
            std::memmove(in->buf, in->buf + in->pos, in->len - in->pos);
            in->len -= in->pos;
            scan -= in->pos;
            in->pos = 0;
        }
        if (in->len == in->size) {
            if (in->size > SIZE_MAX / 2) {
                in->no_memory = 255;
                return 0;
            }
            const size_t bigger = in->size * 2;
            auto* grown = static_cast<char*>(sys_alloc(bigger));
            if (grown == nullptr) {
                in->no_memory = 255;
                return 0;
            }
            std::memcpy(grown, in->buf, in->len);
            sys_release(in->buf, in->size);
            in->buf = grown;
            in->size = bigger;
        }
        const size_t got = machine::file_read(in->stream, in->buf + in->len, in->size - in->len);
        if (got == 0) {
            in->at_end = 255;
        } else {
            in->len += got;
        }
    }
}

// The observations in file order, as sort keys: the bits of each double
// turned so that unsigned order is numeric order.  Both zeros share one key,
// since they are equal; the signs of the zeros are kept aside in file order
// and given back to the run of zeros after the sort.
struct value_store {
    uint64_t* keys;
    size_t count;
    size_t capacity;
    uint64_t* zero_signs;  // one bit per zero, in file order
    size_t zeros;
    size_t sign_words;
    bool ascending;  // no key so far was smaller than the one before it
};

constexpr uint64_t SIGN_BIT = uint64_t{1} << 63;

uint64_t key_of(double v) {
    if (v == 0.0) return SIGN_BIT;
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & SIGN_BIT) != 0 ? ~bits : bits ^ SIGN_BIT;
}

double value_of(uint64_t key) {
    const uint64_t bits = (key & SIGN_BIT) != 0 ? key ^ SIGN_BIT : ~key;
    double v = 0.0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Grows an array of 64-bit words to `wanted` words; 255, or 0 when memory
// ran out (the old array is kept then).
int16_t grow_words(uint64_t** words, size_t* capacity, size_t wanted) {
    if (wanted > SIZE_MAX / sizeof(uint64_t)) return 0;
    auto* grown = static_cast<uint64_t*>(sys_alloc(wanted * sizeof(uint64_t)));
    if (grown == nullptr) return 0;
    if (*words != nullptr) {
        std::memcpy(grown, *words, *capacity * sizeof(uint64_t));
        sys_release(*words, *capacity * sizeof(uint64_t));
    }
    *words = grown;
    *capacity = wanted;
    return 255;
}

// Stores one value; `expected` is how many values the whole stream is
// likely to hold (0 when unknown), so that a large file is not copied over
// and over while its store grows.
int16_t store_value(value_store* s, double v, size_t expected) {
    if (s->count == s->capacity) {
        size_t wanted = s->capacity == 0 ? FIRST_VALUES : s->capacity * 2;
        if (wanted < s->capacity) return 0;
        if (expected > wanted) wanted = expected;
        if (grow_words(&s->keys, &s->capacity, wanted) == 0) return 0;
    }
    const uint64_t key = key_of(v);
    if (s->count > 0 && key < s->keys[s->count - 1]) s->ascending = false;
    s->keys[s->count++] = key;
    if (v == 0.0) {
        if (s->zeros / 64 == s->sign_words) {
            const size_t wanted = s->sign_words == 0 ? 16 : s->sign_words * 2;
            if (grow_words(&s->zero_signs, &s->sign_words, wanted) == 0) return 0;
        }
        const uint64_t bit = uint64_t{1} << (s->zeros % 64);
        if (std::signbit(v)) {
            s->zero_signs[s->zeros / 64] |= bit;
        } else {
            s->zero_signs[s->zeros / 64] &= ~bit;
        }
        ++s->zeros;
    }
    return 255;
}

void release_store(value_store* s) {
    if (s->keys != nullptr) sys_release(s->keys, s->capacity * sizeof(uint64_t));
    if (s->zero_signs != nullptr) sys_release(s->zero_signs, s->sign_words * sizeof(uint64_t));
    *s = value_store{};
    s->ascending = true;
}

// The number of values a stream is likely to hold, from the bytes per
// value so far; 0 when the size of the stream is not known.
size_t expected_values(const data_reader* in, const value_store* s) {
    const int64_t size = machine::file_size(in->stream);
    if (size < 0 || s->count == 0 || in->taken == 0) return 0;
    const uint64_t total = static_cast<uint64_t>(size);
    if (total <= in->taken) return s->count;
    uint64_t per_value = in->taken / s->count;
    if (per_value == 0) per_value = 1;
    const uint64_t rest = (total - in->taken) / per_value;
    // A little more than the estimate, so that a slightly longer tail does
    // not cost one more doubling.
    const uint64_t expected = s->count + rest + rest / 16 + 64;
    return expected > SIZE_MAX / sizeof(uint64_t) ? 0 : static_cast<size_t>(expected);
}

// LSD radix sort of n keys in six passes of 11 bits, stable in every pass.
// A pass in which all keys share the digit moves nothing and is skipped.
// Returns the array that holds the sorted keys: keys or scratch.
uint64_t* radix_sort(uint64_t* keys, uint64_t* scratch, size_t n) {
    constexpr int PASSES = 6;
    constexpr int DIGIT_BITS = 11;
    constexpr size_t BUCKETS = size_t{1} << DIGIT_BITS;
    static size_t counts[PASSES][BUCKETS];
    std::memset(counts, 0, sizeof counts);
    for (size_t i = 0; i < n; ++i) {
        const uint64_t k = keys[i];
        for (int p = 0; p < PASSES; ++p) ++counts[p][(k >> (p * DIGIT_BITS)) & (BUCKETS - 1)];
    }
    uint64_t* src = keys;
    uint64_t* dst = scratch;
    for (int p = 0; p < PASSES; ++p) {
        const int shift = p * DIGIT_BITS;
        size_t* c = counts[p];
        if (c[(src[0] >> shift) & (BUCKETS - 1)] == n) continue;
        size_t sum = 0;
        for (size_t b = 0; b < BUCKETS; ++b) {
            const size_t here = c[b];
            c[b] = sum;
            sum += here;
        }
        for (size_t i = 0; i < n; ++i) {
            const uint64_t k = src[i];
            dst[c[(k >> shift) & (BUCKETS - 1)]++] = k;
        }
        uint64_t* t = src;
        src = dst;
        dst = t;
    }
    return src;
}

// Puts the stored observations in list order and builds the list.  255, or
// 0 with the bell when memory ran out.
int16_t build_sorted(value_store* s, raw_node** head) {
    const size_t n = s->count;
    uint64_t* scratch = nullptr;
    uint64_t* sorted = s->keys;
    // A file that is in order already needs no sort.
    if (n > 1 && !s->ascending) {
        scratch = static_cast<uint64_t*>(sys_alloc(n * sizeof(uint64_t)));
        if (scratch == nullptr) {
            bell();
            return 0;
        }
        sorted = radix_sort(s->keys, scratch, n);
    }
    // The keys become the values in place, the zeros with their signs in
    // the order in which the file gave them.
    size_t zero = 0;
    for (size_t i = 0; i < n; ++i) {
        double v = value_of(sorted[i]);
        if (sorted[i] == SIGN_BIT) {
            const bool negative = ((s->zero_signs[zero / 64] >> (zero % 64)) & 1) != 0;
            v = negative ? -0.0 : 0.0;
            ++zero;
        }
        std::memcpy(&sorted[i], &v, sizeof v);
    }
    // Every word of the array now holds a double written by memcpy.
    const double* values = reinterpret_cast<const double*>(sorted);
    const int16_t built = raw_list_build(values, n, head);
    if (scratch != nullptr) sys_release(scratch, n * sizeof(uint64_t));
    return built;
}

}  // namespace

int16_t read_decimal(const char* text, const char* end, double* value) {
    const char* p = text;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const char* number = p;
    // The significant digits are gathered on the way for the fast path
    // below; past 19 of them the sum may wrap, which only sends the number
    // to the full conversion.
    uint64_t digits = 0;
    while (p < end && *p == '0') ++p;
    const char* significant = p;
    while (p < end && is_digit(*p)) digits = digits * 10 + static_cast<uint64_t>(*p++ - '0');
    const char* int_end = p;
    long kept = int_end - significant;
    // A 0x prefix with a hexadecimal digit after it is a hexadecimal form,
    // which the C library would take but a data file does not.
    if (int_end - number == 1 && *number == '0' && p < end && (*p == 'x' || *p == 'X')) {
        const char* h = p + 1;
        if (h < end && *h == '.') ++h;
        if (h < end && is_hex_digit(*h)) return 0;
    }
    const char* frac = int_end;
    if (p < end && *p == '.') {
        frac = ++p;
        if (kept == 0) {
            while (p < end && *p == '0') ++p;
        }
        const char* counted = p;
        while (p < end && is_digit(*p)) digits = digits * 10 + static_cast<uint64_t>(*p++ - '0');
        kept += p - counted;
    }
    const long scale = -static_cast<long>(p - frac);
    const bool have_digits = int_end > number || p > frac;
    if (!have_digits) return 0;
    const char* mantissa_end = p;
    // The exponent counts only with at least one digit: "1e" and "1e+" are
    // the number 1 followed by other characters.
    long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool exp_negative = false;
        if (q < end && (*q == '+' || *q == '-')) exp_negative = *q++ == '-';
        if (q < end && is_digit(*q)) {
            while (q < end && is_digit(*q)) {
                if (exponent < 100000000) exponent = exponent * 10 + (*q - '0');
                ++q;
            }
            if (exp_negative) exponent = -exponent;
            p = q;
        }
    }

    // Fast path: digits and a power of ten that are both exact doubles give
    // the correctly rounded value in one multiplication or division.  Most
    // data files hold nothing else; the rest goes to the full conversion.
    constexpr uint64_t EXACT_LIMIT = uint64_t{1} << 53;
    const long power = scale + exponent;
    if (kept <= 19 && digits <= EXACT_LIMIT && power >= -22 && power <= 22) {
        const auto m = static_cast<double>(digits);
        const double v = power >= 0 ? m * POWERS_OF_TEN[power] : m / POWERS_OF_TEN[-power];
        *value = negative ? -v : v;
        return 255;
    }

    double v = 0.0;
    const std::from_chars_result r = std::from_chars(number, p, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Out of range is either beyond the largest double (a bad value) or
        // below the smallest denormal (a value of 0).  The decimal exponent
        // of the first significant digit tells them apart; the two ranges
        // are hundreds of powers of ten apart.
        long lead = 0;
        const char* d = number;
        while (d < int_end && *d == '0') ++d;
        if (d < int_end) {
            lead = static_cast<long>(int_end - d);
        } else {
            d = frac;
            while (d < mantissa_end && *d == '0') ++d;
            lead = -static_cast<long>(d - frac);
        }
        if (lead + exponent > 0) return 0;
        v = 0.0;
    } else if (r.ec != std::errc{}) {
        return 0;
    }
    *value = negative ? -v : v;
    return 255;
}

const char* next_token(const char** cursor, const char* end) {
    const char* p = *cursor;
    while (p < end && is_separator(*p)) ++p;
    *cursor = p;
    if (p == end) return nullptr;
    while (p < end && !is_separator(*p)) ++p;
    return p;
}

int16_t reader_open(data_reader* in, machine::File* stream) {
    *in = data_reader{};
    in->stream = stream;
    size_t size = READ_BLOCK;
    const int64_t known = machine::file_size(stream);
    // A small file needs no more than its own size and a byte.
    if (known >= 0 && static_cast<uint64_t>(known) < size) size = static_cast<size_t>(known) + 1;
    in->buf = static_cast<char*>(sys_alloc(size));
    if (in->buf == nullptr) {
        in->no_memory = 255;
        return 0;
    }
    in->size = size;
    return 255;
}

void reader_close(data_reader* in) {
    if (in->buf != nullptr) sys_release(in->buf, in->size);
    in->buf = nullptr;
    in->size = 0;
}

int16_t read_data_value(data_reader* in, double* value, int64_t line) {
    const char* text = nullptr;
    const char* text_end = nullptr;
    if (next_line(in, &text, &text_end) == 0) return 0;
    const char* token = text;
    const char* after = next_token(&token, text_end);
    // A line without a token, or whose token does not begin with a decimal
    // number, is not an observation: storing 0 for it would add one.
    if (after == nullptr || read_decimal(token, after, value) == 0) {
        std::snprintf(msgbuf, MSGBUF_SIZE,
                      "Domain data has incorrect format or is missing from input file line %lld.",
                      static_cast<long long>(line));
        error_box(msgbuf);
        return 0;
    }
    return 255;
}

int16_t parse_data_stream(machine::File* stream, raw_node** head) {
    *head = nullptr;
    data_reader in{};
    value_store store{};
    store.ascending = true;
    bool out_of_memory = reader_open(&in, stream) == 0;
    // Line numbers are the physical lines of the file; 64 bits never wrap.
    int64_t line = 1;
    while (!out_of_memory && !(in.at_end != 0 && in.pos >= in.len)) {
        double v = 0.0;
        const int16_t got = read_data_value(&in, &v, line);
        ++line;
        if (in.no_memory != 0) {
            out_of_memory = true;
        } else if (got != 0) {
            const size_t expected =
                store.count == store.capacity ? expected_values(&in, &store) : 0;
            if (store_value(&store, v, expected) == 0) out_of_memory = true;
        }
    }
    reader_close(&in);
    if (out_of_memory) {
        release_store(&store);
        bell();
        return 0;
    }
    if (store.count == 0) {
        release_store(&store);
        error_box("No valid data found in input file.");
        return 0;
    }
    const int16_t built = build_sorted(&store, head);
    release_store(&store);
    return built;
}

void read_data_file() {
    if (!machine::file_exists(file_name)) {
        std::snprintf(msgbuf, MSGBUF_SIZE, "File %s not found.", file_name);
        error_box(msgbuf);
        return;
    }
    machine::File* f = machine::file_open_read(file_name);
    if (f == nullptr) {
        std::snprintf(msgbuf, MSGBUF_SIZE, "Can't open file %s.", file_name);
        error_box(msgbuf);
        return;
    }
    std::snprintf(msgbuf, MSGBUF_SIZE, "Please wait...  Input file %s is being read in.",
                  file_name);
    window* status = status_box(msgbuf);
    free_raw_list(&raw_list);
    parse_data_stream(f, &raw_list);
    last_numbins = 0;
    if (status != nullptr) win_close(&status);
    machine::file_close(f);
}
