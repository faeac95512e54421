// The window manager on the headless machine: size limits, the zoom
// animation, the frame and background, the save-under chain that restores
// the screen in layers, clearing, and the failures.

#include "gfx/window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/colours.h"
#include "core/state.h"
#include "machine/machine.h"
#include "support/context.h"
#include "support/harness.h"
#include "support/screen.h"

namespace {

// A rectangle of screen pixels, corners included.
struct rect {
    int x1, y1, x2, y2;
};

// The bounding box of every pixel of a colour on the screen; x1 > x2 when
// there is none.
rect bounding_box(int colour) {
    // Starts past the far edges so that the first match replaces all four values; the ifs have no
    // else because one pixel can be both lowest and highest. With no match x1 stays 640 and x2
    // stays -1.
    rect b{640, 350, -1, -1};
    for (int y = 0; y < 350; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (vtest::colour_at(x, y) != colour) continue;
            if (x < b.x1) b.x1 = x;
            if (y < b.y1) b.y1 = y;
            if (x > b.x2) b.x2 = x;
            if (y > b.y2) b.y2 = y;
        }
    }
    return b;
}

// Gives columns and rows instead of a second corner: win_open makes the window 8 pixels per cell
// plus 8, so 50 x 3 at (112, 100) ends at (520, 132). An oval takes its size the same way.
window* open_text(int sx, int sy, int cols, int rows, int frame, int bg, int save_under,
                  uint8_t style = WS_TEXT) {
    return win_open(window_spec{.style = style,
                                .x1 = lx(static_cast<int16_t>(sx)),
                                .y1 = ly(static_cast<int16_t>(sy)),
                                .cols = static_cast<int16_t>(cols),
                                .rows = static_cast<int16_t>(rows),
                                .frame = static_cast<int16_t>(frame),
                                .background = static_cast<int16_t>(bg),
                                .save_under = static_cast<int16_t>(save_under)});
}

// Given by two corners and reaching the last screen column. It asks for save-under, and when
// opened first it becomes the base of the chain in save_stack, beneath which nothing is saved.
window* open_graph() {
    return win_open(window_spec{.style = WS_PLAIN,
                                .x1 = lx(282),
                                .y1 = ly(48),
                                .x2 = lx(639),
                                .y2 = ly(325),
                                .frame = RED,
                                .background = BLACK,
                                .save_under = 255});
}

class WinOpen : public vtest::Context {};

