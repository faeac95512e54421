// One column of a spreadsheet file: the delimiter found from the first
// lines or given, the column by number or by the name in the header line,
// the header passed over without a message, and every other line read by
// the reader's rule with its physical line number.
#include "data/columns.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/state.h"
#include "data/messages.h"
#include "data/rawlist.h"
#include "data/reader.h"
#include "machine/files.h"
#include "support/context.h"
#include "support/values.h"

namespace {

using vdata::bad_line;
using vdata::NO_VALID_DATA;
using vtest::list_values;

// Fixture for the column tests. The chosen column, its delimiter and the decimal comma mode are
// state kept between calls, not arguments of parse_data_stream. So a test sets them first, then
// parses, then compares the list and the messages recorded in boxes().
class Columns : public vtest::Context {
  protected:
    void SetUp() override { start_answering(); }
    void TearDown() override {
        free_raw_list(&raw_list);
        // Zero, no name and no delimiter mean no column. Without this the last column a test chose
        // would still steer later parse_data_stream calls in the same process.
        set_data_column(0, nullptr, 0);
        stop_answering();
    }
};

struct ColumnCase {
    const char* what;
    // Counts from 1, so 2 is the weight column of the people text. 0 leaves the choice to the
    // name.
    int32_t number;
    const char* name;
    // 0 asks for the delimiter to be found from the text itself; another character is used as it
    // stands.
    char delimiter;
    std::string text;
    // In ascending order, not file order: the lines with 10 and then -20 are expected as -20, 10.
    std::vector<double> values;
    std::vector<std::string> messages;
};

TEST_F(Columns, OneColumnOfEveryLine) {
    const std::string people =
        "id,weight,name\n"
        "1,3.5,ann\n"
        "2,\"4.5\",\"Smith, Bo\"\n"
        "3,,cy\n"
        "4, 5.5 kg,dee\n"
        "5\n";
    // With a column chosen by number, the first line is passed over if that field holds no number,
    // as in a,b,c. But 7,x is data for column 1, and a first line with 2,5 in the field is a bad
    // line, not a header. With a blank as delimiter a run of blanks and tabs is one separator, and
    // leading ones open no empty field.
    const ColumnCase cases[] = {
        {"by name, commas found",
         0,
         "weight",
         0,
         people,
         {3.5, 4.5, 5.5},
         {bad_line(4), bad_line(6)}},
        {"by number: the header holds no number there",
         2,
         nullptr,
         0,
         people,
         {3.5, 4.5, 5.5},
         {bad_line(4), bad_line(6)}},
        {"a name in another case",
         0,
         "WEIGHT",
         0,
         people,
         {3.5, 4.5, 5.5},
         {bad_line(4), bad_line(6)}},
        {"a quoted delimiter does not split", 3, nullptr, 0, "a,b,c\n1,\"x,y\",7\n", {7}, {}},
        {"tabs found, CR LF line ends", 0, "b", 0, "a\tb\r\n1\t10\r\n2\t-20\r\n", {-20, 10}, {}},
        {"semicolons found", 2, nullptr, 0, "1;2;3,5\n4;5;6,5\n", {2, 5}, {}},
        {"no header when the first line holds a number", 1, nullptr, ',', "7,x\n8,y\n", {7, 8}, {}},
        {"runs of blanks and tabs", 3, nullptr, ' ', "  1  2 \t 3\n4 5 6 x\n", {3, 6}, {}},
        {"a decimal comma in a field is a bad line",
         2,
         nullptr,
         ';',
         "1;2,5\n3;4\n",
         {4},
         {bad_line(1)}},
        {"the delimiter as given", 2, nullptr, '|', "1|2|x,5\n3|4\n", {2, 4}, {}},
        {"a column that is not there",
         0,
         "height",
         0,
         people,
         {},
         {"Column height is not in the header line of the input file.", NO_VALID_DATA}},
    };
    for (const ColumnCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Messages recorded for one row would otherwise be counted against the next.
        boxes().clear();
        set_data_column(c.number, c.name, c.delimiter);
        machine::File* f = machine::file_open_memory(c.text.data(), c.text.size());
        raw_node* head = nullptr;
        parse_data_stream(f, &head);
        machine::file_close(f);
        EXPECT_EQ(list_values(head), c.values);
        EXPECT_EQ(boxes().messages(), c.messages);
        free_raw_list(&head);
    }
}

// A header of many names is looked through once: which column a name
// chooses shows in the values, each line's field holding its own number.
TEST_F(Columns, ALongHeaderIsLookedThroughForTheName) {
    // Field j of each data line holds j, so a value read is the zero-based index of the column
    // that was chosen; 99999 means the last one.
    constexpr int kNames = 100000;
    struct Case {
        const char* what;
        const char* name;
        std::vector<std::pair<int, std::string>> names;  // fields named otherwise than c<j>
        std::vector<double> values;
        std::vector<std::string> messages;
    };
    // An exact match wins over one that differs in case, wherever they stand: with WANTED at 0 and
    // wanted at 99999 the value is 99999. Without an exact match the first in another case is
    // taken, so Wanted finds index 7. Quotes and blanks around a name are not part of it.
    const Case cases[] = {
        {"the name last", "wanted", {{kNames - 1, "wanted"}}, {kNames - 1, kNames - 1}, {}},
        {"the exact name last, in another case first",
         "wanted",
         {{0, "WANTED"}, {kNames - 1, "wanted"}},
         {kNames - 1, kNames - 1},
         {}},
        {"in another case only, twice",
         "Wanted",
         {{7, "WANTED"}, {kNames - 1, "wanted"}},
         {7, 7},
         {}},
        {"twice exactly: the first",
         "wanted",
         {{kNames - 2, "wanted"}, {kNames - 1, "wanted"}},
         {kNames - 2, kNames - 2},
         {}},
        {"quoted, with blanks around",
         "wanted",
         {{kNames - 1, " \"wanted\" "}},
         {kNames - 1, kNames - 1},
         {}},
        {"not there",
         "wanted",
         {},
         {},
         {"Column wanted is not in the header line of the input file.", NO_VALID_DATA}},
    };
    std::string line;
    for (int j = 0; j < kNames; ++j) {
        if (j > 0) line += ',';
        line += std::to_string(j);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so names put in by the case before are gone.
        std::vector<std::string> names(kNames);
        for (int j = 0; j < kNames; ++j) {
            names[static_cast<size_t>(j)] = 'c';
            names[static_cast<size_t>(j)] += std::to_string(j);
        }
        for (const auto& [j, name] : c.names) names[static_cast<size_t>(j)] = name;
        std::string text;
        for (int j = 0; j < kNames; ++j) {
            if (j > 0) text += ',';
            text += names[static_cast<size_t>(j)];
        }
        text += "\n" + line + "\n" + line + "\n";
        boxes().clear();
        set_data_column(0, c.name, 0);
        machine::File* f = machine::file_open_memory(text.data(), text.size());
        raw_node* head = nullptr;
        parse_data_stream(f, &head);
        machine::file_close(f);
        EXPECT_EQ(list_values(head), c.values);
        EXPECT_EQ(boxes().messages(), c.messages);
        free_raw_list(&head);
    }
}

// A column is chosen and then switched off, so the test fails if the first choice still has
// effect. With column 2 on, the first line would offer x; with it off each line gives its leading
// number, 1 and 2.
TEST_F(Columns, OffReadsTheFirstTokenAsEver) {
    set_data_column(2, nullptr, ',');
    set_data_column(0, nullptr, 0);
    EXPECT_EQ(data_column_on(), 0);
    const std::string text = "1,x\n2 7\n";
    machine::File* f = machine::file_open_memory(text.data(), text.size());
    raw_node* head = nullptr;
    parse_data_stream(f, &head);
    machine::file_close(f);
    // "1,x" begins with the number 1.
    EXPECT_EQ(list_values(head), (std::vector<double>{1, 2}));
    free_raw_list(&head);
}

}  // namespace

