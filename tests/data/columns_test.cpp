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

class Columns : public vtest::Context {
  protected:
    void SetUp() override { start_answering(); }
    void TearDown() override {
        free_raw_list(&raw_list);
        set_data_column(0, nullptr, 0);
        stop_answering();
    }
};

struct ColumnCase {
    const char* what;
    int32_t number;
    const char* name;
    char delimiter;
    std::string text;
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
    constexpr int kNames = 100000;
    struct Case {
        const char* what;
        const char* name;
        std::vector<std::pair<int, std::string>> names;  // fields named otherwise than c<j>
        std::vector<double> values;
        std::vector<std::string> messages;
    };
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
