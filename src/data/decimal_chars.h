// Decimal text to double and back, for the data file reader and the
// messages that show a double exactly.
//
// Both go through the standard library's floating-point std::from_chars
// and std::to_chars.  Some standard libraries (the one of the WebAssembly
// build among them) have neither; the C library's strtod and snprintf then
// stand in, through decimal_from_chars_strtod and shortest_to_chars_printf,
// which give the same results.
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

// std::to_chars(first, last, value) where the library has it, else
// shortest_to_chars_printf.
std::to_chars_result shortest_to_chars(char* first, char* last, double value);

// What std::to_chars(first, last, value) gives for a finite double: the
// shortest text that reads back as the same double (of two such texts of
// that length, the nearer to the value), in fixed or in exponent notation
// (as printf's %f or %e writes it), whichever is shorter, fixed on a tie;
// a whole number in fixed notation with all its digits (as %.0f).
// value_too_large with ptr == last when it does not fit.  Infinities and
// NaN give "inf", "-inf" and "nan".
std::to_chars_result shortest_to_chars_printf(char* first, char* last, double value);
