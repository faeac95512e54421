// The data file reader's tokeniser and number parsing: the lines of the
// text, the first token of a line and the decimal number it begins with, on
// a fast path for the plain numbers nearly every data file holds and
// through the C++ library's conversion for the rest.

#include "data/tokens.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "data/decimal_chars.h"

#if __has_include(<fast_float/fast_float.h>)
#include <fast_float/fast_float.h>
#define VELDRIX_FAST_FLOAT 1
#else
#define VELDRIX_FAST_FLOAT 0
#endif

using data_reading::is_line_end;
using data_reading::LINE_KEEP;
using data_reading::POWERS_OF_TEN;

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The leading decimal number of [text, end), as read_decimal reads it, and
// in *stop the position after it.
int16_t decimal_number(const char* text, const char* end, double* value, const char** stop);

bool is_hex_digit(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_separator(char c) {
    return c == ' ' || c == '\t' || is_line_end(c);
}

}  // namespace

namespace data_reading {

const char* find_line_end(const char* p, const char* end) {
    while (p < end && !is_line_end(*p)) ++p;
    return p;
}

const char* next_line_start(const char* e, const char* end) {
    if (e >= end) return end;
    if (*e == '\r' && e + 1 < end && e[1] == '\n') return e + 2;
    return e + 1;
}

int16_t line_value(const char* line, const char* end, double* value) {
    const char* p = line;
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    const char* const token = p;
    while (p < end && *p != ' ' && *p != '\t') ++p;
    if (p == token || static_cast<size_t>(p - line) >= LINE_KEEP) return 0;
    const char* stop = nullptr;
    if (decimal_number(token, p, value, &stop) == 0) return 0;
    if (p - stop >= 2 && (*stop == ',' || *stop == ';') && is_digit(stop[1])) return 0;
    return 255;
}

// The form nearly every value of a data file takes: a sign, up to 19
// digits with at most one point among them, no exponent, and a blank, a
// tab or a line end after it.  Converted here as read_decimal converts it
// on its exact path (the digits as an integer of at most 2^53, divided by
// a power of ten of at most 10^22, both exact doubles, so one correctly
// rounded division); returns the position after the number, or null for
// any other text, which read_decimal then takes whole.
const char* quick_decimal(const char* p, const char* end, double* value) {
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    const char* const start = p;
    uint64_t digits = 0;
    while (p < end && is_digit(*p)) digits = digits * 10 + static_cast<uint64_t>(*p++ - '0');
    const char* const point = p;
    size_t fraction = 0;
    if (p < end && *p == '.') {
        ++p;
        while (p < end && is_digit(*p)) digits = digits * 10 + static_cast<uint64_t>(*p++ - '0');
        fraction = static_cast<size_t>(p - point) - 1;
    }
    const size_t count = static_cast<size_t>(point - start) + fraction;
    constexpr uint64_t EXACT_LIMIT = uint64_t{1} << 53;
    if (count == 0 || count > 19 || digits > EXACT_LIMIT || fraction > 22) return nullptr;
    if (p < end && !is_separator(*p)) return nullptr;
    const auto m = static_cast<double>(digits);
    const double v = fraction == 0 ? m : m / POWERS_OF_TEN[fraction];
    *value = negative ? -v : v;
    return p;
}

const char* plain_decimal(const char* p, const char* end, double* value) {
#if VELDRIX_FAST_FLOAT
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    // fast_float reads more than a data file's numbers: its own sign, and
    // the words inf and nan.  A digit or a point must come first here; any
    // other text is left to read_decimal.
    if (p == end || !(is_digit(*p) || *p == '.')) return nullptr;
    double v = 0.0;
    const fast_float::from_chars_result r = fast_float::from_chars(p, end, v);
    // An error, a value beyond the largest double (which fast_float gives
    // as an infinity), or a number that runs on into other text: read_decimal
    // says what they are.
    if (r.ec != std::errc{} || std::isinf(v)) return nullptr;
    if (r.ptr < end && !is_separator(*r.ptr)) return nullptr;
    *value = negative ? -v : v;
    return r.ptr;
#else
    return quick_decimal(p, end, value);
#endif
}

#if defined(__SSE2__)
namespace {

// The powers of ten up to 10^19 as integers.
constexpr uint64_t WIDE_TENS[20] = {1,
                                    10,
                                    100,
                                    1000,
                                    10000,
                                    100000,
                                    1000000,
                                    10000000,
                                    100000000,
                                    1000000000,
                                    10000000000,
                                    100000000000,
                                    1000000000000,
                                    10000000000000,
                                    100000000000000,
                                    1000000000000000,
                                    10000000000000000,
                                    100000000000000000,
                                    1000000000000000000,
                                    10000000000000000000u};

// The number that the k digits (k at most 19) just before `stop` make; the
// 24 bytes before `stop` must be there to read when k is above 16.
[[gnu::always_inline]] inline uint64_t wide_digits_before(const char* stop, unsigned k) {
    if (k <= 16) return long_digits_before(stop, k);
    return digits_before(stop - 16, k - 16) * WIDE_TENS[16] + long_digits_before(stop, 16);
}

// The double nearest to m * 10^power, for m below 10^19: Clinger's exact
// quotient or product where m and the power of ten are both exact doubles,
// else the Eisel-Lemire conversion of fast_float.  False where neither
// decides the rounding (a value within a hair of half way between two
// doubles, which the full conversion settles) or the value lies beyond the
// largest double.
bool nearest_double(uint64_t m, int power, double* value) {
    constexpr uint64_t EXACT_LIMIT = uint64_t{1} << 53;
    if (m <= EXACT_LIMIT && power >= -22 && power <= 22) {
        const auto v = static_cast<double>(m);
        *value = power >= 0 ? v * POWERS_OF_TEN[power] : v / POWERS_OF_TEN[-power];
        return true;
    }
#if VELDRIX_FAST_FLOAT
    const fast_float::adjusted_mantissa am =
        fast_float::compute_float<fast_float::binary_format<double>>(power, m);
    if (am.power2 < 0) return false;
    double v = 0.0;
    fast_float::to_float(false, am, v);
    if (std::isinf(v)) return false;
    *value = v;
    return true;
#else
    return false;
#endif
}

}  // namespace
#endif

const char* wide_line(const char* p, const char* floor, const char* end, double* value) {
#if defined(__SSE2__)
    if constexpr (std::endian::native != std::endian::little) return nullptr;
    if (end - p < 32 || p - floor < 16) return nullptr;
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const auto mask = [&](auto test) {
        return static_cast<uint32_t>(_mm_movemask_epi8(test(low))) |
               (static_cast<uint32_t>(_mm_movemask_epi8(test(high))) << 16);
    };
    const uint32_t ends = mask([](__m128i b) {
        return _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('\n')),
                            _mm_cmpeq_epi8(b, _mm_set1_epi8('\r')));
    });
    if (ends == 0) return nullptr;
    const auto length = static_cast<unsigned>(std::countr_zero(ends));
    const uint32_t digits = mask([](__m128i b) {
        const __m128i offsets = _mm_sub_epi8(b, _mm_set1_epi8('0'));
        return _mm_cmpeq_epi8(_mm_min_epu8(offsets, _mm_set1_epi8(9)), offsets);
    });
    const uint32_t points = mask([](__m128i b) { return _mm_cmpeq_epi8(b, _mm_set1_epi8('.')); });
    const unsigned sign = (p[0] == '-' || p[0] == '+') ? 1 : 0;
    const uint32_t number = static_cast<uint32_t>((uint64_t{1} << length) - 1) &
                            ~static_cast<uint32_t>((uint64_t{1} << sign) - 1);
    // The mantissa runs to the first byte that is neither a digit nor a
    // point; an exponent may follow it.
    const uint32_t others = number & ~(digits | points);
    const unsigned mantissa_end =
        others == 0 ? length : static_cast<unsigned>(std::countr_zero(others));
    const uint32_t mantissa = number & ((uint32_t{1} << mantissa_end) - 1);
    const uint32_t point = points & mantissa;
    if ((digits & mantissa) == 0 || (point & (point - 1)) != 0) return nullptr;
    int exponent = 0;
    if (mantissa_end < length) {
        const char* q = p + mantissa_end;
        if (*q != 'e' && *q != 'E') return nullptr;
        ++q;
        const bool negative = q < p + length && (*q == '-' || *q == '+') && *q++ == '-';
        const char* const exponent_end = p + length;
        if (q == exponent_end || exponent_end - q > 4) return nullptr;
        for (; q < exponent_end; ++q) {
            if (!is_digit(*q)) return nullptr;
            exponent = exponent * 10 + (*q - '0');
        }
        if (negative) exponent = -exponent;
    }
    const char* const stop = p + mantissa_end;
    uint64_t m = 0;
    unsigned fraction = 0;
    if (point == 0) {
        if (mantissa_end - sign > 19) return nullptr;
        m = wide_digits_before(stop, mantissa_end - sign);
    } else {
        const auto at = static_cast<unsigned>(std::countr_zero(point));
        fraction = mantissa_end - at - 1;
        if (mantissa_end - sign - 1 > 19) return nullptr;
        m = wide_digits_before(p + at, at - sign) * WIDE_TENS[fraction] +
            wide_digits_before(stop, fraction);
    }
    double x = 0.0;
    if (!nearest_double(m, exponent - static_cast<int>(fraction), &x)) return nullptr;
    *value = p[0] == '-' ? -x : x;
    const char* const line_end = p + length;
    return line_end + 1 +
           static_cast<unsigned>(*line_end == '\r' && line_end + 1 < end && line_end[1] == '\n');
