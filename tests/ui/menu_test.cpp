// The menu bar and its pull-down menus on the headless machine: the layout
// built from the menu table, the width rule, drawing, hover tracking,
// keyboard navigation, highlights, the blink and the check marks.

#include "ui/menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/program.h"
#include "core/state.h"
#include "gfx/window.h"
#include "machine/console.h"
#include "machine/memory.h"
#include "support/context.h"
#include "support/harness.h"
#include "support/screen.h"
#include "ui/input.h"

namespace {

// Inverting a pixel flips the four bits of its colour: green 2 becomes 13 and yellow 14 becomes 1.
// Blue is therefore the colour of item text while its row is highlighted.
constexpr int kGreen = 2;
constexpr int kYellow = 14;
constexpr int kBlue = 1;
constexpr int kLightMagenta = 13;  // green inverted
constexpr int kLightRed = 12;

// Menus are found by their number, not by their place in the list. The helpers below use the
// result without a check, so they must be given a number that exists.
menu* menu_at(menubar* bar, int16_t number) {
    for (menu* m = bar->menus; m != nullptr; m = m->next) {
        if (m->number == number) return m;
    }
    return nullptr;
}

// Gives null for a number the menu does not have, under the same rule as menu_at.
menu_item* item_at(menu* m, int16_t number) {
    for (menu_item* it = m->items; it != nullptr; it = it->next) {
        if (it->number == number) return it;
    }
    return nullptr;
}

int count_menus(const menubar* bar) {
    int n = 0;
    for (const menu* m = bar->menus; m != nullptr; m = m->next) ++n;
    return n;
}

// Moves the pointer as get_event leaves it (screen pixels) and runs the
// tracking step of the main loop.
struct tracker {
    // -1 stands for no menu and no item. Both numbers are kept from one hover to the next, since
    // track_menus reads them as the previous state and writes the new one back.
    int16_t menu_no = -1;
    int16_t item_no = -1;
    // The position goes into the globals first, because track_menus takes no coordinates of its
    // own.
    void hover(int16_t x, int16_t y) {
        pointer_x = x;
        pointer_y = y;
        track_menus(&menu_no, &item_no);
    }
};

// Whether a title shows inverted: the pixel just left of its first cell is
// title-row green, or light magenta while inverted.
bool title_lit(int16_t menu_no) {
    const screen_rect& r = menu_at(main_menubar, menu_no)->title_rect;
    return vtest::colour_at(r.left + 1, r.top) == kLightMagenta;
}

// Whether an item shows inverted, from a pixel of its row right of its text.
bool item_lit(int16_t menu_no, int16_t item_no) {
    // The probe must miss the letters. In the File menu the row ends at x = 116, so the pixel is
    // at 114, while the longest text with its mark cell covers 4 + 8 * 13 = 108 pixels from the
    // left edge of the screen.
    const screen_rect& r = item_at(menu_at(main_menubar, menu_no), item_no)->rect;
    return vtest::colour_at(r.right - 2, r.top + 4) == kLightMagenta;
}

// The text of an item as the open menu shows it, mark cell included.
std::string item_text(int16_t menu_no, int16_t item_no, int colour) {
    // The length is one more than the text because the first cell holds the check mark or a blank.
    // The caller names the text colour: yellow for a plain row, blue for a highlighted one.
    menu* m = menu_at(main_menubar, menu_no);
    menu_item* it = item_at(m, item_no);
    return vtest::text_at(it->rect.left, it->rect.top + 1,
                          static_cast<int>(std::strlen(it->text)) + 1, colour);
}

// What a person sees of the menus: the title that is inverted, the menu
// that is dropped down (its first item readable) and the item inverted.
std::string menu_view() {
    // The parts come in a fixed order, lit titles first and then each open menu with its lit
    // items, and the expected strings in the tests rely on it. An empty string means that nothing
    // is open or lit.
    std::string view;
    for (menu* m = main_menubar->menus; m != nullptr; m = m->next) {
        if (title_lit(m->number)) view += std::string("title ") + m->title + "; ";
    }
    for (menu* m = main_menubar->menus; m != nullptr; m = m->next) {
        // A closed menu keeps its rectangles, but the pixels there belong to whatever lies on the
        // screen now, so they must not be read as items.
        if (m->open == 0) continue;
        // The first item is read in both colours, as it may itself be the highlighted one. Leaving
        // out the first cell in the comparison keeps a check mark from making the menu look
        // closed.
        const std::string first = item_text(m->number, 0, kYellow);
        const std::string first_lit = item_text(m->number, 0, kBlue);
        if (first.substr(1) == m->items->text || first_lit.substr(1) == m->items->text) {
            view += std::string("open ") + m->title + "; ";
        }
        // The search does not stop at the first lit item, so a highlight left behind on another
        // row would show up in the view as well.
        for (menu_item* it = m->items; it != nullptr; it = it->next) {
            if (item_lit(m->number, it->number)) view += std::string("item ") + it->text + "; ";
        }
    }
    return view;
}

class MenuScreen : public vtest::Context {
  protected:
    // Brings up the whole program, whose menu bar is the global main_menubar, whereas the MenuBar
    // tests that only call init build a bar of their own.
    void start(bool mouse) {
        vtest::boot("", mouse);
        vtest::start();
        ASSERT_NE(main_menubar, nullptr);
    }
    // Runs even when an ASSERT ends the test early, so the tests of this fixture need no release
    // call of their own.
    void TearDown() override { vtest::release_program(); }
};

class MenuBar : public vtest::Context {};

TEST_F(MenuBar, LayoutOfTheSixMenus) {
    vtest::boot();
    vtest::init();
    // The rows follow from a few rules. A title starts two columns after the end of the previous
    // one: File at 1 with 4 letters puts Analyze at 1 + 4 + 2 = 7. Its rectangle reaches 4 pixels
    // beyond the text on both sides: 8 * 1 - 4 = 4 and 8 * 5 + 4 = 44. The box starts at the same
    // left edge, is 8 pixels wide per column of width and 9 high per item: 4 + 8 * 14 = 116 and 18
    // + 9 * 4 = 54.
    struct Row {
        const char* title;
        int16_t col;
        screen_rect title_rect;
        int16_t width;
        screen_rect box;  // screen pixels
        std::vector<const char*> items;
    };
    const Row rows[] = {
        {"File",
         1,
         {4, 9, 44, 17},
         14,
         {4, 18, 116, 54},
         {"File Name...", "Save", "Print", "Quit"}},
        {"Analyze",
         7,
         {52, 9, 116, 17},
         17,
         {52, 18, 188, 72},
         {"Continuous", "Discrete", "Compare", "Auto Scale", "Manual Scale...", "Constants..."}},
        {"Fit",
         16,
         {124, 9, 156, 17},
         20,
         {124, 18, 284, 180},
         {"Rectangular", "Triangular", "Normal", "Gamma", "Pareto", "F", "Beta", "Lognormal",
          "Exponential", "Double Exponential", "Gumbel", "Chi-square", "Logistic", "t", "Weibull",
          "Binomial", "Poisson", "Geometric"}},
        {"Build", 21, {164, 9, 212, 17}, 13, {164, 18, 268, 27}, {"Estimate..."}},
        {"Display", 28, {220, 9, 284, 17}, 11, {220, 18, 308, 27}, {"Titles..."}},
        {"Utilities",
         37,
         {292, 9, 372, 17},
         17,
         {292, 18, 428, 36},
         {"Printer type...", "Veldrix info..."}},
    };
    menubar* bar = make_menubar();
    ASSERT_NE(bar, nullptr);
    EXPECT_STREQ(bar->name, "VELDRIX");
    EXPECT_EQ(bar->bar_colour, 1);
    EXPECT_EQ(bar->name_colour, 12);
    EXPECT_EQ(bar->columns, 79);
    EXPECT_EQ(bar->title_row_colour, 2);
    EXPECT_EQ(bar->title_colour, 14);
    EXPECT_EQ(count_menus(bar), 6);
    // Counts along with the rows, since menus are numbered from 0 in the order of the table.
    int16_t number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        menu* m = menu_at(bar, number);
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(m->title, row.title);
        EXPECT_EQ(m->open, 0);
        EXPECT_EQ(m->col, row.col);
        EXPECT_EQ(m->width, row.width);
        EXPECT_EQ(m->item_colour, 14);
        EXPECT_EQ(m->box_colour, 2);
        EXPECT_EQ(m->title_rect.left, row.title_rect.left);
        EXPECT_EQ(m->title_rect.top, row.title_rect.top);
        EXPECT_EQ(m->title_rect.right, row.title_rect.right);
        EXPECT_EQ(m->title_rect.bottom, row.title_rect.bottom);
        // The box corners are stored relative to a point at pixel (319, 174), unlike the title and
        // item rectangles, which are in screen pixels. The left edge of the File box, 4, is stored
        // as -315 and its top, 18, as -156.
        EXPECT_EQ(m->box_top_left[0] + 319, row.box.left);
        EXPECT_EQ(m->box_top_left[1] + 174, row.box.top);
        EXPECT_EQ(m->box_bottom_right[0] + 319, row.box.right);
        EXPECT_EQ(m->box_bottom_right[1] + 174, row.box.bottom);
        EXPECT_NE(m->save_buffer, nullptr);
        EXPECT_GT(m->save_size, 0u);
        int16_t n = 0;
        for (menu_item* it = m->items; it != nullptr; it = it->next, ++n) {
            // Stops before a surplus item would index past the expected texts; the check after the
            // loop catches a missing one.
            ASSERT_LT(static_cast<size_t>(n), row.items.size());
            SCOPED_TRACE(row.items[static_cast<size_t>(n)]);
            EXPECT_STREQ(it->text, row.items[static_cast<size_t>(n)]);
            EXPECT_EQ(it->number, n);
            EXPECT_EQ(it->rect.left, row.title_rect.left);
            EXPECT_EQ(it->rect.top, 18 + 9 * n);
            EXPECT_EQ(it->rect.right, row.title_rect.left + 8 * row.width);
            // A row's bottom equals the top of the next row, so neighbouring items share one line
            // of pixels. The hover test shows which of the two wins there.
            EXPECT_EQ(it->rect.bottom, 18 + 9 * n + 9);
            // Auto Scale is the one item marked in a newly built bar, and a mark is stored as 255.
            const bool auto_scale_item = number == 1 && n == 3;
            EXPECT_EQ(it->checked, auto_scale_item ? 255 : 0);
        }
        EXPECT_EQ(static_cast<size_t>(n), row.items.size());
        ++number;
    }
    // free_menubar takes the address of the pointer so that it can clear it, and the caller is not
    // left with a dangling bar.
    EXPECT_EQ(free_menubar(&bar), 255);
    EXPECT_EQ(bar, nullptr);
}

