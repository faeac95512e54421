// The eight dialogs and the field editor on the headless machine: what each
// dialog shows, every editor key on a small field, moving between fields,
// the ways a dialog ends, the bad ids, and short memory.
//
// Scripts start with `idle`: the editor throws away a key that is already
// waiting when it starts, and `idle` keeps the script's first key back until
// the editor waits for the user.

#include "ui/dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/state.h"
#include "gfx/window.h"
#include "machine/console.h"
#include "machine/memory.h"
#include "support/context.h"
#include "support/harness.h"
#include "support/screen.h"

namespace {

constexpr int kFieldText = 15;
constexpr int kLineColour = 14;

std::string trim_right(std::string s) {
    const size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

std::string trim(std::string s) {
    const size_t start = s.find_first_not_of(' ');
    if (start == std::string::npos) return {};
    return trim_right(s.substr(start));
}

// A field as the table places it, in screen pixels.
struct field_layout {
    int x, y, width;
    int buffer;  // the field text it edits
};

struct line_layout {
    int col, row;
    const char* text;
};

struct dialog_layout {
    int id;
    int x, y, cols, rows;
    std::vector<line_layout> lines;
    std::vector<field_layout> fields;
};

const std::vector<dialog_layout>& dialog_layouts() {
    static const std::vector<dialog_layout> layouts = {
        {0, 231, 100, 21, 4, {{0, 0, "Enter input file name"}}, {{239, 120, 19, FT_FILE_NAME}}},
        {1,
         195,
         100,
         31,
         14,
         {{7, 0, "Scale Data Window"},
          {0, 2, "Minimum X:"},
          {0, 4, "Maximum X:"},
          {0, 6, "Minimum Y:"},
          {0, 8, "Maximum Y:"},
          {0, 12, "Number of Bins:"}},
         {{287, 116, 19, FT_SCALE_MIN_X},
          {287, 132, 19, FT_SCALE_MAX_X},
          {287, 148, 19, FT_SCALE_MIN_Y},
          {287, 164, 19, FT_SCALE_MAX_Y},
          {327, 196, 14, FT_BINS}}},
        {2,
         78,
         100,
         61,
         10,
         {{30, 0, "Graph Labels"},
          {0, 2, "Graph Title:"},
          {0, 4, "Graph Subtitle:"},
          {0, 6, "X-Axis Label:"},
          {0, 8, "Y-Axis Label:"}},
         {{206, 116, 44, FT_GRAPH_TITLE},
          {206, 132, 44, FT_GRAPH_SUBTITLE},
          {206, 148, 44, FT_X_LABEL},
          {206, 164, 41, FT_Y_LABEL}}},
        {3, 243, 100, 18, 4, {{0, 0, "Enter Printer Type"}}, {{251, 120, 16, FT_PRINTER}}},
        {4,
         0,
         18,
         30,
         6,
         {{0, 0, "Enter the range of the points"}, {0, 2, "Minimum:"}, {0, 4, "Maximum:"}},
         {{68, 34, 21, FT_RANGE_MIN}, {68, 50, 21, FT_RANGE_MAX}}},
        {5, 0, 18, 30, 2, {{0, 0, "Enter the median:"}}, {{140, 22, 12, FT_MEDIAN}}},
        {6,
         0,
         18,
         67,
         9,
         {{0, 0, "Enter the point which divides the range between the minimum and the"},
          {0, 2, "median into two ranges of equal probability:"},
          {0, 5, "Enter the point which divides the range between the median and the"},
          {0, 7, "maximum into two ranges of equal probability:"}},
         {{356, 34, 22, FT_LOWER_POINT}, {364, 74, 21, FT_UPPER_POINT}}},
        {7,
         140,
         100,
         45,
         8,
         {{9, 0, "User Adjustable Constants"},
          {0, 2, "Random number seed (custom):"},
          {0, 4, "Initial b-value (weibull):"},
          {0, 6, "Successive error limit (weibull):"}},
         {{368, 116, 16, FT_SEED}, {368, 132, 16, FT_WEIBULL_B}, {408, 148, 11, FT_WEIBULL_LIMIT}}},
    };
    return layouts;
}

// What a field shows: its text (white on black) and the column of its
// underline cursor mark, -1 when there is none, -2 when the row under the
// text holds something that is not one whole mark.
struct field_view {
    std::string text;
    int mark;
    bool operator==(const field_view&) const = default;
};

std::ostream& operator<<(std::ostream& os, const field_view& v) {
    return os << "\"" << v.text << "\" mark " << v.mark;
}

field_view view_field(const field_layout& f) {
    field_view v;
    v.text = trim_right(vtest::text_at(f.x + 4, f.y + 5, f.width, kFieldText));
    const int row = f.y + 13;
    const int x1 = f.x + 1;
    const int x2 = f.x + 8 * f.width + 7;
    const long lit = vtest::count_colour(x1, row, x2, row, 15);
    v.mark = -1;
    if (lit == 0) return v;
    v.mark = -2;
    if (lit != 9) return v;
    for (int x = x1; x <= x2; ++x) {
        if (vtest::colour_at(x, row) == 15) {
            if ((x - f.x - 4) % 8 == 0 && vtest::rect_is_colour(x, row, x + 8, row, 15)) {
                v.mark = (x - f.x - 4) / 8;
            }
            break;
        }
    }
    return v;
}

std::vector<field_view> view_fields(const dialog_layout& d) {
    std::vector<field_view> views;
    for (const field_layout& f : d.fields) views.push_back(view_field(f));
    return views;
}

// Runs a dialog while the spy reads its fields each time the editor waits;
// returns the views, and whether do_dialog came back (rather than the
// script running out first).
struct run_result {
    dialog* result = nullptr;
    bool returned = false;
    std::vector<std::vector<field_view>> views;
};

run_result run_dialog(const dialog_layout& d) {
    run_result r;
    vtest::Watch spy;
    spy.on_wait([&r, &d] { r.views.push_back(view_fields(d)); });
    const int status = vtest::status_of([&r, &d] {
        r.result = do_dialog(static_cast<int16_t>(d.id));
        r.returned = true;
    });
    EXPECT_EQ(status, -1) << "the dialog did not end before the script ran out";
    return r;
}

class DialogScreen : public vtest::Context {
  protected:
    void start(const std::string& script, bool mouse) {
        vtest::boot(script, mouse);
        vtest::start();
        ASSERT_NE(dialog_list, nullptr);
    }
    void TearDown() override { vtest::release_program(); }
};

// Every dialog: its window, lines and fields where the table puts them,
// each field showing the text it edits; a character typed into each field
// lands in that field's text; closing puts the screen back.
TEST_F(DialogScreen, EachDialogShowsAndEditsItsFields) {
    for (const dialog_layout& d : dialog_layouts()) {
        SCOPED_TRACE("dialog " + std::to_string(d.id));
        std::string script = "idle\n";
        for (size_t i = 0; i < d.fields.size(); ++i) script += "type X\nkey Enter\n";
        script += "key Esc\n";
        start(script, /*mouse=*/false);
        for (int k = 0; k < NUM_FIELD_TEXTS; ++k) {
            set_field_text(field_text[k], ('t' + std::to_string(k)).c_str());
        }
        const std::vector<uint8_t> before = vtest::screen_snapshot();

        bool looked = false;
        vtest::Watch spy;
        spy.on_wait([&d, &looked] {
            if (looked) return;
            looked = true;
            const int x2 = d.x + 8 * d.cols + 8;
            const int y2 = d.y + 8 * d.rows + 8;
            EXPECT_TRUE(vtest::rect_border_colour(d.x, d.y, x2, y2, 13));
            EXPECT_EQ(vtest::colour_at(d.x + 2, d.y + 2), 8);
            EXPECT_EQ(vtest::colour_at(x2 - 2, y2 - 2), 8);
            for (const line_layout& l : d.lines) {
                SCOPED_TRACE(l.text);
                const int n = static_cast<int>(std::string(l.text).size());
                EXPECT_EQ(vtest::text_at(d.x + 4 + 8 * l.col, d.y + 5 + 8 * l.row, n, kLineColour),
                          l.text);
            }
            for (size_t i = 0; i < d.fields.size(); ++i) {
                const field_layout& f = d.fields[i];
                SCOPED_TRACE("field " + std::to_string(i));
                EXPECT_TRUE(
                    vtest::rect_border_colour(f.x, f.y, f.x + 8 * f.width + 8, f.y + 16, 7));
                EXPECT_EQ(vtest::colour_at(f.x + 8 * f.width + 6, f.y + 2), 0);
                const field_view v = view_field(f);
                EXPECT_EQ(v.text, 't' + std::to_string(f.buffer));
                // The first field is current, its cursor at column 0.
                EXPECT_EQ(v.mark, i == 0 ? 0 : -1);
            }
        });
        dialog* shown = do_dialog(static_cast<int16_t>(d.id));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->id, d.id);
        EXPECT_TRUE(looked);
        for (const field_layout& f : d.fields) {
            EXPECT_STREQ(field_text[f.buffer], ("Xt" + std::to_string(f.buffer)).c_str());
        }
        EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
        EXPECT_EQ(save_stack, graph_window);
        vtest::release_program();
    }
}

// Every key of the editor on the file name field, 19 wide, with texts that
// fit in it (LongTextsScrollInTheirField has the longer ones).  The view is
// the field as shown just before Escape ends the dialog.
TEST_F(DialogScreen, EditorKeysOnASmallField) {
    const std::string long_text = "abcdefghijklmnopqrstuvwxy";  // 25 characters
    struct Case {
        const char* what;
        std::string initial;
        std::string keys;
        std::string expected;  // the text afterwards
        int mark;              // the cursor column shown before Escape
        uint64_t bells;
    };
    const Case cases[] = {
        {"typing", "", "type abc", "abc", 3, 0},
        {"18 characters fill the field", "", "type ABCDEFGHIJKLMNOPQR", "ABCDEFGHIJKLMNOPQR", 18,
         0},
        {"inserting in the middle", "", "type abc\nkey Left Left\ntype X", "aXbc", 2, 0},
        {"typing in front of a text", "hello", "type X", "Xhello", 1, 0},
        {"blanks are typed like letters", "", "type a b", "a b", 3, 0},
        {"Left at column 0", "ab", "key Left", "ab", 0, 1},
        {"Right inside the text", "abc", "key Right", "abc", 1, 0},
        {"Right at the end of the text", "ab", "key Right Right\nkey Right", "ab", 2, 1},
        {"Delete under the cursor", "abc", "key Right Del", "ac", 1, 0},
        {"Delete after the last character", "abc", "key Right Right Right Del", "abc", 3, 1},
        {"Delete of an empty text", "", "key Del", "", 0, 1},
        {"Backspace at the end", "abc", "key Right Right Right Backspace", "ab", 2, 0},
        {"Backspace in the middle", "abc", "key Right Right Backspace", "ac", 1, 0},
        {"Backspace at column 0", "abc", "key Backspace", "abc", 0, 1},
        {"keys that do nothing in a field", "ab",
         "key Right Home End PgUp PgDn Ins F1 F10 Tab Alt+M Up Down", "ab", 1, 0},
        {"Enter on the only field stays in it", "ab", "key Right Enter\ntype c", "acb", 2, 0},
        {"control characters act as the arrows and Delete", "abcd",
         "key Ctrl+D Ctrl+D Ctrl+C Ctrl+G", "acd", 1, 0},
        {"Ctrl+H is Backspace", "abcd", "key Ctrl+D Ctrl+H", "bcd", 0, 0},
        {"a text longer than the field is shown as far as it fits", long_text, "key Right",
         long_text, 1, 0},
    };
    const dialog_layout& d = dialog_layouts()[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start("idle\n" + c.keys + "\nkey Esc\n", /*mouse=*/false);
        set_field_text(file_name, c.initial.c_str());
        const uint64_t bells = machine::console_bell_count();
        const run_result r = run_dialog(d);
        ASSERT_TRUE(r.returned);
        EXPECT_STREQ(file_name, c.expected.c_str());
        EXPECT_EQ(machine::console_bell_count() - bells, c.bells);
        ASSERT_FALSE(r.views.empty());
        EXPECT_EQ(r.views.front()[0], (field_view{c.initial.substr(0, 19), 0}));
        EXPECT_EQ(r.views.back()[0], (field_view{c.expected.substr(0, 19), c.mark}));
        vtest::release_program();
    }
}

std::string repeated_keys(const std::string& key, int times) {
    std::string keys = "key";
    for (int i = 0; i < times; ++i) keys += " " + key;
    return keys;
}

// The file name's field takes a whole path: its text scrolls through the
// field's 19 cells, and the cursor never leaves them.  Every other field
// takes as many characters as it shows.  The views are the field as first
// shown and as shown just before Escape.
TEST_F(DialogScreen, LongTextsScrollInTheirField) {
    const std::string path = "samples/measurements.txt";          // 24 characters
    const std::string blanks = "my data files/measurements.txt";  // 30 characters
    const std::string alphabet = "abcdefghijklmnopqrstuvwxy";     // 25 characters
    const std::string longest(FILE_NAME_LEN - 1, 'p');
    const std::string path255 = '/' + std::string(250, 'd') + ".txt";
    struct Case {
        const char* what;
        int dialog;
        std::string initial;
        std::string keys;
        std::string expected;  // the text afterwards
        std::string shown;     // what the field shows before Escape
        int mark;              // and the cursor column there
        uint64_t bells;
    };
    const Case cases[] = {
        {"the 19th character moves the text one cell left", 0, "", "type ABCDEFGHIJKLMNOPQRS",
         "ABCDEFGHIJKLMNOPQRS", "BCDEFGHIJKLMNOPQRS", 18, 0},
        {"a path longer than the field is typed whole", 0, "", "type " + path, path,
         path.substr(24 - 18), 18, 0},
        {"Left back to the start shows the path's beginning", 0, "",
         "type " + path + "\n" + repeated_keys("Left", 24), path, path.substr(0, 19), 0, 0},
        {"a path of 255 characters", 0, "", "type " + path255, path255, path255.substr(255 - 18),
         18, 0},
        {"blanks in a name are shown cell for cell", 0, blanks, repeated_keys("Right", 30), blanks,
         blanks.substr(30 - 18), 18, 0},
        {"Right past the last cell scrolls, Right at the end rings", 0, alphabet,
         repeated_keys("Right", 26), alphabet, alphabet.substr(25 - 18), 18, 1},
        {"Backspace at the end of a scrolled text", 0, alphabet,
         repeated_keys("Right", 25) + " Backspace", alphabet.substr(0, 24), "hijklmnopqrstuvwx", 17,
         0},
        {"Backspace at column 0 of a scrolled text scrolls back", 0, alphabet,
         repeated_keys("Right", 25) + "\n" + repeated_keys("Left", 18) + " Backspace",
         "abcdefhijklmnopqrstuvwxy", "hijklmnopqrstuvwxy", 0, 0},
        {"typing in the middle of a scrolled text", 0, alphabet,
         repeated_keys("Right", 25) + "\n" + repeated_keys("Left", 5) + "\ntype Z",
         "abcdefghijklmnopqrstZuvwxy", "hijklmnopqrstZuvwxy", 14, 0},
        {"the longest path the system takes, and not one character more", 0, longest, "type xy",
         "x" + longest, 'x' + longest.substr(0, 18), 1, 1},
        {"another field of 19 cells takes 18 characters", 1, "", "type ABCDEFGHIJKLMNOPQRS",
         "ABCDEFGHIJKLMNOPQR", "ABCDEFGHIJKLMNOPQR", 18, 1},
        {"a full field takes nothing anywhere", 1, "ABCDEFGHIJKLMNOPQR", "key Right Right\ntype x",
         "ABCDEFGHIJKLMNOPQR", "ABCDEFGHIJKLMNOPQR", 2, 1},
        {"the printer field of 16 cells takes 15", 3, "", "type ABCDEFGHIJKLMNOP",
         "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO", 15, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const dialog_layout& d = dialog_layouts()[static_cast<size_t>(c.dialog)];
        const field_layout& f = d.fields[0];
        start("idle\n" + c.keys + "\nkey Esc\n", /*mouse=*/false);
        set_field_text(field_text[f.buffer], c.initial.c_str());
        const uint64_t bells = machine::console_bell_count();
        const run_result r = run_dialog(d);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(std::string(field_text[f.buffer]), c.expected);
        EXPECT_EQ(machine::console_bell_count() - bells, c.bells);
        ASSERT_FALSE(r.views.empty());
        EXPECT_EQ(r.views.front()[0],
                  (field_view{trim_right(c.initial.substr(0, static_cast<size_t>(f.width))), 0}));
        EXPECT_EQ(r.views.back()[0], (field_view{c.shown, c.mark}));
        vtest::release_program();
    }
}

// Moving between the five fields of the scale dialog; the last view shows
// where the cursor mark ended.
TEST_F(DialogScreen, MovingBetweenFields) {
    struct Case {
        const char* what;
        std::string keys;
        std::vector<std::string> expected;  // the five texts
        std::vector<int> marks;             // the cursor mark of each field
    };
    const Case cases[] = {
        {"Enter from the last field goes to the first",
         "key Enter Enter Enter Enter Enter\ntype Q",
         {"Q", "", "", "", "20"},
         {1, -1, -1, -1, -1}},
        {"Down on the last field stays there",
         "key Down Down Down Down Down Down\ntype Q",
         {"", "", "", "", "Q20"},
         {-1, -1, -1, -1, 1}},
        {"Up on the first field stays there",
         "key Up\ntype Q",
         {"Q", "", "", "", "20"},
         {1, -1, -1, -1, -1}},
        {"Enter and Up",
         "key Enter\ntype Q\nkey Up\ntype R",
         {"R", "Q", "", "", "20"},
         {1, -1, -1, -1, -1}},
        {"each field keeps its own cursor column",
         "type ab\nkey Down\ntype c\nkey Up\ntype d",
         {"abd", "c", "", "", "20"},
         {3, -1, -1, -1, -1}},
        {"a field's cursor column survives a round of Enter",
         "key Down Down Down Down Right\nkey Enter\nkey Down Down Down Down\ntype 5",
         {"", "", "", "", "250"},
         {-1, -1, -1, -1, 2}},
    };
    const dialog_layout& d = dialog_layouts()[1];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start("idle\n" + c.keys + "\nkey Esc\n", /*mouse=*/false);
        const run_result r = run_dialog(d);
        ASSERT_TRUE(r.returned);
        for (size_t i = 0; i < d.fields.size(); ++i) {
            SCOPED_TRACE("field " + std::to_string(i));
            EXPECT_STREQ(field_text[d.fields[i].buffer], c.expected[i].c_str());
            ASSERT_FALSE(r.views.empty());
            EXPECT_EQ(r.views.back()[i].text, c.expected[i]);
            EXPECT_EQ(r.views.back()[i].mark, c.marks[i]);
        }
        vtest::release_program();
    }
}

// With a mouse: a click anywhere inside the dialog window ends it with the
// edits kept; a click outside does nothing.
TEST_F(DialogScreen, ClicksEndTheDialog) {
    struct Case {
        const char* what;
        std::string script;
        std::string expected;
    };
    const Case cases[] = {
        {"a click inside the window", "type abc\nclick 300 110", "abc"},
        {"a click on the field", "type abc\nclick 250 128", "abc"},
        {"a click on the top-left corner of the frame", "type abc\nclick 231 100", "abc"},
        {"a click on the bottom-right corner of the frame", "type abc\nclick 407 140", "abc"},
        {"a click outside, then Escape", "type ab\nclick 230 100\ntype c\nkey Esc", "abc"},
        {"a click below, then Escape", "type ab\nclick 300 141\ntype c\nkey Esc", "abc"},
        {"Escape with a mouse", "type ab\nkey Esc", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start("idle\n" + c.script + "\n", /*mouse=*/true);
        const run_result r = run_dialog(dialog_layouts()[0]);
        ASSERT_TRUE(r.returned);
        EXPECT_STREQ(file_name, c.expected.c_str());
        vtest::release_program();
    }
}

TEST_F(DialogScreen, OpenedTwiceShowsTheLastTextsWithTheCursorAtTheStart) {
    start("idle\ntype ab\nkey Down\ntype 1\nkey Esc\n", /*mouse=*/false);
    const dialog_layout& d = dialog_layouts()[4];
    run_result first = run_dialog(d);
    ASSERT_TRUE(first.returned);
    vtest::feed("idle\ntype c\nkey Down\ntype 2\nkey Esc\n");
    run_result second = run_dialog(d);
    ASSERT_TRUE(second.returned);
    ASSERT_FALSE(second.views.empty());
    EXPECT_EQ(second.views.front()[0], (field_view{"ab", 0}));
    EXPECT_EQ(second.views.front()[1], (field_view{"1", -1}));
    EXPECT_STREQ(range_min_text, "cab");
    EXPECT_STREQ(range_max_text, "21");
}

// While nothing is typed the cursor mark blinks: hidden for twelve delay
// units, shown for twelve.  A key that comes cuts the pause short.  With a
// mouse, so that the editor's polls during the pauses let the script's
// Escape arrive in the middle of one.
TEST_F(DialogScreen, TheCursorMarkBlinksWhileNothingIsTyped) {
    start("idle\nkey Right\nwait 700\nkey Esc\n", /*mouse=*/true);
    set_field_text(file_name, "ab");
    const field_layout& f = dialog_layouts()[0].fields[0];
    struct unit {
        int mark;
        bool key_waiting;
    };
    std::vector<unit> units;
    bool editing = false;  // the windows' opening animation pauses too
    {
        vtest::Watch spy;
        spy.on_wait([&editing] { editing = true; });
        spy.on_delay([&units, &f, &editing] {
            if (editing) units.push_back({view_field(f).mark, machine::console_buffered() > 0});
        });
        ASSERT_NE(do_dialog(0), nullptr);
    }
    // Runs of pauses with the mark hidden (-1) or shown at column 1.
    std::vector<std::pair<int, int>> runs;
    for (const unit& u : units) {
        EXPECT_FALSE(u.key_waiting) << "a pause with a key waiting";
        if (runs.empty() || runs.back().first != u.mark) {
            runs.push_back({u.mark, 0});
        }
        ++runs.back().second;
    }
    ASSERT_GE(runs.size(), 4u);
    for (size_t i = 0; i + 1 < runs.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        EXPECT_EQ(runs[i].first, i % 2 == 0 ? -1 : 1);
        EXPECT_EQ(runs[i].second, 12);
    }
    EXPECT_LE(runs.back().second, 12);
}

TEST_F(DialogScreen, AKeyWaitingAtTheStartIsThrownAway) {
    start("idle\ntype ab\nkey Esc\n", /*mouse=*/false);
    machine::console_push_key('q');
    const run_result r = run_dialog(dialog_layouts()[0]);
    ASSERT_TRUE(r.returned);
    EXPECT_STREQ(file_name, "ab");
}

TEST_F(DialogScreen, IdsThatNameNoDialog) {
    struct Case {
        int16_t id;
        const char* message;
    };
    const Case cases[] = {
        {-1, "Null id received in do_dialog()."},
        {8, "bad id = 8 in do_dialog()."},
        {-2, "bad id = -2 in do_dialog()."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        start("key Enter\n", /*mouse=*/false);
        const std::vector<uint8_t> before = vtest::screen_snapshot();
        std::string shown;
        vtest::Watch spy;
        spy.on_wait([&shown] {
            if (shown.empty()) shown = trim(vtest::text_at(112 + 4, 100 + 5, 50, 14));
        });
        EXPECT_EQ(do_dialog(c.id), nullptr);
        EXPECT_EQ(shown, c.message);
        EXPECT_STREQ(msgbuf, c.message);
        EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
        vtest::release_program();
    }
}

// When the dialog window or a field window cannot be opened, whatever was
// opened is closed again and the editor does not run.
TEST_F(DialogScreen, WindowsThatCannotBeOpened) {
    struct Case {
        const char* what;
        int16_t id;
        long successes;  // allocations that still succeed
    };
    const Case cases[] = {
        {"the dialog window record", 0, 0},
        {"the image saved under the dialog", 0, 1},
        {"the only field window", 0, 2},
        {"the third field window of the scale dialog", 1, 4},
        {"the last field window of the constants dialog", 7, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start("", /*mouse=*/false);
        set_field_text(file_name, "kept");
        machine::console_push_key('z');
        const std::vector<uint8_t> before = vtest::screen_snapshot();
        const long blocks = machine::mem_live_blocks();
        const int32_t account = alloc_count;
        const uint64_t bells = machine::console_bell_count();
        machine::mem_fail_after(c.successes);
        EXPECT_EQ(do_dialog(c.id), nullptr);
        machine::mem_fail_after(-1);
        EXPECT_EQ(machine::console_bell_count() - bells, 1u);
        EXPECT_EQ(machine::console_buffered(), 1) << "the editor ran";
        EXPECT_STREQ(file_name, "kept");
        EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
        EXPECT_EQ(save_stack, graph_window);
        EXPECT_EQ(machine::mem_live_blocks(), blocks);
        EXPECT_EQ(alloc_count, account);
        for (dialog* d = dialog_list; d != nullptr; d = d->next) {
            for (dialog_field* f = d->fields; f != nullptr; f = f->next) {
                EXPECT_EQ(f->window, nullptr);
            }
        }
        vtest::release_program();
    }
}

std::vector<int> ids_of(const dialog* list) {
    std::vector<int> ids;
    for (const dialog* d = list; d != nullptr; d = d->next) ids.push_back(d->id);
    return ids;
}

class DialogSet : public vtest::Context {};

TEST_F(DialogSet, BuildsEightDialogsEditingEveryFieldTextOnce) {
    vtest::boot();
    vtest::init();
    dialog* set = make_dialogs();
    EXPECT_EQ(ids_of(set), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    int k = 0;
    for (dialog* d = set; d != nullptr; d = d->next) {
        int16_t number = 0;
        for (dialog_field* f = d->fields; f != nullptr; f = f->next, ++number, ++k) {
            ASSERT_LT(k, NUM_FIELD_TEXTS);
            EXPECT_EQ(f->number, number);
            EXPECT_EQ(f->buffer, field_text[k]);
            EXPECT_EQ(f->window, nullptr);
        }
    }
    EXPECT_EQ(k, NUM_FIELD_TEXTS);
    free_dialogs(&set);
    EXPECT_EQ(set, nullptr);
    EXPECT_EQ(alloc_count, 0);
}

// Short memory while the set is built: the bell, and only the dialogs that
// could be built whole; the others are released, and the kept ones still
// edit the texts the tables give them.
TEST_F(DialogSet, ShortMemoryKeepsTheWholeDialogsBuiltSoFar) {
    struct Case {
        const char* what;
        long successes;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {"the first dialog record", 0, {}},
        {"the line of the first dialog", 1, {}},
        {"the field of the first dialog", 2, {}},
        {"the second dialog record", 3, {0}},
        {"a line of the second dialog", 5, {0}},
        {"the last field of the second dialog", 14, {0}},
        {"the third dialog record", 15, {0, 1}},
        {"the last field of the last dialog", 51, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::boot();
        vtest::init();
        const long blocks = machine::mem_live_blocks();
        const uint64_t bells = machine::console_bell_count();
        machine::mem_fail_after(c.successes);
        dialog* set = make_dialogs();
        machine::mem_fail_after(-1);
        EXPECT_EQ(ids_of(set), c.ids);
        EXPECT_EQ(machine::console_bell_count() - bells, 1u);
        int k = 0;
        for (dialog* d = set; d != nullptr; d = d->next) {
            for (dialog_field* f = d->fields; f != nullptr; f = f->next, ++k) {
                EXPECT_EQ(f->buffer, field_text[k]);
            }
        }
        free_dialogs(&set);
        EXPECT_EQ(machine::mem_live_blocks(), blocks);
        EXPECT_EQ(alloc_count, 0);
    }
}

}  // namespace