// A refused size gives null with no allocation, no bell and no pixel changed. That sets it apart
// from running out of memory, which does ring.
TEST_F(WinOpen, SizeLimits) {
    struct Case {
        const char* what;
        uint8_t style;
        int16_t x1, y1, x2, y2;
        int16_t cols, rows;
        bool opens;
    };
    const int16_t x = lx(0);
    const int16_t y = ly(20);
    // 42 rows need 8 * 42 + 8 = 344 pixels and fit the 350-pixel screen from its top, which is why
    // that case starts at 0; 43 would need 352. Compared unsigned, -1 column is 65535 and too
    // many. Plain windows need corners at least 3 apart, which leaves 2 pixels inside the frame,
    // and reversed corners are refused, not swapped.
    const Case cases[] = {
        {"79 columns", WS_TEXT, x, y, 0, 0, 79, 1, true},
        {"80 columns", WS_TEXT, x, y, 0, 0, 80, 1, false},
        {"0 columns", WS_TEXT, x, y, 0, 0, 0, 1, false},
        {"0 rows", WS_TEXT, x, y, 0, 0, 1, 0, false},
        {"42 rows", WS_TEXT, x, ly(0), 0, 0, 1, 42, true},
        {"43 rows", WS_TEXT, x, y, 0, 0, 1, 43, false},
        {"negative columns, compared unsigned", WS_TEXT, x, y, 0, 0, -1, 1, false},
        {"negative rows", WS_OVAL, x, y, 0, 0, 1, -5, false},
        {"oval 6 x 1", WS_OVAL, x, y, 0, 0, 6, 1, true},
        {"plain, 3 pixels wide and high", WS_PLAIN, 10, 10, 13, 13, 0, 0, true},
        {"plain, 2 pixels wide", WS_PLAIN, 10, 10, 12, 20, 0, 0, false},
        {"plain, 2 pixels high", WS_PLAIN, 10, 10, 20, 12, 0, 0, false},
        {"plain, corners reversed", WS_PLAIN, 20, 20, 10, 10, 0, 0, false},
        {"unknown style", 3, x, y, 0, 0, 10, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::boot("", false);
        vtest::init();
        const auto before = vtest::screen_snapshot();
        window* w = win_open(window_spec{.style = c.style,
                                         .x1 = c.x1,
                                         .y1 = c.y1,
                                         .x2 = c.x2,
                                         .y2 = c.y2,
                                         .cols = c.cols,
                                         .rows = c.rows,
                                         .frame = WHITE,
                                         .background = BLUE,
                                         .save_under = 0});
        EXPECT_EQ(w != nullptr, c.opens);
        if (w == nullptr) {
            EXPECT_EQ(alloc_count, 0) << "nothing allocated";
            EXPECT_EQ(machine::console_bell_count(), 0u) << "refused without a bell";
            EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
            continue;
        }
        if (c.style != WS_PLAIN) {
            EXPECT_EQ(w->right, c.x1 + 8 * c.cols + 8);
            EXPECT_EQ(w->bottom, c.y1 + 8 * c.rows + 8);
        }
        win_close(&w);
    }
}

// 8 * 79 + 8 = 640, so the right edge falls on column 640 while the last one is 639. The right
// side of the frame is cut off and column 639 shows background.
TEST_F(WinOpen, SeventyNineColumnsReachOnePixelPastTheScreen) {
    vtest::boot("", false);
    vtest::init();
    window* w = open_text(0, 20, 79, 1, 15, 1, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->right, lx(0) + 640);
    EXPECT_EQ(vtest::colour_at(639, 30), 1) << "background up to the last screen column";
    win_close(&w);
}

TEST_F(WinOpen, RecordFields) {
    vtest::boot("", false);
    vtest::init();
    window* t = open_text(112, 100, 50, 3, 1, 4, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->style, WS_TEXT);
    EXPECT_EQ(t->left, lx(112));
    EXPECT_EQ(t->top, ly(100));
    EXPECT_EQ(t->right, lx(520));
    EXPECT_EQ(t->bottom, ly(132));
    // The world scale has one unit per cell and begins one unit before the first cell. From -1 to
    // 50 is 51 units over 408 pixels, or 0.125 a pixel; -1 to 3 is 4 units over 32 pixels, again
    // 0.125. That fraction is exact in binary, so the doubles can be compared for equality.
    EXPECT_EQ(t->wx_min, -1.0);
    EXPECT_EQ(t->wx_max, 50.0);
    EXPECT_EQ(t->wy_min, -1.0);
    EXPECT_EQ(t->wy_max, 3.0);
    EXPECT_EQ(t->x_per_px, 0.125);
    EXPECT_EQ(t->y_per_px, 0.125);
    EXPECT_EQ(t->max_col, 49);
    EXPECT_EQ(t->max_row, 2);
    EXPECT_EQ(t->cur_col, 0);
    EXPECT_EQ(t->cur_row, 0);
    EXPECT_EQ(t->save_image, nullptr);
    EXPECT_EQ(t->save_size, 0);
    EXPECT_EQ(t->next, nullptr);

    window* g = open_graph();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->style, WS_PLAIN);
    // A plain window records the area inside its frame, 283 to 638 for corners 282 and 639, while
    // the text window above records the frame itself. Code that uses these fields must know the
    // style.
    EXPECT_EQ(g->left, lx(283));
    EXPECT_EQ(g->top, ly(49));
    EXPECT_EQ(g->right, lx(638));
    EXPECT_EQ(g->bottom, ly(324));
    EXPECT_EQ(g->x_per_px, 0.0);
    EXPECT_EQ(g->y_per_px, 0.0);
    EXPECT_EQ(g->wx_min, 0.0);
    EXPECT_EQ(g->wy_max, 0.0);
    EXPECT_EQ(g->cur_col, 0);
    EXPECT_EQ(g->cur_row, 0);
    EXPECT_EQ(save_stack, g) << "the first save-under window is the base";
    EXPECT_EQ(g->save_image, nullptr) << "nothing is saved beneath the base";
    // The text window was opened without save-under and is not in the chain, so it may close after
    // the base.
    win_close(&g);
    win_close(&t);
    EXPECT_EQ(alloc_count, 0);
}

