// The data file reader's tokeniser and number parsing: the first token of a
// line and the decimal number it begins with.
#pragma once

#include <cstdint>

// Converts the leading decimal number of [text, end) into *value: optional
// sign, digits with an optional point, optional exponent.  0 when there is
// none, when it is a hexadecimal form, or when it lies beyond the range of a
// double (an underflow reads as 0 or as a denormal).
int16_t read_decimal(const char* text, const char* end, double* value);
// Moves *cursor past blanks, tabs and line ends and returns the first
// separator after the token, or null when there is no token.
const char* next_token(const char** cursor, const char* end);

// For the reader's own files.
namespace data_reading {

// The form nearly every value of a data file takes: a sign, up to 19
// digits with at most one point among them, no exponent, and a blank, a
// tab or a line end after it, converted as read_decimal converts it.
// Returns the position after the number, or null for any other text, which
// read_decimal then takes whole.
const char* quick_decimal(const char* p, const char* end, double* value);

// Reads the line that starts at p: it ends at the next line feed, or at
// `end` when there is none.  Returns where the following line starts; *got
// is 255 with *value set when the line's first token begins with a decimal
// number, else 0.  This is read_data_value's rule for a line.
const char* scan_line(const char* p, const char* end, double* value, int16_t* got);

}  // namespace data_reading
