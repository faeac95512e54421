// World coordinates: scale_grafwin, clip, and the primitives as they land on
// the screen.

#include "gfx/world.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/state.h"
#include "gfx/window.h"
#include "support/context.h"
#include "support/harness.h"
#include "support/screen.h"

namespace {

// A window record that was never opened: its inner area is (left, top) to
// (right, bottom) in logical pixels.  Enough for the routines that only do
// arithmetic on the record.
window bare_window(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    // The empty braces value-initialise the record, so fields not set below, such as the world
    // range and the units per pixel, do not start as stack garbage.
    window w{};
    w.style = WS_PLAIN;
    w.left = left;
    w.top = top;
    w.right = right;
    w.bottom = bottom;
    return w;
}

// World 0..10 in both directions over 100 pixels each (0.1 per pixel).
window ten_by_ten() {
    window w = bare_window(0, 0, 100, 100);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so do
    // not compile in a function that returns a window. The scale comes out as 10 units / 100
    // pixels = 0.1 in both directions.
    EXPECT_EQ(scale_grafwin(&w, 0, 0, 10, 10), 255);
    return w;
}

class ScaleGrafwin : public vtest::Context {};

// The scale is the world range divided by the window's extent in pixels: 25 / 200 = 0.125 across
// and 100 / 100 = 1.0 down in the first row. Equal ends are accepted with 255 and give 0 / 200 =
// 0, which the drawing routines must then cope with.
TEST_F(ScaleGrafwin, StoresRangeAndUnitsPerPixel) {
    struct Case {
        const char* what;
        double x_min, y_min, x_max, y_max;
        int16_t result;
        double x_per_px, y_per_px;
    };
    const Case cases[] = {
        {"x 0..25 over 200 columns", 0, 0, 25, 100, 255, 0.125, 1.0},
        {"negative ranges", -50, -20, 50, -10, 255, 0.5, 0.1},
        {"equal x ends give a zero scale", 3, 0, 3, 10, 255, 0.0, 0.1},
        {"equal y ends give a zero scale", 0, 7, 10, 7, 255, 0.05, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The window is deliberately not at the origin. Its extent is 210 - 10 = 200 by 120 - 20 =
        // 100, so a scale computed from right or bottom alone would give 25 / 210 and fail.
        window w = bare_window(10, 20, 210, 120);
        ASSERT_EQ(scale_grafwin(&w, c.x_min, c.y_min, c.x_max, c.y_max), c.result);
        EXPECT_DOUBLE_EQ(w.wx_min, c.x_min);
        EXPECT_DOUBLE_EQ(w.wy_min, c.y_min);
        EXPECT_DOUBLE_EQ(w.wx_max, c.x_max);
        EXPECT_DOUBLE_EQ(w.wy_max, c.y_max);
        EXPECT_DOUBLE_EQ(w.x_per_px, c.x_per_px);
        EXPECT_DOUBLE_EQ(w.y_per_px, c.y_per_px);
    }
}

// Only a maximum below its minimum is refused, even by as little as 0.001 as in the second row;
// equal ends are covered by the test before.
TEST_F(ScaleGrafwin, ReversedRangeIsRefusedAndChangesNothing) {
    struct Case {
        const char* what;
        double x_min, y_min, x_max, y_max;
    };
    const Case cases[] = {
        {"x reversed", 5, 0, 4, 10},
        {"y reversed", 0, 10, 10, 9.999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from a valid scale so that a partial update shows. If the x range were stored
        // before y was checked, the second row could not be told from a clean refusal by the
        // result 0 alone.
        window w = ten_by_ten();
        EXPECT_EQ(scale_grafwin(&w, c.x_min, c.y_min, c.x_max, c.y_max), 0);
        EXPECT_DOUBLE_EQ(w.wx_min, 0);
        EXPECT_DOUBLE_EQ(w.wx_max, 10);
        EXPECT_DOUBLE_EQ(w.wy_min, 0);
        EXPECT_DOUBLE_EQ(w.wy_max, 10);
        EXPECT_DOUBLE_EQ(w.x_per_px, 0.1);
        EXPECT_DOUBLE_EQ(w.y_per_px, 0.1);
    }
}

class Clip : public vtest::Context {};

// clip answers 1 or 0 and moves the ends through its pointers. A line that is cut keeps its
// direction, so the first end stays the first; a line that is refused must come back with the ends
// it was given.
TEST_F(Clip, CutsLinesToTheWorldRectangle) {
    struct Case {
        const char* what;
        double x1, y1, x2, y2;
        // 1 if some part is left to draw, 0 if the line is to be skipped.
        int16_t visible;
        double cx1, cy1, cx2, cy2;  // the ends afterwards
    };
    const Case cases[] = {
        {"right end beyond the right edge", 5, 5, 15, 5, 1, 5, 5, 10, 5},
        {"diagonal through two corners, caught by bottom and top", -5, -5, 15, 15, 1, 0, 0, 10, 10},
        {"first end to the top edge, second to the right edge", -5, 20, 20, -5, 1, 5, 10, 10, 5},
        {"both ends above", -50, 20, 50, 30, 0, -50, 20, 50, 30},
        {"both ends below", 3, -1, 4, -2, 0, 3, -1, 4, -2},
        {"both ends left", -3, 1, -1, 9, 0, -3, 1, -1, 9},
        {"left to above, passing outside the top-left corner", -5, 5, 5, 20, 0, -5, 5, 5, 20},
        {"wholly inside comes back unchanged", 1, 2, 8, 9, 1, 1, 2, 8, 9},
        {"vertical through the window", 3, -5, 3, 15, 1, 3, 0, 3, 10},
        {"vertical beside the window", 12, -5, 12.05, 15, 0, 12, -5, 12.05, 15},
        {"within one pixel row keeps its heights", -5, 5, 15, 5.05, 1, 0, 5, 10, 5.05},
        {"within one row, starting above the window", -5, 10.05, 15, 9.98, 0, -5, 10.05, 15, 9.98},
        {"ends reversed: right to left", 15, 5, -5, 5, 1, 10, 5, 0, 5},
        {"steep line cut at bottom and top", 4, -10, 6, 20, 1, 4 + 2.0 / 3, 0, 4 + 2.0 * 2 / 3, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 0.1 units per pixel matter here: ends less than 0.1 apart in height count as one
        // pixel row. From 5 to 5.05 the cut moves only x, to 0 and 10, and leaves the heights
        // alone, where interpolation would give 5.0125 and 5.0375.
        window w = ten_by_ten();
        // Working copies, since clip writes its results over the ends it is given.
        double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        ASSERT_EQ(clip(&w, &x1, &y1, &x2, &y2), c.visible);
        // The cuts are computed by division, so they are compared with a small tolerance. The
        // steep line climbs 30 over a width of 2, a slope of 15, and reaches y = 0 at x = 4 + 10 /
        // 15 and y = 10 at x = 4 + 20 / 15.
        EXPECT_NEAR(x1, c.cx1, 1e-12);
        EXPECT_NEAR(y1, c.cy1, 1e-12);
        EXPECT_NEAR(x2, c.cx2, 1e-12);
        EXPECT_NEAR(y2, c.cy2, 1e-12);
    }
}

}  // namespace

// ---- on the screen ----------------------------------------------------------

namespace {

constexpr int WHITE = 15;
// Screen position of logical (0, 0). Logical y grows downwards like screen y, so negative values
// lie above this point.
constexpr int kOriginX = 319;
constexpr int kOriginY = 174;

// A window record over logical (0, -100) to (200, 0) of a blank screen:
// screen columns 319 to 519, rows 74 to 174.
window screen_window(double x_min, double y_min, double x_max, double y_max) {
    // The window's bottom left corner is the logical origin, and it spans 200 columns by 100 rows.
    // World y grows upwards, so y_min belongs to the bottom row.
    window w = bare_window(0, -100, 200, 0);
    EXPECT_EQ(scale_grafwin(&w, x_min, y_min, x_max, y_max), 255);
    return w;
}

// Screen pixel of column c, row r of screen_window.
int col_x(int c) {
    // Column 0 is the left edge and column 200 the right edge, both inside the window; 201 is the
    // first column beyond it.
    return kOriginX + c;
}
int row_y(int r) {
    // Row 0 is the top edge, at screen row 74, and row 100 the bottom edge, at 174. Row -1 is the
    // last one above the window.
    return kOriginY - 100 + r;
}

long white_on_screen() {
    // Counts over the whole 640 by 350 screen, so a stray pixel outside the window spoils the
    // total too.
    return vtest::count_colour(0, 0, 639, 349, WHITE);
}

// Boots and initialises before each test to get a blank screen. Tests that need a fresh screen for
// each table row repeat the two calls in their loop.
class WorldScreen : public testing::Test {
  protected:
    void SetUp() override {
        vtest::boot("", /*mouse=*/false);
        vtest::init();
    }
};

TEST_F(WorldScreen, PointsMapToTheNearestPixel) {
    // x 0..25 over 200 columns (0.125 a column), y 0..10 over 100 rows.
    struct Case {
        double x, y;
        int col, row;
    };
    const Case cases[] = {
        {0.0625, 5, 1, 50},    // 0.5 + 0.5 = 1.0
        {0.06, 5, 0, 50},      // 0.48 + 0.5 = 0.98
        {25, 10, 200, 0},      // the top-right corner: right and top
        {0, 0, 0, 100},        // the bottom-left corner: left and bottom
        {12.5, 2.5, 100, 75},  //
        {3, 9.96, 24, 0},      // 0.4 rows below the top rounds up to it
        {3, 9.94, 24, 1},      // 0.6 rows below rounds down to the next
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        // Clears away the point of the previous row; otherwise the count of exactly one white
        // pixel would fail from the second row on.
        vtest::boot("", /*mouse=*/false);
        vtest::init();
        window w = screen_window(0, 0, 25, 10);
        EXPECT_EQ(win_point(&w, c.x, c.y, WHITE), 255);
        EXPECT_EQ(vtest::colour_at(col_x(c.col), row_y(c.row)), WHITE);
        EXPECT_EQ(white_on_screen(), 1);
    }
}

// A point outside is no error: the call still returns 255 and simply draws nothing. The check has
// to come before rounding, because 25.001 is only 0.008 of a column too far and would otherwise
// land on the edge column 200.
TEST_F(WorldScreen, PointsOutsideTheWorldRectangleAreNotDrawn) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x, y;
    };
    // Comparisons with a NaN are false, so a test for "below minimum or above maximum" would let
    // one through. The infinities must be stopped before they are converted to a pixel number.
    const Case cases[] = {{25.001, 5}, {-0.001, 5}, {5, 10.001}, {5, -0.001},
                          {nan, 5},    {5, nan},    {inf, 5},    {5, -inf}};
    window w = screen_window(0, 0, 25, 10);
    for (const Case& c : cases) {
        EXPECT_EQ(win_point(&w, c.x, c.y, WHITE), 255);
    }
    // One count after the loop is enough, since nothing in the table may leave a pixel.
    EXPECT_EQ(white_on_screen(), 0);
}

TEST_F(WorldScreen, LinesAreDrawnOnlyInsideTheWindow) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double x1, y1, x2, y2;
        // The exact count of white pixels, or -1 to leave it unchecked. The first row is cut to x
        // 5 to 10, which is columns 100 to 200 with both ends included: 101 pixels.
        long pixels;
        // A column of -1 means that no pixel is required, as for the lines that are not drawn.
        int end_col, end_row;  // one pixel that must be drawn
    };
    // x 0..10 over 200 columns, y 0..10 over 100 rows.
    const Case cases[] = {
        {"cut at the right edge", 5, 5, 15, 5, 101, 200, 50},
        {"cut at two corners", -5, -5, 15, 15, -1, 200, 0},
        {"wholly outside", -5, 12, 15, 20, 0, -1, -1},
        {"an end that is not a number", 1, 1, nan, 5, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::boot("", /*mouse=*/false);
        vtest::init();
        window w = screen_window(0, 0, 10, 10);
        EXPECT_EQ(win_line(&w, c.x1, c.y1, c.x2, c.y2, WHITE), 255);
        if (c.pixels >= 0) {
            EXPECT_EQ(white_on_screen(), c.pixels);
        }
        if (c.end_col >= 0) {
            EXPECT_EQ(vtest::colour_at(col_x(c.end_col), row_y(c.end_row)), WHITE);
        }
        // Nothing right of the window or above it.
        EXPECT_EQ(vtest::count_colour(col_x(201), 0, 639, 349, WHITE), 0);
        EXPECT_EQ(vtest::count_colour(0, 0, 639, row_y(-1), WHITE), 0);
    }
}

TEST_F(WorldScreen, RectangleSidesAreClippedOneByOne) {
    window w = screen_window(0, 0, 10, 10);
    // The top side lies above the window: the other three are drawn, the
    // two upright ones up to the top edge.
    EXPECT_EQ(win_rect(&w, 2, 2, 8, 15, WHITE, 0), 255);
    // One world unit is 20 columns or 10 rows, so x 2 and 8 are columns 40 and 160, and y 2 is row
    // 100 - 20 = 80.
    EXPECT_EQ(vtest::colour_at(col_x(40), row_y(0)), WHITE);    // left side at the top edge
    EXPECT_EQ(vtest::colour_at(col_x(160), row_y(0)), WHITE);   // right side at the top edge
    EXPECT_EQ(vtest::colour_at(col_x(100), row_y(80)), WHITE);  // bottom side
    // Pulling the top side down to the edge instead of dropping it would paint this pixel.
    EXPECT_EQ(vtest::colour_at(col_x(100), row_y(0)), 0);       // no top side
    EXPECT_EQ(vtest::colour_at(col_x(100), row_y(40)), 0);      // not filled
}

TEST_F(WorldScreen, FilledRectanglePaintsItsInside) {
    window w = screen_window(0, 0, 10, 10);
    // The last argument selects filling: 255 here, 0 in the outline test.
    EXPECT_EQ(win_rect(&w, 2, 2, 8, 6, WHITE, 255), 255);
    // Inside: columns 41 to 159, rows 41 to 79.
    EXPECT_TRUE(vtest::rect_is_colour(col_x(40), row_y(40), col_x(160), row_y(80), WHITE));
    EXPECT_EQ(vtest::colour_at(col_x(100), row_y(30)), 0);
    // Outline and inside together: columns 40 to 160 are 121 and rows 40 to 80 are 41, so nothing
    // is painted beyond the border.
    EXPECT_EQ(white_on_screen(), 121L * 41L);
}

TEST_F(WorldScreen, EllipseIsInscribedInItsBox) {
    window w = screen_window(0, 0, 10, 10);
    EXPECT_EQ(win_ell(&w, 2, 2, 8, 8, WHITE), 255);
    // The ellipse must touch the left and right sides of its box. The whole side is searched, so
    // the test does not depend on the exact row where rounding puts the contact.
    EXPECT_GT(vtest::count_colour(col_x(40), row_y(20), col_x(40), row_y(80), WHITE), 0);
    EXPECT_GT(vtest::count_colour(col_x(160), row_y(20), col_x(160), row_y(80), WHITE), 0);
    EXPECT_EQ(vtest::colour_at(col_x(100), row_y(50)), 0);
    // The count inside the box equals the count on the whole screen, so no pixel lies outside the
    // box.
    EXPECT_EQ(vtest::count_colour(col_x(40), row_y(20), col_x(160), row_y(80), WHITE),
              white_on_screen());
}

// With a zero scale, a conversion to pixels would divide by zero, so each primitive has to return
// 255 without drawing.
TEST_F(WorldScreen, ZeroScaleDrawsNothing) {
    struct Case {
        const char* what;
        double x_min, y_min, x_max, y_max;
    };
    const Case cases[] = {
        {"x minimum equals x maximum", 3, 0, 3, 10},
        {"y minimum equals y maximum", 0, 4, 10, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window w = screen_window(c.x_min, c.y_min, c.x_max, c.y_max);
        EXPECT_EQ(win_line(&w, 0, 0, 10, 10, WHITE), 255);
        // This line and the next run exactly along the collapsed range, x = 3 or y = 4, so
        // clipping alone would not reject them.
        EXPECT_EQ(win_line(&w, 3, 0, 3, 10, WHITE), 255);
        EXPECT_EQ(win_line(&w, 0, 4, 10, 4, WHITE), 255);
        EXPECT_EQ(win_point(&w, 3, 4, WHITE), 255);
        EXPECT_EQ(win_rect(&w, 1, 1, 9, 9, WHITE, 255), 255);
        EXPECT_EQ(win_ell(&w, 1, 1, 9, 9, WHITE), 255);
        EXPECT_EQ(white_on_screen(), 0);
    }
}

class WorldNullWindow : public vtest::Context {};

TEST_F(WorldNullWindow, EachOperationNamesItselfAndFails) {
    struct Case {
        const char* message;
        // A plain function pointer; the lambdas in the table capture nothing and therefore convert
        // to it.
        int16_t (*call)();
    };
    const Case cases[] = {
        {"No window ptr in scale_grafwin()", [] { return scale_grafwin(nullptr, 0, 0, 1, 1); }},
        {"No window ptr in win_line()", [] { return win_line(nullptr, 0, 0, 1, 1, 15); }},
        {"No window ptr in win_point()", [] { return win_point(nullptr, 0, 0, 15); }},
        {"No window ptr in win_rect()", [] { return win_rect(nullptr, 0, 0, 1, 1, 15, 0); }},
        {"No window ptr in win_ell()", [] { return win_ell(nullptr, 0, 0, 1, 1, 15); }},
        {"No window ptr in clip()",
         [] {
             // Real variables, so that the window is the only null pointer passed.
             double a = 0, b = 0, c = 1, d = 1;
             return clip(nullptr, &a, &b, &c, &d);
         }},
    };
    for (const Case& c : cases) vtest::expect_null_window_box(c.message, c.call);
}

}  // namespace
