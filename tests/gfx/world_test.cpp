// World coordinates: scale_grafwin, clip, and the primitives as they land on
// the screen.

#include "gfx/world.h"

#include <gtest/gtest.h>


#include "app/state.h"
#include "gfx/window.h"

namespace {

// A window record that was never opened: its inner area is (left, top) to
// (right, bottom) in logical pixels.  Enough for the routines that only do
// arithmetic on the record.
window bare_window(int16_t left, int16_t top, int16_t right, int16_t bottom) {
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
    EXPECT_EQ(scale_grafwin(&w, 0, 0, 10, 10), 255);
    return w;
}

TEST(ScaleGrafwin, StoresRangeAndUnitsPerPixel) {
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

TEST(ScaleGrafwin, ReversedRangeIsRefusedAndChangesNothing) {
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

TEST(Clip, CutsLinesToTheWorldRectangle) {
    struct Case {
        const char* what;
        double x1, y1, x2, y2;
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
        window w = ten_by_ten();
        double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        ASSERT_EQ(clip(&w, &x1, &y1, &x2, &y2), c.visible);
        EXPECT_NEAR(x1, c.cx1, 1e-12);
        EXPECT_NEAR(y1, c.cy1, 1e-12);
        EXPECT_NEAR(x2, c.cx2, 1e-12);
        EXPECT_NEAR(y2, c.cy2, 1e-12);
    }
}

}  // namespace