namespace {

// One text and the table that find_table should see in it. When table is false the fields after it
// are not compared.
struct TableCase {
    const char* what;
    std::string text;
    // False when the text is cut off before the end of the file. A last line without a line end is
    // then not judged, so a text of only a,b is no table.
    bool whole;
    bool table;
    char delimiter;
    bool header;
    int32_t columns;
    // Zero-based index of the first column that holds numbers: 1 for a text column followed by a
    // number column.
    int32_t first_numeric;
    int16_t decimal;
    // Only the titles listed are compared, from the first column on; an empty list checks none.
    std::vector<std::string> titles;
};

TEST_F(Columns, TheFirstLinesTellATableAndItsColumns) {
    // Builds sixty columns: x, then 59 names of 300 letters n and their number. The header comes
    // to 17870 characters.
    std::string long_header = "x";
    std::string long_row = "1";
    for (int i = 2; i <= 60; ++i) {
        long_header += ';';
        long_header.append(300, 'n');
        long_header += std::to_string(i);
        long_row += ';';
        long_row += std::to_string(i);
    }
    // The comma can be a delimiter or a decimal mark: a,b over 1,5 is a table of two columns, but
    // 1,5 over 2,25 is one number a line, so no table. In a semicolon table 1,5 makes the decimal
    // form a comma, and a 2.5 elsewhere makes it mixed. An empty name is replaced by the column's
    // number from 1, as Column 2.
    const TableCase cases[] = {
        {"a header and commas",
         "id,h\n1,2.5\n",
         true,
         true,
         ',',
         true,
         2,
         0,
         TABLE_POINT,
         {"id", "h"}},
        {"a text column first",
         "name\th\nann\t1\n",
         true,
         true,
         '\t',
         true,
         2,
         1,
         TABLE_POINT,
         {"name", "h"}},
        {"quoted names, CR LF",
         "\"a b\",\" c \"\r\n1,2\r\n",
         true,
         true,
         ',',
         true,
         2,
         0,
         TABLE_POINT,
         {"a b", "c"}},
        {"a byte order mark",
         "\xEF\xBB\xBFv;w\n1;2\n",
         true,
         true,
         ';',
         true,
         2,
         0,
         TABLE_POINT,
         {"v", "w"}},
        {"an empty name",
         "a,,c\n1,2,3\n",
         true,
         true,
         ',',
         true,
         3,
         0,
         TABLE_POINT,
         {"a", "Column 2", "c"}},
        {"no header",
         "1|2|3\n4|5|6\n",
         true,
         true,
         '|',
         false,
         3,
         0,
         TABLE_POINT,
         {"Column 1", "Column 2", "Column 3"}},
        {"decimal commas",
         "a;b\n1,5;2\n3;4,25e-300\n",
         true,
         true,
         ';',
         true,
         2,
         0,
         TABLE_COMMA,
         {"a", "b"}},
        {"decimal commas without a header",
         "1,5;2,5\n-0,1;1e300\n",
         true,
         true,
         ';',
         false,
         2,
         0,
         TABLE_COMMA,
         {"Column 1", "Column 2"}},
        {"both decimal forms", "a;b\n1,5;2.5\n", true, true, ';', true, 2, 0, TABLE_MIXED, {}},
        {"a point below, a comma above",
         "1,5;2\n3.5;4\n",
         true,
         true,
         ';',
         false,
         2,
         0,
         TABLE_MIXED,
         {}},
        {"commas in a comma table are delimiters",
         "a,b\n1,5\n",
         true,
         true,
         ',',
         true,
         2,
         0,
         TABLE_POINT,
         {}},
        {"sixty long names",
         long_header + "\n" + long_row + "\n",
         true,
         true,
         ';',
         true,
         60,
         0,
         TABLE_POINT,
         {"x", std::string(300, 'n') + "2"}},
        {"a cut last line is left out",
         "a,b\n1,2\n3,4.5",
         false,
         true,
         ',',
         true,
         2,
         0,
         TABLE_POINT,
         {}},
        {"one column", "h\n1\n2\n", true, false, 0, false, 0, 0, TABLE_POINT, {}},
        {"numbers and blanks", "1 2\n3 4\n", true, false, 0, false, 0, 0, TABLE_POINT, {}},
        {"unequal delimiters", "a,b\n1,2,3\n", true, false, 0, false, 0, 0, TABLE_POINT, {}},
        {"a number and a remark", "1,x\n2,y\n", true, false, 0, false, 0, 0, TABLE_POINT, {}},
        {"names over no number", "a,b\nx,y\n", true, false, 0, false, 0, 0, TABLE_POINT, {}},
        {"one number a line with a decimal comma",
         "1,5\n2,25\n",
         true,
         false,
         0,
         false,
         0,
         0,
         TABLE_POINT,
         {}},
        {"a blank first line", "\na,b\n1,2\n", true, false, 0, false, 0, 0, TABLE_POINT, {}},
        {"nothing", "", true, false, 0, false, 0, 0, TABLE_POINT, {}},
        {"only a cut line", "a,b", false, false, 0, false, 0, 0, TABLE_POINT, {}},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.what);
        const char* text = c.text.data();
        const char* end = text + c.text.size();
        table_shape shape{};
        // Flags go in and come out as 255 for true and 0 for false.
        const int16_t table = find_table(text, end, c.whole ? 255 : 0, &shape);
        EXPECT_EQ(table, c.table ? 255 : 0);
        if (!c.table) continue;
        EXPECT_EQ(shape.delimiter, c.delimiter);
        EXPECT_EQ(shape.header, c.header ? 255 : 0);
        EXPECT_EQ(shape.columns, c.columns);
        EXPECT_EQ(shape.first_numeric, c.first_numeric);
        EXPECT_EQ(shape.decimal, c.decimal);
        for (size_t i = 0; i < c.titles.size(); ++i) {
            char title[512];
            table_column_title(text, end, &shape, static_cast<int32_t>(i), title, sizeof title);
            EXPECT_EQ(std::string(title), c.titles[i]);
        }
    }
}

