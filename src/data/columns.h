// One column of a spreadsheet file (CSV, TSV and the like, a header line
// naming the columns) for the data file reader: the command line's
// --column and --delimiter.
//
// Off, the start-up setting, every line gives its first token, as a plain
// data file is read.  On, each line gives the field of the chosen column
// and the reader's rule for a line applies to that field; the first line is
// the header when it names the column (or, for a column given by number,
// when its field holds no number), and it is skipped without a message.
#pragma once

#include <cstdint>

// number: the column counted from 1, or 0 to take it by `name` from the
// header line (null or empty for none: the setting is off when neither is
// given).  delimiter: the separating character, ' ' for runs of blanks and
// tabs, 0 to find it from the first lines.
void set_data_column(int32_t number, const char* name, char delimiter);
// 255 when a column is chosen.
int16_t data_column_on();

// Settles the delimiter and the column from the first lines of a file,
// [text, end), which hold its beginning.  255 with *header 255 when the
// first line is the header; 0 after the message when the named column is
// not in the header.
int16_t column_prepare(const char* text, const char* end, int16_t* header);
// The field of the chosen column in the line [line, end) (its line end not
// included), its enclosing double quotes removed; 0 when the line has fewer
// fields.
int16_t column_field(const char* line, const char* end, const char** field, const char** field_end);

// For the reader's own files.
namespace data_reading {

// The reader's rule for a line (scan_line) applied to the line's field of
// the chosen column: where the following line starts, and *got 255 with
// *value set when the field begins with a decimal number.
const char* scan_column(const char* p, const char* end, double* value, int16_t* got);

}  // namespace data_reading
