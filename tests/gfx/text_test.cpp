// Text output on the headless screen: line breaking and centring read back
// through the font, the text cursor, glyph colours and transparency, the
// exclusive-or runs and the edit cursor, and the font itself.

#include "gfx/text.h"

#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <string>
#include <vector>

#include "core/colours.h"
#include "core/state.h"
#include "gfx/window.h"
#include "machine/machine.h"
#include "support/context.h"
#include "support/harness.h"
#include "support/screen.h"

namespace {

// Takes the corner in screen pixels and converts it to logical coordinates: lx subtracts 319 and
// ly 174, so (20, 30) becomes (-299, -144). Frame and background default to 0, so the window
// itself adds nothing to a count of the text colour.
window* open_text(int sx, int sy, int cols, int rows, int frame = 0, int bg = 0) {
    return win_open(window_spec{.style = WS_TEXT,
                                .x1 = lx(static_cast<int16_t>(sx)),
                                .y1 = ly(static_cast<int16_t>(sy)),
                                .cols = static_cast<int16_t>(cols),
                                .rows = static_cast<int16_t>(rows),
                                .frame = static_cast<int16_t>(frame),
                                .background = static_cast<int16_t>(bg),
                                .save_under = 0});
}

// Run at the top of a case, so that the screen and bell count of the case before do not leak in.
// With the default script there is no key to acknowledge a message box; a case that expects one
// has to pass "key Enter".
void fresh_screen(bool mouse = false, const std::string& script = "") {
    vtest::boot(script, mouse);
    vtest::init();
}

class EputsWindow : public vtest::Context {};

// Prints one text per case into a new window, reads the rows back in colour 15, then checks the
// cursor, the bells and that no text pixel lies outside the cells.
TEST_F(EputsWindow, LineBreakingAndCentring) {
    struct Case {
        const char* what;
        int cols, rows;
        uint16_t col, row;  // cursor before
        std::string text;
        int16_t centre;
        // Read back without trailing blanks, so a row with nothing drawn is an empty string.
        std::vector<std::string> shown;  // rows 0, 1, ... read back
        // The row may end past the window: three lines in a two-row window leave it at 3.
        uint16_t end_col, end_row;
        uint64_t bells;
    };
    const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
    // In the centred ten-column case the first ten characters of "abcd efgh ijkl" end in the blank
    // at index 9, so the line breaks there. Line one has 9 characters and gets (10 - 9) / 2 = 0
    // blanks, line two has 4 and gets (10 - 4) / 2 = 3. The case that starts at column 5 still
    // breaks by the full width: "abcdefgh" is one line, its last three letters fall past the edge
    // and are lost, and "ij" starts the next row.
    const Case cases[] = {
        {"a word longer than the row is cut at the width",
         32,
         3,
         0,
         0,
         forty,
         0,
         {forty.substr(0, 32), forty.substr(32), ""},
         0,
         2,
         0},
        {"the break falls on the last blank that fits",
         10,
         3,
         0,
         0,
         "abcd efgh ijkl",
         0,
         {"abcd efgh", "ijkl", ""},
         0,
         2,
         0},
        {"centred: (20 - 14) / 2 = 3 blanks",
         20,
         2,
         0,
         0,
         "abcd efgh ijkl",
         255,
         {"   abcd efgh ijkl", ""},
         0,
         1,
         0},
        {"each line is centred on its own",
         10,
         2,
         0,
         0,
         "abcd efgh ijkl",
         255,
         {"abcd efgh", "   ijkl"},
         0,
         2,
         0},
        {"only 255 centres", 20, 1, 0, 0, "abcd", 1, {"abcd"}, 0, 1, 0},
        {"a word of exactly the width, then a blank",
         10,
         2,
         0,
         0,
         "abcdefghij xy",
         0,
         {"abcdefghij", "xy"},
         0,
         2,
         0},
        {"code 10 ends the line", 10, 6, 0, 2, "ab\ncd", 0, {"", "", "ab", "cd", "", ""}, 0, 4, 0},
        {"code 7 rings and takes no cell", 10, 1, 0, 0, "ab\acd", 0, {"abcd"}, 0, 1, 1},
        {"from column 30 of 32 two characters show",
         32,
         2,
         30,
         0,
         "abcdef",
         0,
         {std::string(30, ' ') + "ab", ""},
         0,
         1,
         0},
        {"the first line keeps the whole width as its limit",
         10,
         2,
         5,
         0,
         "abcdefgh ij",
         0,
         {"     abcde", "ij"},
         0,
         2,
         0},
        {"blanks after the last break make an empty row",
         10,
         3,
         0,
         0,
         "abcdefghij   ",
         0,
         {"abcdefghij", "", ""},
         0,
         2,
         0},
        {"leading blanks show on the first line", 10, 1, 0, 0, "  ab", 0, {"  ab"}, 0, 1, 0},
        {"blanks after a break are skipped", 5, 2, 0, 0, "abcde   fg", 0, {"abcde", "fg"}, 0, 2, 0},
        {"an empty text writes nothing and keeps the cursor",
         10,
         2,
         3,
         1,
         "",
         0,
         {"", ""},
         3,
         1,
         0},
        {"rows past the last are not drawn",
         4,
         2,
         0,
         0,
         "aaaa bbbb cccc",
         0,
         {"aaaa", "bbbb"},
         0,
         3,
         0},
        {"code 13 and the block are glyphs", 10, 1, 0, 0, "a\r\x80", 0, {"a\r\x80"}, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_screen();
        window* w = open_text(20, 30, c.cols, c.rows);
        ASSERT_NE(w, nullptr);
        // Both values must lie inside the window, as win_setcursor drops a coordinate that is out
        // of range.
        win_setcursor(w, c.col, c.row);
        EXPECT_EQ(eputs_window(w, c.text.c_str(), 15, c.centre), 255);
        for (size_t r = 0; r < c.shown.size(); ++r) {
            EXPECT_EQ(vtest::window_text(w, static_cast<int>(r), 15), c.shown[r]) << "row " << r;
        }
        // Text that is not empty leaves the cursor at column 0 of the row after its last line, so
        // two lines from row 2 end at row 4. The empty text leaves it where it was.
        EXPECT_EQ(w->cur_col, c.end_col);
        EXPECT_EQ(w->cur_row, c.end_row);
        EXPECT_EQ(machine::console_bell_count(), c.bells);
        // Nothing is drawn outside the window's text cells.
        const int right = 20 + 8 * c.cols + 8;
        const int bottom = 30 + 8 * c.rows + 8;
        // The cells start 4 pixels right of and 5 below the corner. For 10 x 2 cells right is 108
        // and bottom 54, so the second count covers x 24 to 103 and y 35 to 50, exactly 80 x 16
        // pixels. A higher count on the whole screen means a stray pixel.
        EXPECT_EQ(vtest::count_colour(0, 0, 639, 349, 15),
                  vtest::count_colour(24, 35, right - 5, bottom - 4, 15));
        win_close(&w);
    }
}

TEST_F(EputsWindow, TheCursorAdvancesAcrossCalls) {
    fresh_screen();
    window* w = open_text(0, 18, 32, 8);
    ASSERT_NE(w, nullptr);
    eputs_window(w, "one", 11, 0);
    eputs_window(w, "two", 12, 0);
    win_setcursor(w, 14, 1);
    eputs_window(w, "name", 15, 0);
    EXPECT_EQ(vtest::window_text(w, 0, 11), "one");
    EXPECT_EQ(vtest::window_text(w, 1, 12), "two");
    // Row 1 now holds two texts. Reading in colour 15 takes the pixels of "two", drawn in 12, as
    // blank.
    EXPECT_EQ(vtest::window_text(w, 1, 15), std::string(14, ' ') + "name");
    EXPECT_EQ(w->cur_row, 2);
    EXPECT_EQ(w->cur_col, 0);
    win_close(&w);
}

// A plain window has no text cells: eputs_window draws nothing and leaves the cursor row alone,
// yet still returns 255.
TEST_F(EputsWindow, APlainWindowTakesNoText) {
    fresh_screen();
    window* g = win_open(window_spec{.style = WS_PLAIN,
                                     .x1 = lx(282),
                                     .y1 = ly(48),
                                     .x2 = lx(639),
                                     .y2 = ly(325),
                                     .frame = RED,
                                     .background = BLACK,
                                     .save_under = 255});
    ASSERT_NE(g, nullptr);
    const auto before = vtest::screen_snapshot();
    EXPECT_EQ(eputs_window(g, "nothing to see", 15, 255), 255);
    EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
    EXPECT_EQ(g->cur_row, 0);
    // A glyph at a world point of an unscaled window is not drawn either.
    EXPECT_EQ(win_char(g, 'A', 0.0, 0.0, 15), 255);
    EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
    win_close(&g);
}

class TextRoutines : public vtest::Context {};

TEST_F(TextRoutines, ANullWindowIsReportedInTheMessageBox) {
    struct Case {
        const char* what;
        int16_t (*call)();
        const char* message;
    };
    const Case cases[] = {
        {"eputs_window", [] { return eputs_window(nullptr, "x", 15, 0); },
         "No window ptr in eputs_window()"},
        {"win_char", [] { return win_char(nullptr, 'x', 0.0, 0.0, 15); },
         "No window ptr in win_char()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The Enter is queued before the call, since the call does not come back until the box is
        // acknowledged.
        fresh_screen(false, "key Enter\n");
        const auto before = vtest::screen_snapshot();
        EXPECT_EQ(c.call(), 0);
        EXPECT_STREQ(msgbuf, c.message);
        EXPECT_EQ(machine::console_buffered(), 0) << "the box waited for its Enter";
        EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
    }
}

class WinSetcursor : public vtest::Context {};

// Column and row are judged separately: (32, 2) keeps column 5 but takes row 2, and (10, 8) takes
// column 10 but keeps row 3. The parameters are unsigned, so 0xFFFF counts as far past the end and
// not as -1.
TEST_F(WinSetcursor, TakesEachCoordinateOnlyInRange) {
    struct Case {
        uint16_t col, row;
        uint16_t end_col, end_row;
    };
    // A 32 x 8 window with the cursor at column 5, row 3.
    const Case cases[] = {
        {0, 0, 0, 0},  {31, 7, 31, 7}, {10, 8, 10, 3},  // row past the last
        {32, 2, 5, 2}, {32, 8, 5, 3},  {0xFFFF, 1, 5, 1}, {7, 0xFFFF, 7, 3},
    };
    fresh_screen();
    window* w = open_text(0, 18, 32, 8);
    ASSERT_NE(w, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.col << "," << c.row);
        // Set in the record directly, so the start position does not depend on the routine under
        // test.
        w->cur_col = 5;
        w->cur_row = 3;
        EXPECT_EQ(win_setcursor(w, c.col, c.row), 255);
        uint16_t col = 99;
        uint16_t row = 99;
        EXPECT_EQ(win_getcursor(w, &col, &row), 255);
        EXPECT_EQ(col, c.end_col);
        EXPECT_EQ(row, c.end_row);
    }
    // With a null window both cursor routines return 255 and wait for no key, unlike eputs_window
    // and win_char. The outputs below keep their old values, so 255 is no proof that they were
    // filled.
    EXPECT_EQ(win_setcursor(nullptr, 1, 1), 255);
    uint16_t col = 42;
    uint16_t row = 43;
    EXPECT_EQ(win_getcursor(nullptr, &col, &row), 255);
    EXPECT_EQ(col, 42);
    EXPECT_EQ(row, 43);
    win_close(&w);
}

class Glyphs : public vtest::Context {};

TEST_F(Glyphs, EachSelectedPixelTakesExactlyTheColour) {
    // Every plane of the colour is set or cleared whatever the pixel held, and
    // the clear bits of the glyph leave the background.
    struct Case {
        int bg, colour;
    };
    const Case cases[] = {{0, 15}, {9, 6}, {6, 9}, {15, 0}, {4, 14}, {14, 1}, {7, 8}, {1, 1}};
    // Counts the set bits in the eight font rows of 'A', so the expected number follows the font.
    // The cast is needed because std::popcount accepts only unsigned types.
    const int lit = [] {
        int n = 0;
        for (int r = 0; r < 8; ++r) n += std::popcount(static_cast<unsigned>(font8x8[8 * 'A' + r]));
        return n;
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour " << c.colour << " on " << c.bg);
        fresh_screen();
        window* w = open_text(40, 40, 5, 1, 15, c.bg);
        ASSERT_NE(w, nullptr);
        win_setcursor(w, 2, 0);
        eputs_window(w, "A", static_cast<int16_t>(c.colour), 0);
        const int x = vtest::cell_x(w, 2);
        const int y = vtest::cell_y(w, 0);
        // With 1 on 1 the whole cell has one colour, which reads back as the solid block, code
        // 0x80, and not as 'A'.
        EXPECT_EQ(vtest::glyph_at(x, y, c.colour), c.bg == c.colour ? '\x80' : 'A');
        EXPECT_EQ(vtest::count_colour(x, y, x + 7, y + 7, c.colour), c.bg == c.colour ? 64 : lit);
        EXPECT_EQ(vtest::count_colour(x, y, x + 7, y + 7, c.bg), c.bg == c.colour ? 64 : 64 - lit);
        win_close(&w);
    }
}

// Overprints one cell to show that the clear bits of a glyph leave pixels alone. Printing a blank
// therefore erases nothing; it takes the solid block in the background colour.
TEST_F(Glyphs, AreTransparentAndTheBlockErases) {
    struct Case {
        int bg;
    };
    for (const Case& c : {Case{0}, Case{1}, Case{8}}) {
        SCOPED_TRACE(testing::Message() << "background " << c.bg);
        fresh_screen();
        window* w = open_text(40, 40, 5, 1, 15, c.bg);
        ASSERT_NE(w, nullptr);
        const int x = vtest::cell_x(w, 1);
        const int y = vtest::cell_y(w, 0);
        win_setcursor(w, 1, 0);
        eputs_window(w, "O", 14, 0);
        // The first write moved the cursor to row 1, past this one-row window, so it has to be put
        // back to reach the same cell.
        win_setcursor(w, 1, 0);
        eputs_window(w, "|", 12, 0);
        // The bar is drawn over the ring; the ring's other pixels stay.
        EXPECT_EQ(vtest::glyph_at(x, y, 12), '|');
        EXPECT_GT(vtest::count_colour(x, y, x + 7, y + 7, 14), 0);
        // The solid block in the background colour erases the whole cell.
        char one_block[2] = {blank_cells[0], '\0'};
        win_setcursor(w, 1, 0);
        eputs_window(w, one_block, static_cast<int16_t>(c.bg), 0);
        EXPECT_TRUE(vtest::rect_is_colour(x, y, x + 7, y + 7, c.bg));
        win_close(&w);
    }
}

class EgaGlyph : public vtest::Context {};

TEST_F(EgaGlyph, DrawsOnlyTheVisiblePartAtAnyPixel) {
    // The glyph's top-left lies 4 pixels left of and 3 above its point.
    struct Case {
        const char* what;
        int gx, gy;  // screen pixel of the glyph's top-left
    };
    // At x -3 the last 5 columns show and at 636 the first 4; at y -5 the last 3 rows show and at
    // 346 the first 4. The cell at (632, 342) just fits, ending at (639, 349).
    const Case cases[] = {
        {"aligned", 16, 20},
        {"unaligned by 1", 17, 20},
        {"unaligned by 7", 23, 20},
        {"over the left edge", -3, 20},
        {"over the right edge", 636, 20},
        {"over the top edge", 100, -5},
        {"over the bottom edge", 100, 346},
        {"the last cell", 632, 342},
    };
    const uint8_t code = 'R';  // asymmetric, so a wrong shift shows
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_screen();
        // ega_glyph has no colour argument; it draws with the colour loaded here, so the load must
        // come first.
        ega_setwrite(13, 0x18);
        // From the top-left pixel to the logical point: (16, 20) gives 16 + 4 - 319 = -299 and 20
        // + 3 - 174 = -151.
        ega_glyph(code, static_cast<int16_t>(c.gx + 4 - 319), static_cast<int16_t>(c.gy + 3 - 174));
        ega_reset();
        long expected = 0;
        for (int r = 0; r < 8; ++r) {
            for (int col = 0; col < 8; ++col) {
                const int x = c.gx + col;
                const int y = c.gy + r;
                if (x < 0 || x >= 640 || y < 0 || y >= 350) continue;
                // Bit 7 is the leftmost pixel, so column 0 tests 0x80 and column 7 tests 0x01.
                const bool bit = (font8x8[8 * code + r] & (0x80 >> col)) != 0;
                EXPECT_EQ(vtest::colour_at(x, y), bit ? 13 : 0) << x << "," << y;
                if (bit) ++expected;
            }
        }
        // The loop looks at the glyph's own square; the total over the screen catches a cut-off
        // part that came out at another edge.
        EXPECT_EQ(vtest::count_colour(0, 0, 639, 349, 13), expected) << "nothing wraps around";
    }
}

class EgaXorspan : public vtest::Context {};

// Combines a run on row 100 with 15 over a band of colour 5 on rows 99 to 101. 5 xor 15 is 10, so
// changed pixels read 10 and untouched ones 5, and the outer rows show a run that strayed.
TEST_F(EgaXorspan, CombinesExactlyTheRun) {
    struct Case {
        int x1, x2;
        int first, last;  // pixels changed; first > last for none
    };
    // Eight pixels share a byte of EGA memory, so there are runs inside one byte (3 to 5), across
    // a boundary (7 to 8), over one whole byte (8 to 15) and with partial bytes at both ends (13
    // to 100). Runs past the screen are cut, -5 to 3 becoming 0 to 3, and the reversed run 9 to 8
    // changes nothing.
    const Case cases[] = {
        {0, 0, 0, 0},   {3, 5, 3, 5},         {5, 12, 5, 12},   {7, 8, 7, 8},
        {8, 15, 8, 15}, {13, 100, 13, 100},   {0, 639, 0, 639}, {630, 639, 630, 639},
        {-5, 3, 0, 3},  {636, 700, 636, 639}, {9, 8, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << ".." << c.x2);
        fresh_screen();
        machine::set_colour(5);
        machine::rectangle(machine::Shape::Filled, lx(0), ly(99), lx(639), ly(101));
        ega_setwrite(15, 0x18);
        ega_xorspan(static_cast<int16_t>(c.x1), static_cast<int16_t>(c.x2), 100);
        ega_reset();
        for (int x = 0; x < 640; ++x) {
            const bool in = x >= c.first && x <= c.last;
            // An ASSERT, so that a wrong run gives one failure and not hundreds.
            ASSERT_EQ(vtest::colour_at(x, 100), in ? 10 : 5) << x;
        }
        EXPECT_TRUE(vtest::rect_is_colour(0, 99, 639, 99, 5));
        EXPECT_TRUE(vtest::rect_is_colour(0, 101, 639, 101, 5));
    }
}

class WinEditcursor : public vtest::Context {};

// The underline is an exclusive or with 15, so the same call draws and removes it: background 1
// becomes 14, then 1 again.
TEST_F(WinEditcursor, ToggleAnUnderlineBelowTheCell) {
    struct Case {
        uint16_t col, row;
        int bg;
    };
    const Case cases[] = {{0, 0, 0}, {3, 0, 0}, {9, 0, 1}, {4, 2, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.col << "," << c.row << " on " << c.bg);
        fresh_screen();
        window* w = open_text(100, 60, 10, 3, 7, c.bg);
        ASSERT_NE(w, nullptr);
        win_setcursor(w, c.col, c.row);
        eputs_window(w, "x", 15, 0);  // a character in the cell stays untouched
        // Writing the x moved the cursor to the next row; without this the underline would miss
        // the tested cell.
        win_setcursor(w, c.col, c.row);
        const auto before = vtest::screen_snapshot();
        EXPECT_EQ(win_editcursor(w), 255);
        // Column 3, row 0 gives x 128 to 136 and y 73. The cell covers x 128 to 135 and y 65 to
        // 72, so the line lies directly below it and reaches one pixel past its right side.
        const int x1 = 100 + 8 * c.col + 4;
        const int y = 60 + 8 * c.row + 13;
        const int on = c.bg ^ 15;
        EXPECT_TRUE(vtest::rect_is_colour(x1, y, x1 + 8, y, on));
        EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 9);
        EXPECT_EQ(vtest::glyph_at(vtest::cell_x(w, c.col), vtest::cell_y(w, c.row), 15), 'x');
        win_editcursor(w);
        EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
        win_close(&w);
    }
}

