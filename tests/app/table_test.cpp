// Tables in the window, on the headless machine: a file the program is
// asked to read that is a table (a delimiter and a header, or several
// numbers a line) is read by the column chosen in the column dialog, as a
// person sees it: its rows read back with the font, the highlighted entry
// black on light grey.  A file that is no table is read as before.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "core/colours.h"
#include "core/keys.h"
#include "core/state.h"
#include "data/columns.h"
#include "data/freq.h"
#include "data/rawlist.h"
#include "gfx/window.h"
#include "machine/host.h"
#include "machine/memory.h"
#include "support/context.h"
#include "support/harness.h"
#include "support/screen.h"

namespace {

namespace fs = std::filesystem;
using vtest::trimmed;

// The column dialog's window on the screen: its text cells start 4 pixels
// right of and 5 below its corner, as every text window's do.
constexpr int kDialogX = 140;
constexpr int kDialogY = 60;
constexpr int kDialogCols = 44;
const char* const kTitle = "Read which column of the table?";
const char* const kHint = "Enter or click: read   Esc: cancel";

class Workdir {
  public:
    Workdir()
        : dir_(fs::temp_directory_path() / ("veldrix-table-" + std::to_string(getpid()))),
          old_(fs::current_path()) {
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    ~Workdir() {
        fs::current_path(old_);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    Workdir(const Workdir&) = delete;
    Workdir& operator=(const Workdir&) = delete;

    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }

  private:
    fs::path dir_;
    fs::path old_;
};

int cell_x(int col) {
    return kDialogX + 4 + 8 * col;
}
int cell_y(int row) {
    return kDialogY + 5 + 8 * row;
}

// What a person sees of the column dialog while it waits.
struct Seen {
    bool up = false;
    std::vector<std::string> rows;  // yellow and white text, row by row
    std::string highlighted;        // the row shown black on light grey
    int highlighted_row = -1;
    bool fits = false;  // the dialog lies wholly on the 640 x 350 screen
};

bool dialog_up() {
    return trimmed(vtest::text_at(cell_x(0), cell_y(0), kDialogCols, YELLOW)) == kTitle;
}

Seen read_dialog() {
    Seen s;
    s.up = true;
    for (int row = 0; row < 24; ++row) {
        std::string text = trimmed(vtest::text_at(cell_x(0), cell_y(row), kDialogCols, YELLOW));
        if (text.empty())
            text = trimmed(vtest::text_at(cell_x(0), cell_y(row), kDialogCols, WHITE));
        // The bar of the highlighted entry runs across the whole row, also
        // under the cells without text.
        if (vtest::colour_at(cell_x(kDialogCols - 1) + 3, cell_y(row) + 3) == LIGHT_GRAY) {
            s.highlighted = trimmed(vtest::text_at(cell_x(0), cell_y(row), kDialogCols, BLACK));
            s.highlighted_row = row;
            text = s.highlighted;
        }
        s.rows.push_back(text);
        if (text == kHint) break;
    }
    const window* top = save_stack;
    while (top != nullptr && top->next != nullptr) top = top->next;
    s.fits = top != nullptr && top->left + ORIGIN_X - 8 >= 0 && top->top + ORIGIN_Y - 8 >= 0 &&
             top->right + ORIGIN_X + 8 < 640 && top->bottom + ORIGIN_Y + 8 < 350;
    return s;
}

std::string values_text(int from, int to) {
    std::string text;
    for (int v = from; v <= to; ++v) text += std::to_string(v) + "\n";
    return text;
}

std::vector<double> values() {
    std::vector<double> v;
    for (const raw_node* n = raw_list; n != nullptr; n = n->next) v.push_back(n->value);
    return v;
}

std::vector<double> one_to_twenty() {
    std::vector<double> v;
    for (int x = 1; x <= 20; ++x) v.push_back(x);
    return v;
}

std::string current_file_line() {
    return trimmed(vtest::text_at(vtest::cell_x(info_window, INFO_FIELD_COL),
                                  vtest::cell_y(info_window, INFO_FILE_ROW), 18, WHITE));
}

// a.txt (1 to 20) loaded from the command line and plotted.
void start_plotted(const Workdir& dir, bool mouse) {
    free_raw_list(&raw_list);
    free_freq_dist(&freq_dist);
    dir.write("a.txt", values_text(1, 20));
    vtest::boot("", mouse);
    vtest::start("a.txt");
    vtest::choose(Analyze::Continuous);
}

// The dialog as it was first seen, and as it was last seen before it went.
struct Session {
    Seen first;
    Seen last;
    std::vector<std::string> messages;
};

// File > File Name... with `name` typed, then `answer` (script lines) once
// the next wait comes.
Session file_name_typed(const std::string& name, const std::string& answer) {
    std::string script = "idle\nkey";
    for (int i = 0; i < 40; ++i) script += " Del";
    script += "\ntype " + name + "\nkey Esc\n" + answer;
    vtest::feed(script);
    vtest::Watch watch;
    Session s;
    watch.on_wait([&s] {
        if (!dialog_up()) return;
        s.last = read_dialog();
        if (!s.first.up) s.first = s.last;
    });
    vtest::choose(File::FileName);
    s.messages = watch.messages();
    return s;
}

std::string wide_table() {
    std::string text;
    for (int c = 1; c <= 60; ++c) {
        if (c > 1) text += ',';
        text += "a rather long header name for column ";
        text += std::to_string(c);
    }
    text += "\n";
    for (int r = 0; r < 3; ++r) {
        for (int c = 1; c <= 60; ++c) {
            if (c > 1) text += ',';
            text += std::to_string(1000 * c + r);
        }
        text += "\n";
    }
    return text;
}

class Table : public vtest::Context {};

TEST_F(Table, ATableIsReadByTheColumnChosenInItsDialog) {
    Workdir dir;
    dir.write("people.csv", "name,height,weight\nann,150.5,60\nbob,170.25,72\ncy,181,90\n");
    dir.write("plain.txt", "1;2;3\n4;5;6\n7;8;9\n");
    dir.write("comma.csv", "a;b\n1,5;2,25\n-3,5;4,75e1\n");
    dir.write("mixed.csv", "a;b\n1,5;2,25\n3.5;4,75\n");
    dir.write("quoted.tsv", "\"first\"\t\"second, with a comma\"\n1e-300\t1e300\n2e-300\t3e300\n");
    dir.write("wide.csv", wide_table());
    const std::vector<std::string> people_rows = {kTitle,   "", "name", "height",
                                                  "weight", "", kHint};
    struct Case {
        const char* what;
        std::string file;
        std::string answer;  // script lines once the dialog waits
        std::vector<std::string> first_rows;
        std::string first_highlighted;
        std::string last_highlighted;
        std::vector<std::string> messages;
        std::vector<double> values;
        std::string current_file;
    };
    const Case cases[] = {
        {"Enter reads the first numeric column, highlighted at first",
         "people.csv",
         "idle\nkey Enter\n",
         people_rows,
         "height",
         "height",
         {},
         {150.5, 170.25, 181},
         "people.csv"},
        {"Down moves to the next column",
         "people.csv",
         "idle\nkey Down\nidle\nkey Enter\n",
         people_rows,
         "height",
         "weight",
         {},
         {60, 72, 90},
         "people.csv"},
        {"Up and Down stop at the ends",
         "people.csv",
         "idle\nkey Down Down Down Up Up Up Up Down Down\nidle\nkey Enter\n",
         people_rows,
         "height",
         "weight",
         {},
         {60, 72, 90},
         "people.csv"},
        {"a text column gives one box a line, as a data file does",
         "people.csv",
         "idle\nkey Up\nidle\nkey Enter\nkey Enter Enter Enter Enter\n",
         people_rows,
         "height",
         "name",
         {"Domain data has incorrect format or is missing from input file line 2.",
          "Domain data has incorrect format or is missing from input file line 3.",
          "Domain data has incorrect format or is missing from input file line 4.",
          "No valid data found in input file."},
         {},
         "people.csv"},
        {"Escape keeps the data loaded before",
         "people.csv",
         "idle\nkey Down\nidle\nkey Esc\n",
         people_rows,
         "height",
         "weight",
         {},
         one_to_twenty(),
         "a.txt"},
        {"without a header the columns go by number",
         "plain.txt",
         "idle\nkey Down\nidle\nkey Enter\n",
         {kTitle, "", "Column 1", "Column 2", "Column 3", "", kHint},
         "Column 1",
         "Column 2",
         {},
         {2, 5, 8},
         "plain.txt"},
        {"decimal commas are read and said",
         "comma.csv",
         "idle\nkey Enter\n",
         {kTitle, "Decimal commas: 1,5 is read as 1.5", "", "a", "b", "", kHint},
         "a",
         "a",
         {},
         {-3.5, 1.5},
         "comma.csv"},
        {"decimal commas with an exponent",
         "comma.csv",
         "idle\nkey Down\nidle\nkey Enter\n",
         {kTitle, "Decimal commas: 1,5 is read as 1.5", "", "a", "b", "", kHint},
         "a",
         "b",
         {},
         {2.25, 47.5},
         "comma.csv"},
        {"quoted names and extreme values",
         "quoted.tsv",
         "idle\nkey Down\nidle\nkey Enter\n",
         {kTitle, "", "first", "second, with a comma", "", kHint},
         "first",
         "second, with a comma",
         {},
         {1e300, 3e300},
         "quoted.tsv"},
        {"sixty long names scroll and are cut",
         "wide.csv",
         "idle\nkey End\nidle\nkey Enter\n",
         {kTitle,
          "",
          "",
          "a rather long header name for column 1",
          "a rather long header name for column 2",
          "a rather long header name for column 3",
          "a rather long header name for column 4",
          "a rather long header name for column 5",
          "a rather long header name for column 6",
          "a rather long header name for column 7",
          "a rather long header name for column 8",
          "a rather long header name for column 9",
          "a rather long header name for column 10",
          "a rather long header name for column 11",
          "a rather long header name for column 12",
          "a rather long header name for column 13",
          "a rather long header name for column 14",
          "a rather long header name for column 15",
          "... 45 more below",
          "",
          kHint},
         "a rather long header name for column 1",
         "a rather long header name for column 60",
         {},
         {60000, 60001, 60002},
         "wide.csv"},
        {"Page Down turns a page, Home goes back",
         "wide.csv",
         "idle\nkey PgDn Down\nidle\nkey Home PgDn PgDn PgDn PgDn PgUp\nidle\nkey Enter\n",
         {},
         "a rather long header name for column 1",
         "a rather long header name for column 31",
         {},
         {31000, 31001, 31002},
         "wide.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_plotted(dir, /*mouse=*/false);
        const std::vector<uint8_t> before = vtest::screen_snapshot();
        const Session s = file_name_typed(c.file, c.answer);
        ASSERT_TRUE(s.first.up);
        EXPECT_TRUE(s.first.fits);
        if (!c.first_rows.empty()) {
            EXPECT_EQ(s.first.rows, c.first_rows);
        }
        EXPECT_EQ(s.first.highlighted, c.first_highlighted);
        EXPECT_EQ(s.last.highlighted, c.last_highlighted);
        for (const std::string& row : s.last.rows) EXPECT_LE(row.size(), 44u) << row;
        EXPECT_EQ(s.messages, c.messages);
        EXPECT_EQ(values(), c.values);
        EXPECT_EQ(current_file_line(), c.current_file);
        if (c.current_file == "a.txt") {
            // Nothing of the dialog is left, and nothing else changed.
            EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
            EXPECT_NE(freq_dist, nullptr);
        }
        free_raw_list(&raw_list);
        free_freq_dist(&freq_dist);
    }
}

// The last page of the sixty columns: the rows above it are counted, the
// long names are cut with "..." where the dialog ends.
TEST_F(Table, TheDialogScrollsToTheLastColumnsAndCutsLongNames) {
    Workdir dir;
    std::string text;
    for (int c = 1; c <= 60; ++c) {
        if (c > 1) text += ';';
        text.append(c == 60 ? 100 : 10, 'x');
        text += std::to_string(c);
    }
    text += "\n1";
    text.append(59, ';');
    text += '\n';
    dir.write("w.csv", text);
    start_plotted(dir, false);
    const Session s = file_name_typed("w.csv", "idle\nkey End\nidle\nkey Esc\n");
    ASSERT_TRUE(s.last.up);
    ASSERT_GE(s.last.rows.size(), 4u);
    EXPECT_EQ(s.last.rows[2], "... 45 more above");
    EXPECT_EQ(s.last.highlighted, std::string(41, 'x') + "...");
    EXPECT_EQ(s.last.rows[3], "xxxxxxxxxx46");
    EXPECT_EQ(s.last.rows[s.last.rows.size() - 1], kHint);
    EXPECT_TRUE(s.last.fits);
    EXPECT_EQ(values(), one_to_twenty());
}

// Files that are no tables are read as a data file always was, without a
// dialog; a table whose numbers mix the two decimal forms is refused in
// one message.
TEST_F(Table, FilesThatAreNoTablesAreReadWithoutADialog) {
    Workdir dir;
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> messages;
        std::vector<double> values;
        std::string current_file;
    };
    const Case cases[] = {
        {"one column with a header",
         "height\n1.5\n2.5\n",
         {"Domain data has incorrect format or is missing from input file line 1."},
         {1.5, 2.5},
         "f.csv"},
        {"a bad line among numbers",
         "1\nabc\n2\n",
         {"Domain data has incorrect format or is missing from input file line 2."},
         {1, 2},
         "f.csv"},
        {"numbers and blanks", "1 2 3\n4 5 6\n", {}, {1, 4}, "f.csv"},
        {"a number and a remark on each line", "1.5,first\n2.5,second\n", {}, {1.5, 2.5}, "f.csv"},
        {"one number a line with a decimal comma",
         "1,5\n2,25\n",
         {"Domain data has incorrect format or is missing from input file line 1.",
          "Domain data has incorrect format or is missing from input file line 2.",
          "No valid data found in input file."},
         {},
         "f.csv"},
        {"a semicolon table of both decimal forms",
         "a;b\n1,5;2,25\n3.5;4,75\n",
         {"File f.csv is not read: its numbers mix decimal commas (1,5) and decimal points "
          "(1.5)."},
         one_to_twenty(),
         "a.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("f.csv", c.text);
        start_plotted(dir, false);
        std::string acks;
        for (size_t i = 0; i < c.messages.size(); ++i) acks += "key Enter\n";
        const Session s = file_name_typed("f.csv", acks);
        EXPECT_FALSE(s.first.up);
        EXPECT_EQ(s.messages, c.messages);
        EXPECT_EQ(values(), c.values);
        EXPECT_EQ(current_file_line(), c.current_file);
        free_raw_list(&raw_list);
        free_freq_dist(&freq_dist);
    }
}

// Memory that runs out while the table is looked at or asked about: the
// box says so and the data loaded before stay, the screen as it was;
// otherwise the dialog asks and the column is read.
TEST_F(Table, MemoryThatRunsOutKeepsTheDataBefore) {
    Workdir dir;
    dir.write("people.csv", "name,height,weight\nann,150.5,60\nbob,170.25,72\ncy,181,90\n");
    int kept = 0;
    int asked = 0;
    for (long successes = 0; successes < 12; ++successes) {
        SCOPED_TRACE(successes);
        start_plotted(dir, false);
        const std::vector<uint8_t> before = vtest::screen_snapshot();
        vtest::feed(
            "idle\nkey Del Del Del Del Del\ntype people.csv\nkey Esc\nidle\nkey Enter\n"
            "idle\nkey Enter\n");
        vtest::Watch watch;
        bool dialog = false;
        watch.on_wait([successes, &dialog] {
            if (vtest::text_at(235, 105, 21, YELLOW) == "Enter input file name") {
                machine::mem_fail_after(successes);
            }
            dialog = dialog || dialog_up();
        });
        vtest::choose(File::FileName);
        machine::mem_fail_after(-1);
        if (!watch.messages().empty()) {
            ++kept;
            // Before the dialog: the look at the file or the dialog's window;
            // after it: the reading.
            const std::string said = watch.messages()[0];
            EXPECT_EQ(watch.messages().size(), 1u);
            if (dialog) {
                EXPECT_EQ(said, "Not enough memory to read file people.csv.");
            } else {
                EXPECT_TRUE(said == "Not enough memory to read file people.csv." ||
                            said == "Not enough memory to ask for the column.")
                    << said;
            }
            EXPECT_EQ(values(), one_to_twenty());
            EXPECT_EQ(current_file_line(), "a.txt");
            EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
        } else {
            ++asked;
            EXPECT_TRUE(dialog);
            EXPECT_EQ(values(), (std::vector<double>{150.5, 170.25, 181}));
        }
        free_raw_list(&raw_list);
        free_freq_dist(&freq_dist);
    }
    EXPECT_GE(kept, 2);
    EXPECT_GE(asked, 1);
}

// A table in a named pipe is read as a data file: its bytes come once, and
// they are the reader's.  The test's writer has the text waiting in the
// pipe before the program opens it, and ends it a moment later.
TEST_F(Table, ATableInANamedPipeIsReadAsADataFile) {
    Workdir dir;
    start_plotted(dir, false);
    ASSERT_EQ(::mkfifo("pipe.csv", 0600), 0);
    const int both = ::open("pipe.csv", O_RDWR | O_NONBLOCK);
    ASSERT_GE(both, 0);
    const int writer = ::open("pipe.csv", O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const std::string text = "x\ty\n1\t2\n3\t4\n";
    ASSERT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(both);
    std::thread end_of_text([writer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::close(writer);
    });
    const Session s = file_name_typed("pipe.csv", "key Enter\n");
    end_of_text.join();
    EXPECT_FALSE(s.first.up);
    EXPECT_EQ(s.messages,
              std::vector<std::string>{
                  "Domain data has incorrect format or is missing from input file line 1."});
    EXPECT_EQ(values(), (std::vector<double>{1, 3}));
}

// A table dropped on the window asks too, once the main loop has it.
TEST_F(Table, ADroppedTableAsksForItsColumn) {
    Workdir dir;
    dir.write("people.csv", "name,height,weight\nann,150.5,60\nbob,170.25,72\ncy,181,90\n");
    vtest::boot("wait 1000\n", true);
    vtest::start();
    bool dropped = false;
    Seen seen;
    {
        vtest::Watch watch;
        watch.on_wait([&] {
            if (!dropped) {
                machine::file_dropped((fs::current_path() / "people.csv").string());
                dropped = true;
            } else if (dialog_up() && !seen.up) {
                seen = read_dialog();
                machine::console_push_extended(machine::SC_DOWN);
                machine::console_push_key(KEY_ENTER);
            }
        });
        EXPECT_EQ(vtest::status_of([] { main_loop(); }), 255);
    }
    EXPECT_TRUE(seen.up);
    EXPECT_EQ(seen.highlighted, "height");
    EXPECT_EQ(values(), (std::vector<double>{60, 72, 90}));
}

// With a mouse: a click on an entry reads it (the dialog goes with the
// click, so the highlight last seen is the one before it); a click outside
// the dialog, or on its title, does nothing; a click on a "more" row turns
// a page.
TEST_F(Table, AClickOnAnEntryReadsIt) {
    Workdir dir;
    dir.write("people.csv", "name,height,weight\nann,150.5,60\nbob,170.25,72\ncy,181,90\n");
    dir.write("wide.csv", wide_table());
    auto click_row = [](int row) {
        std::string line = "idle\nclick ";
        line += std::to_string(cell_x(3) + 2);
        line += ' ';
        line += std::to_string(cell_y(row) + 3);
        line += '\n';
        return line;
    };
    struct Case {
        const char* what;
        std::string file;
        std::string answer;
        std::string last_highlighted;
        std::vector<double> values;
    };
    const Case cases[] = {
        {"a click on the third entry",
         "people.csv",
         "idle\n" + click_row(4),
         "height",
         {60, 72, 90}},
        {"clicks outside and on the title do nothing",
         "people.csv",
         std::string("idle\nclick 20 300\n") + click_row(0) + click_row(2),
         "height",
         {}},
        {"a click on the row below the list turns a page",
         "wide.csv",
         click_row(18) + click_row(4),
         "a rather long header name for column 16",
         {17000, 17001, 17002}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_plotted(dir, /*mouse=*/true);
        // The bad lines of a text column are acknowledged by clicks in their
        // boxes.
        std::string answer = c.answer;
        if (c.values.empty()) {
            for (int i = 0; i < 4; ++i) answer += "idle\nclick 320 120\n";
        }
        const Session s = file_name_typed(c.file, answer);
        ASSERT_TRUE(s.first.up);
        EXPECT_EQ(s.last.highlighted, c.last_highlighted);
        EXPECT_EQ(values(), c.values);
        free_raw_list(&raw_list);
        free_freq_dist(&freq_dist);
    }
}

// --column on the command line chooses the column for every file: no
// dialog; a table named on the command line asks at start-up.
TEST_F(Table, TheCommandLinesColumnSkipsTheQuestion) {
    Workdir dir;
    dir.write("people.csv", "name,height,weight\nann,150.5,60\nbob,170.25,72\ncy,181,90\n");
    dir.write("comma.csv", "a;b\n1,5;2,25\n-3,5;4,75e1\n");
    dir.write("mixed.csv", "a;b\n1,5;2,25\n3.5;4,75\n");
    struct Case {
        const char* what;
        int32_t number;
        const char* name;
        std::string file;
        std::vector<std::string> messages;
        std::vector<double> values;
    };
    const Case cases[] = {
        {"by name", 0, "weight", "people.csv", {}, {60, 72, 90}},
        {"by number", 2, nullptr, "people.csv", {}, {150.5, 170.25, 181}},
        {"decimal commas are said once",
         2,
         nullptr,
         "comma.csv",
         {"File comma.csv has decimal commas: 1,5 is read as 1.5."},
         {2.25, 47.5}},
        {"mixed decimal forms are refused",
         1,
         nullptr,
         "mixed.csv",
         {"File mixed.csv is not read: its numbers mix decimal commas (1,5) and decimal points "
          "(1.5)."},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        free_raw_list(&raw_list);
        free_freq_dist(&freq_dist);
        std::string acks;
        for (size_t i = 0; i < c.messages.size(); ++i) acks += "key Enter\n";
        vtest::boot(acks, /*mouse=*/false);
        set_data_column(c.number, c.name, 0);
        vtest::Watch watch;
        bool asked = false;
        watch.on_wait([&asked] { asked = asked || dialog_up(); });
        vtest::start(c.file.c_str());
        EXPECT_FALSE(asked);
        EXPECT_EQ(watch.messages(), c.messages);
        EXPECT_EQ(values(), c.values);
        free_raw_list(&raw_list);
    }

    // Without --column, the command line's table asks first.
    free_raw_list(&raw_list);
    vtest::boot("idle\nkey Down\nidle\nkey Enter\n", false);
    vtest::Watch watch;
    Seen seen;
    watch.on_wait([&seen] {
        if (dialog_up()) seen = read_dialog();
    });
    vtest::start("people.csv");
    EXPECT_EQ(seen.highlighted, "weight");
    EXPECT_EQ(values(), (std::vector<double>{60, 72, 90}));
    EXPECT_EQ(current_file_line(), "people.csv");
    // The choice was for that file: the next table asks again.
    const Session again = file_name_typed("people.csv", "idle\nkey Enter\n");
    EXPECT_TRUE(again.first.up);
    EXPECT_EQ(values(), (std::vector<double>{150.5, 170.25, 181}));
}

}  // namespace