TEST_F(WinOpen, FrameAndBackground) {
    struct Case {
        uint8_t style;
        int sx, sy, cols, rows, frame, bg;
    };
    const Case cases[] = {
        {WS_TEXT, 112, 100, 50, 3, 1, 4},
        {WS_TEXT, 184, 100, 34, 11, 15, 1},
        {WS_TEXT, 0, 18, 32, 8, 13, 8},
        {WS_OVAL, 456, 120, 6, 1, 15, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy << " " << c.cols << "x" << c.rows);
        vtest::boot("", false);
        vtest::init();
        window* w = open_text(c.sx, c.sy, c.cols, c.rows, c.frame, c.bg, 0, c.style);
        ASSERT_NE(w, nullptr);
        const int x2 = c.sx + 8 * c.cols + 8;
        const int y2 = c.sy + 8 * c.rows + 8;
        if (c.style == WS_TEXT) {
            EXPECT_TRUE(vtest::rect_border_colour(c.sx, c.sy, x2, y2, c.frame));
            EXPECT_TRUE(vtest::rect_is_colour(c.sx + 1, c.sy + 1, x2 - 1, y2 - 1, c.bg));
        } else {
            // An ellipse in the rectangle: frame at the middle of each side,
            // background at the centre, the corners untouched.
            const int mx = (c.sx + x2) / 2;
            const int my = (c.sy + y2) / 2;
            EXPECT_EQ(vtest::colour_at(mx, c.sy), c.frame);
            EXPECT_EQ(vtest::colour_at(mx, y2), c.frame);
            EXPECT_EQ(vtest::colour_at(c.sx, my), c.frame);
            EXPECT_EQ(vtest::colour_at(x2, my), c.frame);
            EXPECT_EQ(vtest::colour_at(mx, my), c.bg);
            EXPECT_EQ(vtest::colour_at(c.sx, c.sy), 0);
            EXPECT_EQ(vtest::colour_at(x2, y2), 0);
        }
        // Nothing outside the rectangle is touched.
        const long area = static_cast<long>(x2 - c.sx + 1) * (y2 - c.sy + 1);
        // Compares the non-black pixels of the whole screen with those inside the rectangle, which
        // works because the screen starts black. Both corners belong to the rectangle, hence the +
        // 1 in area: 409 x 33 for the 50 x 3 window.
        EXPECT_EQ(640L * 350 - vtest::count_colour(0, 0, 639, 349, 0),
                  area - vtest::count_colour(c.sx, c.sy, x2, y2, 0));
        win_close(&w);
    }
}