class EgaReset : public vtest::Context {};

// Shows that ega_setwrite changes the registers and ega_reset puts them back, then that the text
// routines do the same for themselves. A routine that loads the controller has to end with
// ega_reset, or later drawing would meet the loaded colour and function.
TEST_F(EgaReset, LeavesTheControllerInItsDefaultState) {
    fresh_screen();
    auto expect_default = [] {
        EXPECT_EQ(machine::gc_register(machine::GC_SET_RESET), 0);
        EXPECT_EQ(machine::gc_register(machine::GC_ENABLE_SET_RESET), 0);
        EXPECT_EQ(machine::gc_register(machine::GC_DATA_ROTATE), 0);
        EXPECT_EQ(machine::gc_register(machine::GC_BIT_MASK), 0xFF);
    };
    ega_setwrite(12, 0x18);
    EXPECT_EQ(machine::gc_register(machine::GC_SET_RESET), 12);
    EXPECT_EQ(machine::gc_register(machine::GC_ENABLE_SET_RESET), 0x0F);
    EXPECT_EQ(machine::gc_register(machine::GC_DATA_ROTATE), 0x18);
    EXPECT_EQ(ega_reset(), 255);
    expect_default();

    // Every text operation leaves it so.
    window* w = open_text(0, 18, 32, 8);
    ASSERT_NE(w, nullptr);
    eputs_window(w, "Current File:", 11, 0);
    expect_default();
    eputs_screen("File", lx(12), ly(5), 10, 14, 0);
    expect_default();
    win_editcursor(w);
    expect_default();
    win_close(&w);
}

