// Decimal text to double, correctly rounded, for the data file reader.
//
// The reader converts with the standard library's floating-point
// std::from_chars.  Some standard libraries (the one of the WebAssembly
// build among them) have none; decimal_from_chars then takes the C library's
// strtod, through decimal_from_chars_strtod, which gives the same results.
#pragma once

#include <charconv>

// std::from_chars(first, last, value, std::chars_format::general) where the
// library has it, else decimal_from_chars_strtod.
std::from_chars_result decimal_from_chars(const char* first, const char* last, double& value);

// What std::from_chars(..., std::chars_format::general) gives for a decimal
// number: an optional '-', digits with an optional point (at least one digit
// on either side of it), an optional exponent of at least one digit.  The
// longest such prefix of [first, last) is converted, correctly rounded; ptr
// points past it.  No such prefix: invalid_argument, ptr == first.  A value
// beyond the largest double, or a nonzero number that rounds to zero:
// result_out_of_range with ptr past the number and value untouched.
// (The words "inf" and "nan", which std::from_chars also reads, are not
// decimal numbers and give invalid_argument here.)
std::from_chars_result decimal_from_chars_strtod(const char* first, const char* last,
                                                 double& value);