#else
    (void)p;
    (void)floor;
    (void)end;
    (void)value;
    return nullptr;
#endif
}

const char* scan_line(const char* p, const char* end, double* value, int16_t* got) {
    const char* const line = p;
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    const char* after = plain_decimal(p, end, value);
    const char* line_end = nullptr;
    if (after != nullptr && static_cast<size_t>(after - line) < LINE_KEEP) {
        *got = 255;
        if (after < end && *after == '\n') return after + 1;
        if (after + 1 < end && after[0] == '\r' && after[1] == '\n') return after + 2;
        line_end = find_line_end(after, end);
    } else {
        line_end = find_line_end(p, end);
        *got = line_value(line, line_end, value);
    }
    return next_line_start(line_end, end);
}

}  // namespace data_reading

namespace {

int16_t decimal_number(const char* text, const char* end, double* value, const char** stop) {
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
    *stop = p;
    if (kept <= 19 && digits <= EXACT_LIMIT && power >= -22 && power <= 22) {
        const auto m = static_cast<double>(digits);
        const double v = power >= 0 ? m * POWERS_OF_TEN[power] : m / POWERS_OF_TEN[-power];
        *value = negative ? -v : v;
        return 255;
    }

    double v = 0.0;
    const std::from_chars_result r = decimal_from_chars(number, p, v);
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

}  // namespace

int16_t read_decimal(const char* text, const char* end, double* value) {
    const char* stop = nullptr;
    return decimal_number(text, end, value, &stop);
}

const char* next_token(const char** cursor, const char* end) {
    const char* p = *cursor;
    while (p < end && is_separator(*p)) ++p;
    *cursor = p;
    if (p == end) return nullptr;
    while (p < end && !is_separator(*p)) ++p;
    return p;
}