// The box is as wide as the title, or as the longest item and a blank on
// each side when an item is longer; the box may reach column 79, no further.
TEST_F(MenuBar, WidthRuleAndTheLastColumn) {
    const std::string fits(76, 'w');      // width 78 at column 1: 79
    const std::string too_long(77, 'w');  // width 79 at column 1: 80
    struct Case {
        const char* what;
        std::vector<std::string> strings;  // title, items
        int16_t expected;                  // width, or -1 when refused
    };
    // The width grows item by item, and only when an item is longer than the box so far. With Ab
    // the width starts at 2, Abcd raises it to 4 + 2 = 6, and Abcdef with its 6 letters still
    // fits, so it adds no blanks. Abcdefg with 7 does not fit and gives 9. The order of the items
    // therefore matters.
    const Case cases[] = {
        {"items no longer than the title", {"Abcd", "ab", "Abcd", "x"}, 4},
        {"an item one longer than the title", {"Abcd", "Abcde"}, 7},
        {"an item as long as the widened box", {"Ab", "Abcd", "Abcdef"}, 6},
        {"an item one longer than the widened box", {"Ab", "Abcd", "Abcdefg"}, 9},
        {"no items", {"Title"}, 5},
        {"column plus width exactly 79", {"T", fits}, 78},
        {"column plus width 80", {"T", "a", too_long}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool refused = c.expected == -1;
        // A refusal puts up a message and waits, so those cases need an Enter in the script to get
        // past it.
        vtest::boot(refused ? "key Enter\n" : "", /*mouse=*/false);
        vtest::init();
        menubar* bar = new_menubar(79, 2, 14);
        ASSERT_NE(bar, nullptr);
        // These pointers refer to the strings held in the case, which must stay unchanged while
        // addmenu uses them.
        std::vector<const char*> strings;
        for (const std::string& s : c.strings) strings.push_back(s.c_str());
        const int16_t result =
            addmenu(bar, strings.data(), static_cast<int16_t>(strings.size()), 14, 2);
        if (refused) {
            EXPECT_EQ(result, -1);
            // The message names the item that did not fit and the title. The offending item is the
            // last string of the case.
            const std::string expected =
                "Item = " + c.strings.back() + " too big to add to menu " + c.strings.front();
            EXPECT_EQ(std::string(msgbuf), expected);
            // The refused menu stays in the bar without items until the bar
            // is freed.
            ASSERT_NE(bar->menus, nullptr);
            // The short item before the long one had fitted, yet it is gone too: a refusal drops
            // the items added so far.
            EXPECT_EQ(bar->menus->items, nullptr);
        } else {
            EXPECT_EQ(result, 0);
            ASSERT_NE(bar->menus, nullptr);
            EXPECT_EQ(bar->menus->width, c.expected);
            // A menu with a title alone has nothing to drop down, so it gets no save buffer and
            // its box corners stay zero.
            const bool has_items = c.strings.size() > 1;
            EXPECT_EQ(bar->menus->save_buffer != nullptr, has_items);
            EXPECT_EQ(bar->menus->save_size != 0, has_items);
            if (!has_items) {
                EXPECT_EQ(bar->menus->box_top_left[0], 0);
                EXPECT_EQ(bar->menus->box_bottom_right[1], 0);
            }
        }
        EXPECT_EQ(free_menubar(&bar), 255);
        // Checked in each pass, so a leak is reported under the case that caused it. The refused
        // menu has to be released by free_menubar as well.
        EXPECT_EQ(alloc_count, 0);
    }
}

TEST_F(MenuBar, TitlesFollowEachOtherUntilTheColumnsRunOut) {
    vtest::boot();
    vtest::init();
    // The bar is 12 columns wide, narrow enough for a second title to meet the limit. It starts at
    // column 1 + 8 + 2 = 11, where one letter fits and two do not.
    menubar* bar = new_menubar(12, 2, 14);
    ASSERT_NE(bar, nullptr);
    const char* first[] = {"Abcdefgh"};  // column 1, fits: 12 - 8 >= 1
    const char* second[] = {"Xy"};       // column 11: 12 - 2 < 11
    const char* third[] = {"X"};         // column 11: 12 - 1 >= 11
    const uint64_t bells = machine::console_bell_count();
    EXPECT_EQ(addmenu(bar, first, 1, 14, 2), 0);
    // A title that does not fit is refused before anything is added, so the count stays at 1. This
    // differs from an item that is too wide, which leaves its menu in the bar.
    EXPECT_EQ(addmenu(bar, second, 1, 14, 2), -1);
    EXPECT_EQ(count_menus(bar), 1);
    // On success addmenu returns the number of the new menu. The refused title used up neither a
    // number nor a column, so this one gets number 1 at column 11.
    EXPECT_EQ(addmenu(bar, third, 1, 14, 2), 1);
    ASSERT_EQ(count_menus(bar), 2);
    EXPECT_EQ(bar->menus->next->col, 11);
    EXPECT_EQ(bar->menus->next->number, 1);
    // Running out of columns is reported by the return value alone, without a sound.
    EXPECT_EQ(machine::console_bell_count(), bells);
    EXPECT_EQ(free_menubar(&bar), 255);
    EXPECT_EQ(alloc_count, 0);
}

// Short memory at each step of the build: the bar is freed, nothing stays
// allocated, and the messages tell which step failed.
TEST_F(MenuBar, ShortMemoryWhileBuilding) {
    struct Case {
        const char* what;
        long successes;  // allocations that still succeed
        std::vector<std::string> messages;
        uint64_t bells;
    };
    // The order of allocation is the bar, the File record, its four items, its save buffer, then
    // the Analyze record. Five successes cover the bar, the record and three items, so the sixth
    // request, for Quit, fails. A failed item gives two messages, its own and then that of the
    // menu around it. The bar record and the save buffer ring the bell once.
    const Case cases[] = {
        {"the bar record", 0, {}, 1},
        {"the File menu record", 1, {"Couldn't addmenu() title = File"}, 0},
        {"the first item",
         2,
         {"Couldn't additem() item = File Name...", "Couldn't addmenu() title = File"},
         0},
        {"the last File item",
         5,
         {"Couldn't additem() item = Quit", "Couldn't addmenu() title = File"},
         0},
        {"the File save buffer", 6, {"Couldn't addmenu() title = File"}, 1},
        {"the Analyze menu record", 7, {"Couldn't addmenu() title = Analyze"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each message waits for a key, so the script holds one Enter for each message expected.
        std::string script;
        for (size_t i = 0; i < c.messages.size(); ++i) script += "key Enter\n";
        vtest::boot(script, /*mouse=*/false);
        vtest::init();
        // The machine's block count and the program's own account are kept separately, and both
        // must return to their values from before the build.
        const long blocks = machine::mem_live_blocks();
        const int32_t account = alloc_count;
        const uint64_t bells = machine::console_bell_count();
        std::vector<std::string> shown;
        vtest::Watch spy;
        // Row 0 of the message box, read while it waits.
        spy.on_wait([&shown] {
            std::string row = vtest::text_at(112 + 4, 100 + 5, 50, 14);
            const size_t a = row.find_first_not_of(' ');
            const size_t b = row.find_last_not_of(' ');
            // A blank row means that no message is up at this wait, so there is nothing to record.
            if (a == std::string::npos) return;
            row = row.substr(a, b - a + 1);
            // One box may be seen at several waits; a text equal to the last one recorded is the
            // same message still showing.
            if (shown.empty() || shown.back() != row) shown.push_back(row);
        });
        // The limit applies to the build alone and is lifted right after it, so that later
        // allocations, such as those of the next case, do not fail too.
        machine::mem_fail_after(c.successes);
        EXPECT_EQ(make_menubar(), nullptr);
        machine::mem_fail_after(-1);
        EXPECT_EQ(shown, c.messages);
        EXPECT_EQ(machine::console_bell_count() - bells, c.bells);
        EXPECT_EQ(machine::mem_live_blocks(), blocks);
        EXPECT_EQ(alloc_count, account);
    }
}

TEST_F(MenuBar, FreeingReleasesEverythingAndChecksTheHeap) {
    struct Case {
        const char* what;
        bool damaged;
        int16_t expected;
        uint64_t bells;
    };
    // A damaged heap changes the answer to 0 and rings the bell once, but the bar is still
    // released in full and the pointer cleared.
    const Case cases[] = {
        {"a sound heap", false, 255, 0},
        {"a damaged heap", true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::boot();
        vtest::init();
        const long blocks = machine::mem_live_blocks();
        const int32_t account = alloc_count;
        menubar* bar = make_menubar();
        ASSERT_NE(bar, nullptr);
        EXPECT_GT(alloc_count, account);
        const uint64_t bells = machine::console_bell_count();
        // Set after the build, so that the damage is met by free_menubar and not by make_menubar;
        // it is reset before the next case boots.
        machine::mem_set_heap_damaged(c.damaged);
        EXPECT_EQ(free_menubar(&bar), c.expected);
        machine::mem_set_heap_damaged(false);
        EXPECT_EQ(bar, nullptr);
        EXPECT_EQ(machine::console_bell_count() - bells, c.bells);
        EXPECT_EQ(machine::mem_live_blocks(), blocks);
        EXPECT_EQ(alloc_count, account);
    }
    // Freeing a bar that does not exist counts as success.
    menubar* none = nullptr;
    EXPECT_EQ(free_menubar(&none), 255);
}

TEST_F(MenuScreen, DrawsTheNameStripAndTheTitleRow) {
    start(true);
    EXPECT_TRUE(vtest::rect_is_colour(0, 0, 639, 0, 1));
    EXPECT_EQ(vtest::colour_at(639, 8), 1);
    EXPECT_EQ(vtest::colour_at(0, 9), kGreen);
    EXPECT_EQ(vtest::colour_at(639, 17), kGreen);
    // The name is centred over 80 columns: 36 blank cells from x = -4.
    EXPECT_EQ(vtest::text_at(-4 + 36 * 8, 1, 7, kLightRed), "VELDRIX");
    struct Title {
        const char* text;
        int col;
    };
    const Title titles[] = {{"File", 1},   {"Analyze", 7},  {"Fit", 16},
                            {"Build", 21}, {"Display", 28}, {"Utilities", 37}};
    for (const Title& t : titles) {
        SCOPED_TRACE(t.text);
        // The text starts at the title's column times 8, which is 4 pixels inside its rectangle,
        // and one line below the rectangle's top at 9.
        EXPECT_EQ(vtest::text_at(t.col * 8, 10, static_cast<int>(std::strlen(t.text)), kYellow),
                  t.text);
    }
    // Nothing is open or inverted after start-up.
    EXPECT_EQ(menu_view(), "");
    // which_open answers from the menu records and menu_view from the pixels, so the two together
    // show that the state and the screen agree.
    EXPECT_EQ(which_open(main_menubar), -1);
}

TEST_F(MenuScreen, HoverOpensHighlightsAndCloses) {
    start(true);
    // Taken before a menu opens, as the reference for the restored screen at the end.
    const std::vector<uint8_t> before = vtest::screen_snapshot();
    struct Step {
        const char* what;
        int16_t x, y;
        int16_t menu_no, item_no;  // the tracking's numbers afterwards
        const char* view;
    };
    // The steps build on each other, so their order matters. Rectangles include their edges: y =
    // 36 is the bottom of Save and the top of Print, and the lower number wins, so Print starts at
    // 37. Going back to the own title keeps the item, while going to another title resets it to
    // -1. Leaving the title and the box closes the menu, as at y = 181, one line below the Fit
    // box.
    const Step steps[] = {
        {"onto the File title", 20, 12, 0, -1, "title File; open File; "},
        {"down onto File Name...", 20, 22, 0, 0, "open File; item File Name...; "},
        {"onto Save", 20, 30, 0, 1, "open File; item Save; "},
        {"the row Save shares with Print", 20, 36, 0, 1, "open File; item Save; "},
        {"the first row of Print only", 20, 37, 0, 2, "open File; item Print; "},
        {"back onto the own title", 30, 15, 0, 2, "title File; open File; item Print; "},
        {"straight across to Analyze", 60, 12, 1, -1, "title Analyze; open Analyze; "},
        {"onto Manual Scale...", 100, 18 + 9 * 4 + 3, 1, 4, "open Analyze; item Manual Scale...; "},
        {"to the right of the box", 200, 50, -1, -1, ""},
        {"onto the Fit title", 130, 10, 2, -1, "title Fit; open Fit; "},
        {"onto Geometric, the last Fit item", 130, 18 + 9 * 17 + 5, 2, 17,
         "open Fit; item Geometric; "},
        {"below the box", 130, 181, -1, -1, ""},
        {"the title row between two titles", 48, 12, -1, -1, ""},
        {"onto Utilities", 300, 17, 5, -1, "title Utilities; open Utilities; "},
        {"onto Veldrix info...", 420, 30, 5, 1, "open Utilities; item Veldrix info...; "},
        {"far away", 600, 300, -1, -1, ""},
    };
    // One tracker serves all the steps, since each move is judged against the menu and item of the
    // move before.
    tracker t;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        t.hover(s.x, s.y);
        EXPECT_EQ(t.menu_no, s.menu_no);
        // With no menu open the item number has no meaning, so its value is not checked.
        if (s.menu_no != -1) {
            EXPECT_EQ(t.item_no, s.item_no);
        }
        EXPECT_EQ(menu_view(), s.view);
        EXPECT_EQ(which_open(main_menubar), s.menu_no);
    }
    // Every menu closed again: the screen is as it was, pixel for pixel.
    EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
}

TEST_F(MenuScreen, MovingFromTitleToTitleRestoresTheFirstBox) {
    start(true);
    const std::vector<uint8_t> before = vtest::screen_snapshot();
    tracker t;
    t.hover(20, 12);
    ASSERT_EQ(which_open(main_menubar), 0);
    t.hover(60, 12);
    EXPECT_EQ(which_open(main_menubar), 1);
    EXPECT_EQ(menu_view(), "title Analyze; open Analyze; ");
    // Where the File box lay and the Analyze box does not, the screen is
    // back to what it showed before.
    const std::vector<uint8_t> now = vtest::screen_snapshot();
    // The File box spans x 4 to 116 and y 18 to 54, and the Analyze box starts at x = 52, so the
    // strip from 4 to 51 must show the old background again. The snapshot holds one byte per pixel
    // in rows of 640.
    long changed = 0;
    for (int y = 18; y <= 54; ++y) {
        for (int x = 4; x < 52; ++x) {
            const size_t i = static_cast<size_t>(y) * 640 + static_cast<size_t>(x);
            if (before[i] != now[i]) ++changed;
        }
    }
    EXPECT_EQ(changed, 0);
    EXPECT_FALSE(title_lit(0));
}

TEST_F(MenuScreen, OpenMenuShowsItsItemsWithTheirMarks) {
    start(true);
    tracker t;
    t.hover(60, 12);
    ASSERT_EQ(which_open(main_menubar), 1);
    // The first character is the mark cell: a blank for an unmarked item and a star for a marked
    // one.
    EXPECT_EQ(item_text(1, 0, kYellow), " Continuous");
    EXPECT_EQ(item_text(1, 3, kYellow), "*Auto Scale");
    EXPECT_EQ(item_text(1, 4, kYellow), " Manual Scale...");
    // The box is filled in the box colour beyond the texts.
    EXPECT_TRUE(vtest::rect_is_colour(52 + 8 * 16, 18, 188, 72, kGreen));
    // Moves the pointer off the menus so that Analyze closes before the marks are changed.
    t.hover(600, 300);

    // Marks change while the menu is closed and show when it next opens.
    struct Change {
        const char* what;
        int16_t item_no;
        int toggles;
        const char* shown;
    };
    // check_item flips the mark instead of setting it, so two calls bring Gamma back to unmarked.
    const Change changes[] = {
        {"Normal toggled once", Fit::Normal, 1, "*Normal"},
        {"Gamma toggled twice", Fit::Gamma, 2, " Gamma"},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < c.toggles; ++i)
            EXPECT_EQ(check_item(main_menubar, Fit::number, c.item_no), 255);
        t.hover(130, 12);
        ASSERT_EQ(which_open(main_menubar), Fit::number);
        EXPECT_EQ(item_text(Fit::number, c.item_no, kYellow), c.shown);
        // The menu has to close between the changes, because the next mark is read after a fresh
        // opening.
        t.hover(600, 300);
    }
    // Normal is still marked from the first change above, so this call has a mark to remove.
    uncheck_all(main_menubar, Fit::number);
    t.hover(130, 12);
    for (int16_t n = Fit::Rectangular; n <= Fit::Geometric; ++n) {
        EXPECT_EQ(item_text(Fit::number, n, kYellow)[0], ' ');
    }
    t.hover(600, 300);
    // A number that names no item changes nothing and still answers 255.
    EXPECT_EQ(check_item(main_menubar, Analyze::number, Analyze::Constants + 1), 255);
    EXPECT_EQ(check_item(main_menubar, MENU_UTILITIES + 1, 0), 255);
    // Calls with an item or a menu that does not exist must leave the existing marks alone; Auto
    // Scale is still marked.
    EXPECT_EQ(vtest::mark_of(Analyze::AutoScale), 255);
}

TEST_F(MenuScreen, InvertingAnEntryAndTheBlink) {
    start(true);
    tracker t;
    t.hover(20, 12);
    // The blink below starts from a highlighted entry, as it does when the user selects an item.
    t.hover(20, 30);  // Save highlighted
    ASSERT_TRUE(item_lit(File::number, File::Save));
    EXPECT_EQ(item_text(0, 1, kBlue), " Save");  // yellow on green shows blue

    // The blink: eight passes, each pause six delay units; the entry is
    // inverted during the first, third, fifth and seventh pause and is
    // left as it was.
    std::vector<bool> lit_during_pauses;
    {
        // The watch lives for this block alone, so later delays are not recorded.
        vtest::Watch spy;
        spy.on_delay([&lit_during_pauses] {
            lit_during_pauses.push_back(item_lit(File::number, File::Save));
        });
        // A last argument of 255 asks for the blink and 0 for a single inversion. Each pass flips
        // the entry, and an even number of passes brings it back to its first state.
        EXPECT_EQ(invert_menu_entry(main_menubar, File::number, File::Save, 255), 255);
    }
    // There is a pause between passes but none after the eighth, which makes 7 pauses of 6 units,
    // or 42 samples. Save starts lit and the first pass turns it dark, so it is dark in pauses 0,
    // 2, 4 and 6 and lit in 1, 3 and 5.
    std::vector<bool> expected;
    for (int pause = 0; pause < 7; ++pause) {
        for (int unit = 0; unit < 6; ++unit) expected.push_back(pause % 2 == 1);
    }
    EXPECT_EQ(lit_during_pauses, expected);
    EXPECT_TRUE(item_lit(File::number, File::Save));

    // A single pass toggles, without pausing.
    const uint64_t delays = vtest::host().delay_units();
    EXPECT_EQ(invert_menu_entry(main_menubar, File::number, File::Save, 0), 255);
    EXPECT_FALSE(item_lit(File::number, File::Save));
    // Item -1 stands for the title of the menu.
    EXPECT_EQ(invert_menu_entry(main_menubar, 0, -1, 0), 255);
    EXPECT_TRUE(title_lit(0));
    EXPECT_EQ(invert_menu_entry(main_menubar, 0, -1, 0), 255);
    EXPECT_FALSE(title_lit(0));
    EXPECT_EQ(vtest::host().delay_units(), delays);
    EXPECT_EQ(invert_menu_entry(main_menubar, File::number, File::Save, 0),
              255);  // back for the tracking
    t.hover(600, 300);
    EXPECT_EQ(menu_view(), "");
}

TEST_F(MenuScreen, NumbersThatNameNothingDrawNothing) {
    start(true);
    const std::vector<uint8_t> before = vtest::screen_snapshot();
    struct Call {
        const char* what;
        int16_t result;
        int16_t expected;
    };
    // The calls run while this table is being filled, after the snapshot and before the loop. File
    // has the items 0 to 3, so 4 is the first number past its end; -2 is the first below, because
    // -1 names the title. The blink variant is refused as well.
    const Call calls[] = {
        {"open_menu of menu 6", open_menu(main_menubar, 6), 0},
        {"close_menu of menu 6", close_menu(main_menubar, 6), 0},
        {"close_menu of menu -1", close_menu(main_menubar, -1), 0},
        {"invert_menu_entry of menu 6", invert_menu_entry(main_menubar, 6, -1, 0), 0},
        {"invert_menu_entry of File item 4", invert_menu_entry(main_menubar, 0, 4, 255), 0},
        {"invert_menu_entry of File item -2", invert_menu_entry(main_menubar, 0, -2, 0), 0},
        {"which_item of menu 6", which_item(main_menubar, 6), -1},
        {"which_item with the pointer nowhere", which_item(main_menubar, 0), -1},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result, c.expected);
    }
    // One comparison covers all the calls above, since none of them may draw.
    EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
}

TEST_F(MenuBar, EveryOperationWithoutABar) {
    vtest::boot();
    vtest::init();
    const std::vector<uint8_t> before = vtest::screen_snapshot();
    const char* strings[] = {"Title", "Item"};
    struct Call {
        const char* what;
        int16_t result;
        int16_t expected;
    };
    // Functions that answer with a number give -1 for a missing bar, as 0 would name a real menu
    // or item. Those that answer 255 or 0 give 0. menu_keys is tried with Home, a key it would
    // otherwise accept.
    const Call calls[] = {
        {"addmenu", addmenu(nullptr, strings, 2, 14, 2), -1},
        {"additem", additem(nullptr, "Item"), -1},
        {"draw_menubar", draw_menubar(nullptr), 0},
        {"check_item", check_item(nullptr, 0, 0), 0},
        {"open_menu", open_menu(nullptr, 0), 0},
        {"close_menu", close_menu(nullptr, 0), 0},
        {"invert_menu_entry", invert_menu_entry(nullptr, 0, -1, 255), 0},
        {"which_open", which_open(nullptr), -1},
        {"which_title", which_title(nullptr), -1},
        {"which_item", which_item(nullptr, 0), -1},
        {"menu_keys", menu_keys(nullptr, 0x47), 0},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result, c.expected);
    }
    EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
    EXPECT_EQ(alloc_count, 0);
}