TEST_F(WinOpen, ZoomStepSizes) {
    // The outline grows from the centre by dx on the left and right and by
    // dy at the top and bottom per delay unit, the longer side faster.
    struct Case {
        const char* what;
        uint8_t style;
        int cols, rows;
        int dx, dy;
        int steps;
    };
    // The shorter side moves 1 pixel a step and the longer side by the ratio of the two, rounded:
    // 408 / 32 = 12.75 gives 13 for the message box. As many whole steps are made as fit into half
    // the longer side: 204 / 13 gives 15. The last outline there lies 195 pixels from the centre,
    // short of the finished frame at 204.
    const Case cases[] = {
        {"square 1 x 1 (16 x 16 pixels)", WS_TEXT, 1, 1, 1, 1, 8},
        {"twice as wide as high, 3 x 1 (32 x 16)", WS_TEXT, 3, 1, 2, 1, 8},
        {"twice as high as wide, 1 x 3 (16 x 32)", WS_TEXT, 1, 3, 1, 2, 8},
        {"3 to 2 rounds up to 2, 2 x 1 (24 x 16)", WS_TEXT, 2, 1, 2, 1, 6},
        {"the message box, 50 x 3 (408 x 32)", WS_TEXT, 50, 3, 13, 1, 15},
        {"the About box, 34 x 11 (280 x 96)", WS_TEXT, 34, 11, 3, 1, 46},
        {"the Cancel oval, 6 x 1 (56 x 16)", WS_OVAL, 6, 1, 4, 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::boot("", false);
        vtest::init();
        // A step of the test at every delay unit looks at the zoom
        // animation between its steps.
        auto watch = std::make_unique<vtest::Watch>(vtest::Watch::User::None);
        const int sx = 100;
        const int sy = 120;
        const int cx = sx + (8 * c.cols + 8) / 2;
        const int cy = sy + (8 * c.rows + 8) / 2;
        std::vector<rect> seen;
        std::vector<long> frame_pixels;
        // Runs while win_open is still at work and records the outline before the next step
        // replaces it. The background is 1, so colour 14 finds the outline alone.
        watch->on_delay([&] {
            seen.push_back(bounding_box(14));
            frame_pixels.push_back(vtest::count_colour(0, 0, 639, 349, 14));
        });
        window* w = open_text(sx, sy, c.cols, c.rows, 14, 1, 0, c.style);
        // Destroyed before the vectors its callback writes to; they were declared later and would
        // otherwise go first at the end of the loop body.
        watch.reset();
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(static_cast<int>(seen.size()), c.steps);
        // Counts from 1 because an outline has already been drawn when the first delay comes: the
        // message box then reaches 13 pixels to each side and 1 up and down.
        for (int k = 1; k <= c.steps; ++k) {
            SCOPED_TRACE(testing::Message() << "step " << k);
            const rect& b = seen[static_cast<size_t>(k - 1)];
            EXPECT_EQ(b.x1, cx - k * c.dx);
            EXPECT_EQ(b.x2, cx + k * c.dx);
            EXPECT_EQ(b.y1, cy - k * c.dy);
            EXPECT_EQ(b.y2, cy + k * c.dy);
            if (c.style == WS_TEXT) {
                // Only the current outline shows: the earlier ones are erased.
                const long w_px = 2L * k * c.dx + 1;
                const long h_px = 2L * k * c.dy + 1;
                // Two horizontal and two vertical sides, less the four corners counted twice. Step
                // 1 of the square is 3 x 3 pixels: 6 + 6 - 4 = 8. A higher count means an old
                // outline was left behind.
                EXPECT_EQ(frame_pixels[static_cast<size_t>(k - 1)], 2 * w_px + 2 * h_px - 4);
            }
        }
        win_close(&w);
    }
}

// A plain window appears without the zoom, so the host's delay count must not move while it opens.
TEST_F(WinOpen, PlainWindowsOpenAtOnce) {
    vtest::boot("", false);
    vtest::init();
    const uint64_t delays = vtest::host().delay_units();
    window* g = open_graph();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(vtest::host().delay_units(), delays);
    EXPECT_TRUE(vtest::rect_border_colour(282, 48, 639, 325, 4));
    win_close(&g);
}

class SaveUnder : public vtest::Context {};

TEST_F(SaveUnder, OneBoxOverTheGraphPutsItBackExactly) {
    vtest::boot("", false);
    vtest::init();
    window* g = open_graph();
    ASSERT_NE(g, nullptr);
    // Something drawn on the graph before the box opens.
    machine::set_colour(10);
    machine::move_to(lx(290), ly(60));
    machine::line_to(lx(630), ly(300));
    machine::set_colour(13);
    // Like the line, the ellipse crosses the area the box will cover, x 112 to 520 and y 100 to
    // 132, so an image put back shifted or in wrong colours shows up.
    machine::ellipse(machine::Shape::Filled, lx(300), ly(90), lx(450), ly(140));
    const auto before = vtest::screen_snapshot();

    window* box = open_text(112, 100, 50, 3, 1, 4, 255);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(g->next, box);
    // Makes sure the box did hide something; otherwise the check after closing could pass with
    // nothing restored.
    EXPECT_GT(vtest::count_differences(before, vtest::screen_snapshot()), 0);
    EXPECT_GT(box->save_size, 0);
    EXPECT_EQ(box->save_x, lx(112));
    EXPECT_EQ(box->save_y, ly(100));

    // win_close takes the address of the caller's pointer and sets it to null, so the released
    // record cannot be reached through it.
    EXPECT_EQ(win_close(&box), 255);
    EXPECT_EQ(box, nullptr);
    EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
    EXPECT_EQ(g->next, nullptr);
    EXPECT_EQ(save_stack, g);
    win_close(&g);
    EXPECT_EQ(alloc_count, 0);
}

// A box saves what lies under it when it opens, earlier boxes included, so boxes must close in
// reverse order. Here c covers part of b: if b closed first, closing c later would paint that part
// of b back.
TEST_F(SaveUnder, NestedBoxesRestoreInLayers) {
    vtest::boot("", false);
    vtest::init();
    window* g = open_graph();
    ASSERT_NE(g, nullptr);
    machine::set_colour(2);
    machine::rectangle(machine::Shape::Filled, lx(300), ly(60), lx(600), ly(300));
    const auto s0 = vtest::screen_snapshot();
    window* a = open_text(112, 100, 50, 2, 15, 1, 255);
    ASSERT_NE(a, nullptr);
    const auto s1 = vtest::screen_snapshot();
    // Overlaps the first box and the graph.
    window* b = open_text(200, 110, 40, 12, 13, 8, 255);
    ASSERT_NE(b, nullptr);
    window* c = open_text(150, 150, 10, 2, 14, 4, 255);
    ASSERT_NE(c, nullptr);
    const auto s3 = vtest::screen_snapshot();
    EXPECT_EQ(g->next, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, c);

    // Opens across the lower edge of b, which ends at y 214, and closes again; the boxes beneath
    // must look as before.
    window* d = open_text(400, 200, 5, 1, 15, 2, 255);
    ASSERT_NE(d, nullptr);
    win_close(&d);
    EXPECT_EQ(vtest::count_differences(s3, vtest::screen_snapshot()), 0);
    win_close(&c);
    win_close(&b);
    // s1 was taken with a open and b not yet, so what b covered of both a and the graph must be
    // back.
    EXPECT_EQ(vtest::count_differences(s1, vtest::screen_snapshot()), 0);
    EXPECT_EQ(a->next, nullptr);
    win_close(&a);
    EXPECT_EQ(vtest::count_differences(s0, vtest::screen_snapshot()), 0);
    EXPECT_EQ(g->next, nullptr);
    win_close(&g);
    EXPECT_EQ(alloc_count, 0);
}

TEST_F(SaveUnder, ABoxClosedOutOfOrderLeavesTheChainSound) {
    // Boxes are meant to close innermost first; one closed early must still
    // leave no released record in the chain.
    vtest::boot("", false);
    vtest::init();
    window* g = open_graph();
    window* a = open_text(112, 100, 20, 2, 15, 1, 255);
    window* b = open_text(300, 200, 20, 2, 15, 4, 255);
    ASSERT_NE(b, nullptr);
    // Closing a while b comes after it must join g to b. The two do not overlap, a ending at y 124
    // and b starting at 200, so putting back a's image does not harm b's picture.
    win_close(&a);
    EXPECT_EQ(g->next, b);
    // Opening one more box shows that the end of the chain can still be reached after a was taken
    // out of the middle.
    window* c = open_text(120, 150, 10, 1, 15, 2, 255);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(b->next, c);
    win_close(&c);
    win_close(&b);
    EXPECT_EQ(g->next, nullptr);
    win_close(&g);
    EXPECT_EQ(save_stack, nullptr);
    EXPECT_EQ(alloc_count, 0);
}

class WinClose : public vtest::Context {};

// The base has no saved image, so closing it paints its rectangle black and does not bring back
// the colour 9 that lay under it.
TEST_F(WinClose, TheBaseBlanksItsAreaFrameIncluded) {
    vtest::boot("", false);
    vtest::init();
    // A neighbour just outside the graph must keep its colour.
    machine::set_colour(9);
    machine::rectangle(machine::Shape::Filled, lx(270), ly(40), lx(639), ly(340));
    window* g = open_graph();
    ASSERT_NE(g, nullptr);
    machine::set_colour(14);
    machine::move_to(lx(290), ly(60));
    machine::line_to(lx(500), ly(200));
    win_close(&g);
    EXPECT_EQ(save_stack, nullptr);
    EXPECT_TRUE(vtest::rect_is_colour(282, 48, 639, 325, 0));
    // One pixel outside on the left, top and bottom. The right side has no neighbour, as the graph
    // ends on the last screen column.
    EXPECT_EQ(vtest::colour_at(281, 100), 9);
    EXPECT_EQ(vtest::colour_at(300, 47), 9);
    EXPECT_EQ(vtest::colour_at(300, 326), 9);
}

// Without save-under, closing releases the record but leaves the window's picture standing; a
// caller that wants it gone has to redraw.
TEST_F(WinClose, WindowsWithoutSaveUnderRestoreNothing) {
    vtest::boot("", false);
    vtest::init();
    window* w = open_text(10, 30, 10, 2, 15, 1, 0);
    ASSERT_NE(w, nullptr);
    const auto shown = vtest::screen_snapshot();
    EXPECT_EQ(win_close(&w), 255);
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(vtest::count_differences(shown, vtest::screen_snapshot()), 0);
    EXPECT_EQ(alloc_count, 0);
}

// The argument is the address of a pointer that holds null, not a null address. Since closing sets
// the pointer to null, a second close through it has no effect.
TEST_F(WinClose, ANullPointerChangesNothing) {
    vtest::boot("", true);
    vtest::init();
    window* g = open_graph();
    const auto before = vtest::screen_snapshot();
    const int hidden = machine::hide_counter();
    window* none = nullptr;
    EXPECT_EQ(win_close(&none), 255);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
    EXPECT_EQ(machine::hide_counter(), hidden);
    EXPECT_EQ(save_stack, g);
    win_close(&g);
}

TEST_F(WinClose, ADamagedHeapRingsOnceAndStillCloses) {
    vtest::boot("", false);
    vtest::init();
    window* w = open_text(10, 30, 10, 2, 15, 1, 0);
    ASSERT_NE(w, nullptr);
    // Set after opening, so that win_close meets the damage and not win_open. The return value is
    // the same 255 as for a normal close; the bell is the one sign of trouble.
    machine::mem_set_heap_damaged(true);
    EXPECT_EQ(win_close(&w), 255);
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(machine::console_bell_count(), 1u);
    machine::mem_set_heap_damaged(false);
}

TEST_F(WinOpen, OutOfMemory) {
    struct Case {
        const char* what;
        // 0 makes the window record fail; 1 lets the record through and fails the saved image,
        // after which the record has to be released again.
        long successes;  // allocations that succeed before the failing one
        int16_t save_under;
    };
    const Case cases[] = {
        {"no record", 0, 0},
        {"no record for a save-under box", 0, 255},
        {"no saved image", 1, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::boot("", true);
        vtest::init();
        // Opened while memory is still available. The failing box then has a chain it could
        // damage, and as it is not the base it needs an image.
        window* g = open_graph();
        ASSERT_NE(g, nullptr);
        const auto before = vtest::screen_snapshot();
        const int32_t allocated = alloc_count;
        const int hidden = machine::hide_counter();
        machine::mem_fail_after(c.successes);
        window* w = open_text(112, 100, 50, 3, 1, 4, c.save_under);
        // Lifts the limit, so that the box opened further down succeeds.
        machine::mem_fail_after(-1);
        EXPECT_EQ(w, nullptr);
        EXPECT_EQ(machine::console_bell_count(), 1u);
        EXPECT_EQ(alloc_count, allocated);
        EXPECT_EQ(g->next, nullptr) << "the failed box is not left in the chain";
        EXPECT_EQ(machine::hide_counter(), hidden);
        EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
        // The chain still works.
        window* box = open_text(112, 100, 50, 3, 1, 4, 255);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(g->next, box);
        win_close(&box);
        win_close(&g);
    }
}

class WinClear : public vtest::Context {};

TEST_F(WinClear, KeepsTheFrameOfATextWindow) {
    vtest::boot("", false);
    vtest::init();
    window* t = open_text(0, 18, 32, 8, 1, 4, 0);
    window* g = open_graph();
    ASSERT_NE(t, nullptr);
    ASSERT_NE(g, nullptr);
    // Away from 0, 0, so that a cursor reset by the clearing would be noticed.
    t->cur_col = 7;
    t->cur_row = 2;
    EXPECT_EQ(win_clear(t, 14), 255);
    // 32 x 8 cells from (0, 18) put the frame at 0 and 8 * 32 + 8 = 264 across, and at 18 and 18 +
    // 64 + 8 = 90 down. The fill must stay one pixel inside it.
    EXPECT_TRUE(vtest::rect_border_colour(0, 18, 264, 90, 1));
    EXPECT_TRUE(vtest::rect_is_colour(1, 19, 263, 89, 14));
    EXPECT_EQ(t->cur_col, 7) << "the cursor stays";
    EXPECT_EQ(t->cur_row, 2);

    // The graph window: everything inside its one-pixel frame.
    EXPECT_EQ(win_clear(g, 6), 255);
    EXPECT_TRUE(vtest::rect_border_colour(282, 48, 639, 325, 4));
    EXPECT_TRUE(vtest::rect_is_colour(283, 49, 638, 324, 6));
    EXPECT_EQ(win_clear(nullptr, 3), 0);
    win_close(&g);
    win_close(&t);
}

TEST_F(WinClear, AnOvalClearsInsideItsEllipse) {
    vtest::boot("", false);
    vtest::init();
    window* o = open_text(456, 120, 6, 1, 15, 4, 0, WS_OVAL);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(win_clear(o, 2), 255);
    // The oval runs from (456, 120) to (512, 136) with its centre at (484, 128). This point lies 4
    // pixels to the right, still near enough to the middle for the frame to be found straight
    // above it at y 120.
    EXPECT_EQ(vtest::colour_at(456 + 32, 120 + 8), 2);
    EXPECT_EQ(vtest::colour_at(456 + 32, 120), 15) << "the frame stays";
    EXPECT_EQ(vtest::colour_at(457, 121), 0) << "the corner outside the ellipse";
    win_close(&o);
}

class WindowRoutines : public vtest::Context {};

// Compares the counter after each call and not just at the end, so that two errors which cancel
// each other are still seen.
TEST_F(WindowRoutines, KeepThePointerHidingBalanced) {
    vtest::boot("", true);
    vtest::init();
    const int hidden = machine::hide_counter();
    window* g = open_graph();
    EXPECT_EQ(machine::hide_counter(), hidden);
    window* t = open_text(112, 100, 50, 3, 1, 4, 255);
    EXPECT_EQ(machine::hide_counter(), hidden);
    win_clear(t, 2);
    EXPECT_EQ(machine::hide_counter(), hidden);
    win_close(&t);
    EXPECT_EQ(machine::hide_counter(), hidden);
    win_close(&g);
    EXPECT_EQ(machine::hide_counter(), hidden);
}

class PixelHelpers : public vtest::Context {};

// screen_pixel takes screen pixels, without the lx and ly conversion; (639, 349) is the last one.
// Reading 0 at (11, 20) shows that the pixel beside it is not picked up.
TEST_F(PixelHelpers, ScreenPixelAndInk) {
    vtest::boot("", false);
    vtest::init();
    machine::set_pixel(10, 20, 13);
    machine::set_pixel(639, 349, 7);
    EXPECT_EQ(screen_pixel(10, 20), 13);
    EXPECT_EQ(screen_pixel(639, 349), 7);
    EXPECT_EQ(screen_pixel(11, 20), 0);

    struct Case {
        int16_t colour;
        int16_t ink;
    };
    // Of the colours tried, 0 and 12 are not ink, so a check for non-zero alone would fail on 12.
    const Case cases[] = {{0, 0}, {12, 0}, {15, 1}, {4, 1}, {13, 1}, {1, 1}, {8, 1}, {11, 1}};
    for (const Case& c : cases) EXPECT_EQ(pixel_is_ink(c.colour), c.ink) << c.colour;
}

}  // namespace
