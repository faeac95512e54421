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

#include <cstddef>
#include <cstdint>

// number: the column counted from 1, or 0 to take it by `name` from the
// header line (null or empty for none: the setting is off when neither is
// given).  delimiter: the separating character, ' ' for runs of blanks and
// tabs, 0 to find it from the first lines.
void set_data_column(int32_t number, const char* name, char delimiter);
// 255 when a column is chosen.
int16_t data_column_on();
// The delimiter the setting was given (0: found from the first lines).
char data_column_delimiter();

// What the first lines of a file say about it as a table: a delimiter
// (tab, comma, semicolon or bar) that every one of them holds equally
// often, and either a header line (names and no number, above lines that
// hold numbers) or, without one, at least two numbers and no text on the
// first line; two whole numbers split by a comma, and nothing else, on
// every line are one number with a decimal comma, not a table.  Blanks and tabs alone never make a
// table: a data file of several numbers a line is read by its first token, as always.
constexpr int16_t TABLE_POINT = 0;  // numbers with decimal points, or whole
constexpr int16_t TABLE_COMMA = 1;  // decimal commas only (semicolon tables)
constexpr int16_t TABLE_MIXED = 2;  // both forms (semicolon tables)

struct table_shape {
    char delimiter;
    int16_t header;         // 255: the first line names the columns
    int32_t columns;        // fields of the first line
    int32_t first_numeric;  // from 0: the first column that holds a number
    int16_t decimal;        // TABLE_POINT, TABLE_COMMA or TABLE_MIXED
};

// Looks at the beginning of a file, [text, end); `whole` is 255 when that
// is the whole file (else its last line may be cut and is left out).  255
// with *shape filled when it is a table.
int16_t find_table(const char* text, const char* end, int16_t whole, table_shape* shape);
// The title of column `index` (from 0) of such a table as a person reads it:
// its header name (blanks and quotes around it removed), or "Column N" for
// a table without a header or an empty name; cut to fit `size`.
void table_column_title(const char* text, const char* end, const table_shape* shape, int32_t index,
                        char* out, size_t size);
// Chooses column `index` (from 0) of a table whose delimiter and header are
// known: the first line is skipped without a message exactly when `header`
// is 255.  set_data_column(0, nullptr, 0) turns it off again.
void set_table_column(int32_t index, char delimiter, int16_t header);
// 255: the fields of the chosen column are read with a decimal comma ("1,5"
// is 1.5); a field that holds a decimal point is then a bad line.  Off at
// start-up and after set_data_column.
void set_decimal_comma(int16_t on);

// Settles the delimiter and the column from the first lines of a file,
// [text, end), which hold its beginning.  255 with *header 255 when the
// first line is the header; 0 after the message when the named column is
// not in the header.
int16_t column_prepare(const char* text, const char* end, int16_t* header);
// The field of the chosen column in the line [line, end) (its line end not
// included), its enclosing double quotes removed; 0 when the line has fewer
// fields.
int16_t column_field(const char* line, const char* end, const char** field, const char** field_end);
// The observation of a field of the chosen column, by the reader's rule for
// a line (with the decimal comma when it is on); 0 for a bad field.
int16_t column_value(const char* field, const char* field_end, double* value);

// For the reader's own files.
namespace data_reading {

// The reader's rule for a line (scan_line) applied to the line's field of
// the chosen column: where the following line starts, and *got 255 with
// *value set when the field begins with a decimal number.
const char* scan_column(const char* p, const char* end, double* value, int16_t* got);

}  // namespace data_reading
