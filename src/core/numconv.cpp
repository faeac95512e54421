/*
 * Turns doubles into 16- and 32-bit integers, text into numbers, and figures beyond the range of a
 * double into text. The conversions from double to integer all end in one range-checked template,
 * whose 0 result means nothing was stored. The text readers have no failure result, so unreadable
 * text and a real zero look alike. The wide formatter prints the double unless its logarithm
 * confirms underflow or overflow, then works from the logarithm alone.
 */
#include "core/numconv.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

template <typename T>
int16_t store_truncated(double v, double lo, double hi, T* out) {
    if (!std::isfinite(v)) return 0;
    double t = std::trunc(v);
    // The range is tested after truncation, so 65535.9 still fits a uint16_t as 65535, and -0.9
    // gives 0.
    if (t < lo || t > hi) return 0;
    *out = static_cast<T>(t);
    return 255;
}

}  // namespace

int16_t trunc_i16(double v, int16_t* out) {
    return store_truncated(v, INT16_MIN, INT16_MAX, out);
}

int16_t trunc_i32(double v, int32_t* out) {
    return store_truncated(v, INT32_MIN, INT32_MAX, out);
}

int16_t trunc_u16(double v, uint16_t* out) {
    return store_truncated(v, 0, UINT16_MAX, out);
}

// Negative values do not go to the nearest integer: 2.5 gives 3, but -2.7 becomes -2.2 and gives
// -2.
int16_t round_i16(double v, int16_t* out) {
    return trunc_i16(v + 0.5, out);
}

int32_t text_to_long(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        // Holding at 2147483648 keeps the next multiplication within int64, yet lets a minus sign
        // reach INT32_MIN; a positive value loses the extra one below.
        if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}

double text_to_double(const char* text) {
    // Only decimal numbers count: "inf", "nan" and hexadecimal forms, which
    // the C library would also accept, read as 0 (or as the "0" before "x").
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    const char* q = p;
    if (*q == '+' || *q == '-') ++q;
    bool digit_first = std::isdigit(static_cast<unsigned char>(*q)) ||
                       (*q == '.' && std::isdigit(static_cast<unsigned char>(q[1])));
    if (!digit_first) return 0.0;
    if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) return 0.0;
    return std::strtod(p, nullptr);
}

bool beyond_double(double value, double log_value) {
    static const double LOG_SMALLEST = std::log(DBL_MIN);
    static const double LOG_LARGEST = std::log(DBL_MAX);
    // Negative values and NaN both end here.
    if (!(value >= 0)) return false;
    if (value < DBL_MIN) return log_value < LOG_SMALLEST;
    if (std::isinf(value)) return log_value > LOG_LARGEST && std::isfinite(log_value);
    return false;
}

void format_g_wide(char* out, size_t size, double value, double log_value) {
    format_wide(out, size, value, log_value, 6);
}

void format_wide(char* out, size_t size, double value, double log_value, int digits) {
    if (!beyond_double(value, log_value)) {
        std::snprintf(out, size, "%.*g", digits, value);
        return;
    }
    // The decimal exponent and the mantissa of 10^(log_value / ln 10).
    const double lg = log_value / std::log(10.0);
    // With lg = -2853.1366 the exponent is -2854 and the mantissa 10^0.8634, about 7.301; floor
    // keeps the mantissa at 1 or more for negative logarithms too.
    double exponent = std::floor(lg);
    char mantissa[40];
    std::snprintf(mantissa, sizeof mantissa, "%.*g", digits, std::pow(10.0, lg - exponent));
    if (std::strtod(mantissa, nullptr) >= 10.0) {
        // 9.9999996 rounds up to 10: the figure is 1 with the next exponent.
        exponent += 1.0;
        std::snprintf(mantissa, sizeof mantissa, "%.*g", digits, std::pow(10.0, lg - exponent));
    }
    std::snprintf(out, size, "%se%c%02.0f", mantissa, exponent < 0 ? '-' : '+',
                  std::fabs(exponent));
}
