// The data file reader's tokeniser and number parsing: the first token of a
// line and the decimal number it begins with.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Converts the leading decimal number of [text, end) into *value: optional
// sign, digits with an optional point, optional exponent.  0 when there is
// none, when it is a hexadecimal form, or when it lies beyond the range of a
// double (an underflow reads as 0 or as a denormal).
int16_t read_decimal(const char* text, const char* end, double* value);
// Moves *cursor past blanks, tabs and line ends (line feeds and carriage
// returns) and returns the first separator after the token, or null when
// there is no token.
const char* next_token(const char** cursor, const char* end);

// For the reader's own files.
namespace data_reading {

// The part of a line that is looked at: the first token must end (its
// separator or the line end included) within it, or the line is a bad
// line.  Far more than the longest number a double holds written out in
// full (about 1100 characters), so no value is ever lost to it.
constexpr size_t LINE_KEEP = 4096;
// A line ends at a line feed, a carriage return, or the two together.
inline bool is_line_end(char c) {
    return c == '\n' || c == '\r';
}
// The first line end of [p, end), or end.
const char* find_line_end(const char* p, const char* end);
// Where the line after the line end at e starts: a carriage return and a
// line feed after it are one line end.
const char* next_line_start(const char* e, const char* end);
// The observation of the line [line, end), its line end left out: the
// leading decimal number of its first token.  0 for a bad line: no token; a
// token that does not end within the line's first LINE_KEEP bytes; a number
// followed directly by a comma or a semicolon and a digit ("25,01",
// "1,25.01": a decimal comma or a list, which would otherwise read as 25 or
// 1); no number at the token's start.
int16_t line_value(const char* line, const char* end, double* value);
// The form nearly every value of a data file takes: a sign, up to 19
// digits with at most one point among them, no exponent, and a blank, a
// tab or a line end after it, converted as read_decimal converts it.
// Returns the position after the number, or null for any other text, which
// read_decimal then takes whole.
const char* quick_decimal(const char* p, const char* end, double* value);
// Any decimal number that stands alone as a line's token: a sign, digits
// with an optional point (a digit on at least one side of it), an optional
// exponent, and a blank, a tab, a line end or the end of the text after
// it, correctly rounded as read_decimal rounds it, in one pass over its
// digits (fast_float's exact conversion; a build without it, the browser's,
// takes quick_decimal's forms here and leaves the rest to read_decimal,
// with the same values).  Returns the position after the number, or null
// for any other text (a number beyond the range of a double among it),
// which read_decimal then takes whole.
const char* plain_decimal(const char* p, const char* end, double* value);
// Reads the line that starts at p: it ends at the next line end, or at
// `end` when there is none (the end of the stream ends the last line).
// Returns where the following line starts; *got is 255 with *value set
// when the line holds an observation (line_value's rule), else 0.  Most
// lines are a number and a line end, which plain_decimal takes.
const char* scan_line(const char* p, const char* end, double* value, int16_t* got);

// ---- the short line, sixteen bytes at a time ----
//
// Nearly every line of a data file is a short number alone, "93.1408" or
// "-12" and a line end.  short_line takes such a line from its sixteen
// bytes at once where the processor has SSE2: a sign, digits with at most
// one point among them, and a line end (a line feed, a carriage return, or
// the two together), fifteen bytes at most before it.
// The digits are read eight at a time (seven and their point at once when
// they fit in eight bytes); the value is then the one quick_decimal gives
// (at most 15 digits, so the integer they make is an exact double, divided
// by an exact power of ten).

// The powers of ten that a double holds exactly.
constexpr double POWERS_OF_TEN[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// The powers of ten up to 10^15 as integers.
constexpr uint64_t INTEGER_TENS[16] = {1,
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
                                       1000000000000000};

// The number that the k digits in the last k bytes of w make (k from 1 to
// 8; the text's first byte in w's lowest bits).
inline uint64_t word_digits(uint64_t w, unsigned k) {
    // The bytes before the digits read as zeros.
    constexpr uint64_t ZEROS = 0x3030303030303030;
    const uint64_t keep = ~uint64_t{0} << (8 * (8 - k));
    w = ((w & keep) | (ZEROS & ~keep)) - ZEROS;
    // Pairs of digits, then fours, then the eight: each step multiplies
    // the higher half by its power of ten and adds the lower.
    w = w * 10 + (w >> 8);
    w = (((w & 0x000000FF000000FF) * (100 + (uint64_t{1000000} << 32))) +
         (((w >> 16) & 0x000000FF000000FF) * (1 + (uint64_t{10000} << 32)))) >>
        32;
    return static_cast<uint32_t>(w);
}

// The eight bytes just before `stop`.
inline uint64_t word_before(const char* stop) {
    uint64_t w = 0;
    std::memcpy(&w, stop - 8, sizeof w);
    return w;
}

// The number that the k digits (k at most 8) just before `stop` make; the
// 8 bytes before `stop` must be there to read.
inline uint64_t digits_before(const char* stop, unsigned k) {
    return k == 0 ? 0 : word_digits(word_before(stop), k);
}

// The same for k digits, k at most 16 (the 16 bytes before `stop` there).
inline uint64_t long_digits_before(const char* stop, unsigned k) {
    if (k <= 8) return digits_before(stop, k);
    return digits_before(stop - 8, k - 8) * INTEGER_TENS[8] + digits_before(stop, 8);
}

// Reads the line at p when it is a number of at most 19 digits, with at
// most one point among them and an exponent of at most four digits after
// them, and a line end, 31 bytes at most before it: returns where the next
// line starts, with *value set (correctly rounded, as read_decimal rounds
// it); null for any other line.  The bytes from 16 before p to 32 after it
// must be there to read, as for short_line below.  Where short_line finds
// no line end within its sixteen bytes it hands the line here: the digits
// that programs write, 17 of them ("%.17g", repr), and exponent forms.
const char* wide_line(const char* p, const char* floor, const char* end, double* value);

// Reads the line at p when it is a short number and a line end: returns
// where the next line starts, with *value set; null for any other line,
// which scan_line then reads.  The bytes from 16 before p to 16 after it
// must be there to read: `floor` is the first byte that may be read and
// `end` the end of the text.
inline const char* short_line(const char* p, const char* floor, const char* end, double* value) {
#if defined(__SSE2__)
    if constexpr (std::endian::native != std::endian::little) return nullptr;
    if (end - p < 16 || p - floor < 16) return nullptr;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')))));
    if (feeds == 0) return wide_line(p, floor, end, value);
    const auto length = static_cast<unsigned>(std::countr_zero(feeds));
    const unsigned sign = (p[0] == '-' || p[0] == '+') ? 1 : 0;
    const __m128i nines = _mm_set1_epi8(9);
    const __m128i offsets = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const auto digits = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(offsets, nines), offsets)));
    const auto points =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))));
    // The positions of the number: all digits but one point at most, and
    // one digit at least.
    const unsigned number = ((1u << length) - 1) & ~((1u << sign) - 1);
    const unsigned point = points & number;
    if (((digits | point) & number) != number || (digits & number) == 0 ||
        (point & (point - 1)) != 0) {
        return nullptr;
    }
    const char* const stop = p + length;
    uint64_t m = 0;
    unsigned fraction = 0;
    if (point == 0) {
        m = long_digits_before(stop, length - sign);
    } else {
        const auto at = static_cast<unsigned>(std::countr_zero(point));
        fraction = length - at - 1;
        const unsigned count = length - sign - 1;
        if (count <= 7 && fraction > 0) {
            // The digits and the point lie in the eight bytes before the
            // line end: the bytes before the point move up over it.
            const uint64_t w = word_before(stop);
            const uint64_t after = ~uint64_t{0} << (8 * (8 - fraction));
            m = word_digits((w & after) | ((w << 8) & ~after), count);
        } else {
            m = long_digits_before(p + at, at - sign) * INTEGER_TENS[fraction] +
                long_digits_before(stop, fraction);
        }
    }
    const auto v = static_cast<double>(m);
    const double x = fraction == 0 ? v : v / POWERS_OF_TEN[fraction];
    *value = p[0] == '-' ? -x : x;
    // A carriage return and the line feed after it are one line end.
    return stop + 1 + static_cast<unsigned>(*stop == '\r' && stop + 1 < end && stop[1] == '\n');
#else
    (void)p;
    (void)floor;
    (void)end;
    (void)value;
    return nullptr;
#endif
}

// scan_line, through short_line where that takes the line (floor as there).
inline const char* scan_line_at(const char* p, const char* floor, const char* end, double* value,
                                int16_t* got) {
    const char* const next = short_line(p, floor, end, value);
    if (next != nullptr) {
        *got = 255;
        return next;
    }
    return scan_line(p, end, value, got);
}

}  // namespace data_reading