struct CommaCase {
    const char* what;
    // Counts from 0, unlike the number given to set_data_column: 1 is the second column.
    int32_t index;
    int16_t header;
    // With 255 the comma is the decimal mark and a point makes the line bad; with 0 a decimal
    // comma does.
    int16_t comma;
    std::string text;
    std::vector<double> values;
    std::vector<std::string> messages;
};

// A column chosen from a table: its header as it was found, its numbers
// with a decimal comma when asked.  The values are the decimal texts as
// strtod reads them with a point.
TEST_F(Columns, AChosenColumnReadsItsDecimalCommas) {
    // Ten to the power of -3001, far below the smallest double above zero, about 4.9e-324. It has
    // to be read as 0 and not reported as a bad line.
    const std::string tiny_digits = "0," + std::string(3000, '0') + "1";
    const CommaCase cases[] = {
        {"commas, tiny and huge",
         1,
         255,
         255,
         "a;b\nx;1,5e-300\ny;2,5e300\nz;-0,0001\nw;7\n",
         {-0.0001, 1.5e-300, 7, 2.5e300},
         {}},
        {"a point where commas are read is a bad line",
         0,
         255,
         255,
         "a\n1,5\n2.5\n1.234,5\n3\n",
         {1.5, 3},
         {bad_line(3), bad_line(4)}},
        {"text after the number", 0, 0, 255, "1,5 kg;x\n2;y\n", {1.5, 2}, {}},
        {"below the smallest denormal", 0, 0, 255, tiny_digits + ";1\n", {0}, {}},
        {"commas off: a decimal comma is a bad line",
         1,
         255,
         0,
         "a;b\n1;2,5\n3;4\n",
         {4},
         {bad_line(2)}},
        {"a header known to be none is read", 0, 0, 0, "x;y\n1;2\n", {1}, {bad_line(1)}},
        {"a numeric header known to be one is passed over", 1, 255, 0, "2019;2020\n1;2\n", {2}, {}},
    };
    for (const CommaCase& c : cases) {
        SCOPED_TRACE(c.what);
        boxes().clear();
        set_table_column(c.index, ';', c.header);
        set_decimal_comma(c.comma);
        machine::File* f = machine::file_open_memory(c.text.data(), c.text.size());
        raw_node* head = nullptr;
        parse_data_stream(f, &head);
        machine::file_close(f);
        EXPECT_EQ(list_values(head), c.values);
        EXPECT_EQ(boxes().messages(), c.messages);
        free_raw_list(&head);
    }
    // Turning the column off turns the commas off too.
    set_table_column(0, ';', 0);
    set_decimal_comma(255);
    set_data_column(0, nullptr, 0);
    EXPECT_EQ(data_column_on(), 0);
    // A new column is chosen without setting the comma mode. Had the 255 from above outlived the
    // switching off, 1,5 would be accepted; the 0 from column_value shows that it is refused.
    set_data_column(1, nullptr, ';');
    double value = 0.0;
    const char field[] = "1,5";
    EXPECT_EQ(column_value(field, field + 3, &value), 0);
}

}  // namespace