TEST_F(EgaGlyph, KeepsTheLoadedFunctionForTheSpansAfterIt) {
    // A glyph and then a span with the same loaded colour: the span must
    // still combine by exclusive or.
    fresh_screen();
    machine::set_colour(5);
    machine::rectangle(machine::Shape::Filled, lx(0), ly(200), lx(63), ly(200));
    ega_setwrite(15, 0x18);
    // Covers pixels 100 to 107 both ways, well away from row 200, so it can affect the span
    // through the controller's registers but not through its pixels.
    ega_glyph('A', lx(104), ly(103));
    ega_xorspan(0, 63, 200);
    ega_reset();
    // 5 xor 15 is 10; a span that simply wrote its colour would leave 15.
    EXPECT_TRUE(vtest::rect_is_colour(0, 200, 63, 200, 10));
}

class EputsScreen : public vtest::Context {};

// A line may hold width + 1 characters here, while in eputs_window the width itself is the limit.
// With width 10, eleven letters stay on one line and a twelfth goes to the next.
TEST_F(EputsScreen, LinesOfWidthPlusOne) {
    struct Case {
        const char* what;
        std::string text;
        int16_t width;
        int16_t centre;
        std::vector<std::string> shown;  // rows of 12 cells from the start point
    };
    // Centring counts with the width, not width + 1: "ijkl" in 10 gets (10 - 4) / 2 = 3 blanks.
    const Case cases[] = {
        {"a break at the last blank", "abcd efgh ijkl", 10, 0, {"abcd efgh", "ijkl"}},
        {"centred within the width", "abcd efgh ijkl", 10, 255, {"abcd efgh", "   ijkl"}},
        {"a line of width + 1 fits and is not centred",
         "abcdefghijk",
         10,
         255,
         {"abcdefghijk", ""}},
        {"one more is cut", "abcdefghijkl", 10, 0, {"abcdefghijk", "l"}},
        {"code 10 goes back to the start, one row down", "ab\ncd", 10, 0, {"ab", "cd"}},
        {"centred: (12 - 4) / 2", "menu", 12, 255, {"    menu"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_screen();
        // Glyph point (60, 40): the first cell's top-left is (56, 37).
        EXPECT_EQ(eputs_screen(c.text.c_str(), lx(60), ly(40), c.width, 14, c.centre), 255);
        long lit = 0;
        for (size_t r = 0; r < c.shown.size(); ++r) {
            // Reads twelve cells, one more than a line of width 10 can hold, so that an overlong
            // line would show.
            std::string row = vtest::text_at(56, 37 + 8 * static_cast<int>(r), 12, 14);
            while (!row.empty() && row.back() == ' ') row.pop_back();
            EXPECT_EQ(row, c.shown[r]) << "row " << r;
            lit += vtest::count_colour(56, 37 + 8 * static_cast<int>(r), 56 + 95,
                                       44 + 8 * static_cast<int>(r), 14);
        }
        EXPECT_EQ(vtest::count_colour(0, 0, 639, 349, 14), lit) << "nothing beyond the rows";
    }
}

TEST_F(EputsScreen, RingsForCodeSevenAndToleratesAnyWidth) {
    fresh_screen();
    eputs_screen("a\ab", lx(60), ly(40), 10, 15, 0);
    EXPECT_EQ(machine::console_bell_count(), 1u);
    EXPECT_EQ(vtest::text_at(56, 37, 2, 15), "ab");
    // Widths outside 0 to 80 neither hang nor write past the screen.
    eputs_screen("xy z", lx(60), ly(100), -4, 15, 255);
    eputs_screen(std::string(200, 'w').c_str(), lx(4), ly(200), 500, 15, 255);
    EXPECT_EQ(vtest::text_at(0, 197, 2, 15), "ww");
}

// The mouse is present, so that hiding and showing reach a driver. A hide without its show would
// keep the pointer invisible, so the counter must be the same after a call as before it.
TEST_F(TextRoutines, KeepThePointerHidingBalanced) {
    fresh_screen(true);
    const int hidden = machine::hide_counter();
    window* w = open_text(0, 18, 32, 8);
    ASSERT_NE(w, nullptr);
    eputs_window(w, "a fairly long text that needs two rows to show", 15, 255);
    EXPECT_EQ(machine::hide_counter(), hidden);
    eputs_screen("File", lx(12), ly(5), 10, 14, 0);
    EXPECT_EQ(machine::hide_counter(), hidden);
    win_close(&w);
}

class Font : public vtest::Context {};

// The other tests read text back through this font, so its shapes must be fixed and distinct for
// their results to mean anything.
TEST_F(Font, ShapesByCode) {
    auto rows = [](int code) {
        std::vector<int> r;
        for (int i = 0; i < 8; ++i) r.push_back(font8x8[8 * code + i]);
        return r;
    };
    EXPECT_EQ(rows('A'), (std::vector<int>{0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00}));
    EXPECT_EQ(rows(127), (std::vector<int>{0x3C, 0x42, 0xB9, 0xA1, 0xA1, 0xB9, 0x42, 0x3C}));
    // The solid shape is what lets code 128 erase a cell when drawn in the background colour.
    EXPECT_EQ(rows(128), std::vector<int>(8, 0xFF));
    const std::vector<int> blank(8, 0);
    EXPECT_EQ(rows(0), blank);
    EXPECT_EQ(rows(32), blank);
    for (int c = 129; c < 256; ++c) EXPECT_EQ(rows(c), blank) << c;
    // Every symbol and printable character has a shape of its own, so that
    // text can be read back from the screen without doubt.
    std::set<std::vector<int>> shapes;
    for (int c = 1; c <= 126; ++c) {
        if (c == 32) continue;
        EXPECT_NE(rows(c), blank) << c;
        // Codes 1 to 31 need only be non-blank, while 33 to 126 must also differ from one another;
        // insert reports false for a shape already in the set.
        if (c >= 33) {
            EXPECT_TRUE(shapes.insert(rows(c)).second) << "shape of " << c << " repeats";
        }
    }
}

}  // namespace
