// The one place where doubles become integers.
//
// A double that is NaN, infinite or outside the target type converted with a
// plain cast is undefined behaviour.  Every conversion of the system goes
// through these: each returns 255 and stores the value when it is
// representable, else returns 0 and leaves the place alone.
#pragma once

#include <cstddef>
#include <cstdint>

// Truncation toward zero.
int16_t trunc_i16(double v, int16_t* out);
int16_t trunc_i32(double v, int32_t* out);
int16_t trunc_u16(double v, uint16_t* out);
// The system's rounding: add 0.5, then truncate toward zero.
int16_t round_i16(double v, int16_t* out);

// Standard text-to-integer conversion (leading blanks, optional sign, digits
// up to the first other character; 0 when there are none), saturating at the
// int32 range instead of overflowing.
int32_t text_to_long(const char* text);
// Standard text-to-double conversion (the longest leading decimal number;
// 0 when there is none).
double text_to_double(const char* text);

// Whether a positive figure lies beyond the range of a double in a way its
// natural logarithm `log_value` confirms: the double is 0 or subnormal and
// the logarithm lies below that of the smallest normal double, or the
// double is infinite and the logarithm lies above that of the largest.
bool beyond_double(double value, double log_value);
// "%g" of a value, with six significant digits; where beyond_double holds,
// the same figure written from the logarithm, as "7.30136e-2854".
void format_g_wide(char* out, size_t size, double value, double log_value);
// The same with `digits` significant digits in place of six.
void format_wide(char* out, size_t size, double value, double log_value, int digits);