// Without a mouse the arrow keys move the pointer position over the bar and
// the same tracking follows it.  The view is read each time the main loop
// asks for the next key.
class MenuKeys : public vtest::Context {};

TEST_F(MenuKeys, NavigationWithoutAMouse) {
    struct Step {
        const char* key;
        const char* view;  // after the key
        int16_t x, y;      // the pointer position afterwards
    };
    // The keys place the pointer one pixel inside the target: the File title starts at (4, 9),
    // which gives (5, 10), and its items give y = 19, 28 and 37. The extra pixel keeps the
    // position off the line shared by two rows. Nothing moves until Home starts the navigation. At
    // either end a key keeps its place without wrapping round, and Left or Right from an item goes
    // to the neighbouring title.
    const Step steps[] = {
        {"Down", "", 0, 0},
        {"Right", "", 0, 0},
        {"Home", "title File; open File; ", 5, 10},
        {"Down", "open File; item File Name...; ", 5, 19},
        {"Up", "open File; item File Name...; ", 5, 19},
        {"Down", "open File; item Save; ", 5, 28},
        {"Down", "open File; item Print; ", 5, 37},
        {"Up", "open File; item Save; ", 5, 28},
        {"Right", "title Analyze; open Analyze; ", 53, 10},
        {"Left", "title File; open File; ", 5, 10},
        {"Left", "title File; open File; ", 5, 10},
        {"Right", "title Analyze; open Analyze; ", 53, 10},
        {"Right", "title Fit; open Fit; ", 125, 10},
        {"Right", "title Build; open Build; ", 165, 10},
        {"Right", "title Display; open Display; ", 221, 10},
        {"Right", "title Utilities; open Utilities; ", 293, 10},
        {"Right", "title Utilities; open Utilities; ", 293, 10},
        {"Up", "title Utilities; open Utilities; ", 293, 10},
        {"Down", "open Utilities; item Printer type...; ", 293, 19},
        {"Down", "open Utilities; item Veldrix info...; ", 293, 28},
        {"Down", "open Utilities; item Veldrix info...; ", 293, 28},
        {"Left", "title Display; open Display; ", 221, 10},
        {"Home", "title File; open File; ", 5, 10},
        {"Down", "open File; item File Name...; ", 5, 19},
        {"Down", "open File; item Save; ", 5, 28},
        // Save: the item blinks, the menu closes, the navigation starts over.
        {"Enter", "", 0, 0},
        {"Down", "", 0, 0},
    };
    std::string script;
    for (const Step& s : steps) script += std::string("key ") + s.key + "\n";
    vtest::boot(script, /*mouse=*/false);
    vtest::start();
    ASSERT_NE(main_menubar, nullptr);
    // Taken after start-up with no menu open; the run ends in the same state, so the two screens
    // can be compared.
    const std::vector<uint8_t> before = vtest::screen_snapshot();

    struct Seen {
        std::string view;
        int16_t x, y;
    };
    std::vector<Seen> seen;
    std::vector<bool> save_lit_in_pauses;
    {
        vtest::Watch spy;
        // The main loop waits once per turn, when the previous key has been
        // acted on and before the next one is read.
        spy.on_wait([&] { seen.push_back({menu_view(), pointer_x, pointer_y}); });
        spy.on_delay([&] { save_lit_in_pauses.push_back(item_lit(File::number, File::Save)); });
        // The script holds no Quit; the loop is left with status 255 once the keys have run out.
        EXPECT_EQ(vtest::status_of([] { main_loop(); }), 255);
    }
    // The first view is the one before any key.
    ASSERT_GE(seen.size(), 1u);
    EXPECT_EQ(seen.front().view, "");
    // With the view from before the first key removed, seen[i] is what showed after steps[i].
    seen.erase(seen.begin());
    // Must hold before the loop below indexes both lists with the same number.
    ASSERT_EQ(seen.size(), std::size(steps));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(std::to_string(i) + ": after " + steps[i].key);
        EXPECT_EQ(seen[i].view, steps[i].view);
        EXPECT_EQ(seen[i].x, steps[i].x);
        EXPECT_EQ(seen[i].y, steps[i].y);
    }
    // Enter on Save made its highlight flash off four times, one pause of
    // six delay units each, before the menu closed.
    ASSERT_EQ(save_lit_in_pauses.size(), 42u);
    // The samples come in groups of six, one group for each pause, so the first of each group
    // stands for its pause. Groups 0, 2, 4 and 6 are dark.
    int dark_pauses = 0;
    for (size_t p = 0; p < 7; ++p) dark_pauses += save_lit_in_pauses[p * 6] ? 0 : 1;
    EXPECT_EQ(dark_pauses, 4);
    EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
    // This fixture has no TearDown of its own, so the program's windows and menus are released
    // here.
    vtest::release_program();
}

