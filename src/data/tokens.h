// The data file reader's tokeniser and number parsing: the first token of a
// line and the decimal number it begins with.
#pragma once

#include <cstddef>
#include <cstdint>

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
// Reads the line that starts at p: it ends at the next line end, or at
// `end` when there is none (the end of the stream ends the last line).
// Returns where the following line starts; *got is 255 with *value set
// when the line holds an observation (line_value's rule), else 0.  Most
// lines are a short number and a line feed, which quick_decimal takes.
const char* scan_line(const char* p, const char* end, double* value, int16_t* got);

}  // namespace data_reading