TEST_F(MenuKeys, KeysThatAreNotNavigation) {
    vtest::boot("", /*mouse=*/false);
    vtest::start();
    ASSERT_NE(main_menubar, nullptr);
    // The navigation has to be started first; before Home the arrows have no title to move from.
    ASSERT_EQ(menu_keys(main_menubar, 0x47), 255);  // Home: on the File title
    struct Case {
        const char* what;
        uint8_t key;
        int16_t expected;
    };
    // The result tells whether the key belongs to the navigation, not whether something moved: Up
    // on the title stays there and still gives 255. The cases run in order on one state, so Down
    // must come before Up on the first item.
    const Case cases[] = {
        {"End", 0x4F, 0},    {"Page Up", 0x49, 0},
        {"F1", 0x3B, 0},     {"a letter", 'a', 0},
        {"Enter", 13, 0},    {"Up on the title", 0x48, 255},
        {"Down", 0x50, 255}, {"Up on the first item", 0x48, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(menu_keys(main_menubar, c.key), c.expected);
    }
    // The position comes from the single Down that moved: one pixel into the first item's row, 18
    // + 1 = 19. The rejected keys and the two Ups left no trace.
    EXPECT_EQ(pointer_x, 5);
    EXPECT_EQ(pointer_y, 19);
    EXPECT_EQ(kb_item, main_menubar->menus->items);
    // 255 is no key but a request to start the navigation over: it clears the current menu and
    // item and puts the pointer back at (0, 0).
    EXPECT_EQ(menu_keys(main_menubar, 255), 255);
    EXPECT_EQ(pointer_x, 0);
    EXPECT_EQ(pointer_y, 0);
    EXPECT_EQ(kb_menu, nullptr);
    EXPECT_EQ(kb_item, nullptr);
    vtest::release_program();
}

// A script opens each menu by the pointer through the running main loop.
class MenuScript : public vtest::Context {};

TEST_F(MenuScript, EachMenuOpensUnderThePointer) {
    struct Target {
        int x, y;
        const char* view;
    };
    // Neighbouring targets have different views, so joining equal views further down cannot hide
    // one of them. The last point lies off the bar and the boxes and closes the menu.
    const Target targets[] = {
        {20, 12, "title File; open File; "},
        {20, 40, "open File; item Print; "},
        {80, 12, "title Analyze; open Analyze; "},
        {140, 12, "title Fit; open Fit; "},
        {180, 12, "title Build; open Build; "},
        {180, 22, "open Build; item Estimate...; "},
        {240, 12, "title Display; open Display; "},
        {330, 12, "title Utilities; open Utilities; "},
        {500, 200, ""},
    };
    std::string script;
    for (const Target& t : targets) {
        // The idle line after each move gives the main loop a turn in which to track it before the
        // script moves on.
        script += "move " + std::to_string(t.x) + " " + std::to_string(t.y) + "\nidle\n";
    }
    vtest::boot(script, /*mouse=*/true);
    vtest::start();
    ASSERT_NE(main_menubar, nullptr);
    std::vector<std::string> seen;
    {
        vtest::Watch spy;
        spy.on_wait([&seen] { seen.push_back(menu_view()); });
        EXPECT_EQ(vtest::status_of([] { main_loop(); }), 255);
    }
    // Each move is tracked in one turn of the loop; the view of that turn
    // shows up when the next turn begins.
    std::vector<std::string> distinct;
    // The loop may wait several times with the pointer at rest, so runs of equal views are reduced
    // to one.
    for (const std::string& v : seen) {
        if (distinct.empty() || distinct.back() != v) distinct.push_back(v);
    }
    // The empty first entry is the view at the first wait, before any move has been tracked.
    std::vector<std::string> expected{""};
    for (const Target& t : targets) expected.push_back(t.view);
    EXPECT_EQ(distinct, expected);
    vtest::release_program();
}

// The pointer goes from an item up onto its own title, where the menu stays
// open with the item still highlighted, and a click there selects the item:
// it flashes and the menu closes.
TEST_F(MenuScript, AClickOnTheOwnTitleSelectsTheHighlightedItem) {
    // The third move reaches the File title from Save, which keeps item 1 as the current one. The
    // click then falls on the title but acts on that item.
    vtest::boot("move 20 12\nmove 20 30\nmove 30 15\nclick 30 15\n", /*mouse=*/true);
    vtest::start();
    ASSERT_NE(main_menubar, nullptr);
    const std::vector<uint8_t> before = vtest::screen_snapshot();
    std::vector<std::string> seen;
    std::vector<bool> save_lit_in_pauses;
    {
        vtest::Watch spy;
        spy.on_wait([&seen] {
            // Equal views in a row are dropped as they are recorded, so the list holds the changes
            // alone.
            if (seen.empty() || seen.back() != menu_view()) seen.push_back(menu_view());
        });
        spy.on_delay([&save_lit_in_pauses] {
            save_lit_in_pauses.push_back(item_lit(File::number, File::Save));
        });
        EXPECT_EQ(vtest::status_of([] { main_loop(); }), 255);
    }
    const std::vector<std::string> expected{
        "",
        "title File; open File; ",
        "open File; item Save; ",
        "title File; open File; item Save; ",
        "",
    };
    EXPECT_EQ(seen, expected);
    // 42 samples are one full blink of 7 pauses with 6 units each. A click that selected nothing
    // would leave the list empty, and a second selection would make it longer.
    ASSERT_EQ(save_lit_in_pauses.size(), 42u);
    int dark_pauses = 0;
    // One sample per pause is enough; four dark ones match the blink that Enter gives in the
    // keyboard test.
    for (size_t p = 0; p < 7; ++p) dark_pauses += save_lit_in_pauses[p * 6] ? 0 : 1;
    EXPECT_EQ(dark_pauses, 4);
    // The box and the title inversion are both gone after the selection, so the screen equals the
    // one from before the first move.
    EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
    vtest::release_program();
}

}  // namespace
