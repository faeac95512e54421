// World coordinates of a window and the primitives that draw in them.
//
//   scale_grafwin   gives a window its world rectangle and its scale
//   win_line        a line, cut to the world rectangle by clip
//   win_point       one pixel, inside the world rectangle only
//   win_rect        four clipped sides, optionally flood-filled
//   win_ell         an ellipse outline in a box, not clipped
//   clip            cuts a line to the world rectangle
//
// The world-to-pixel mapping itself is world_to_pixel (pixel_map.cpp), which
// refuses any point that has no 16-bit pixel; a refused end draws nothing.

#include "gfx/world.h"

#include <cmath>

#include "core/state.h"
#include "gfx/pointer.h"
#include "gfx/window.h"
#include "machine/display.h"

int16_t scale_grafwin(window* w, double x_min, double y_min, double x_max, double y_max) {
    if (w == nullptr) return no_window("scale_grafwin()");
    if (x_min > x_max || y_min > y_max) return 0;
    w->wx_min = x_min;
    w->wy_min = y_min;
    w->wx_max = x_max;
    w->wy_max = y_max;
    // The pixel extents are 16-bit differences.  No window that win_open
    // accepts is a single column or row wide, but a zero extent must give a
    // zero scale (nothing drawn) rather than a division by zero.
    auto cols = static_cast<int16_t>(w->right - w->left);
    auto rows = static_cast<int16_t>(w->bottom - w->top);
    w->x_per_px = cols == 0 ? 0.0 : std::fabs((x_max - x_min) / cols);
    w->y_per_px = rows == 0 ? 0.0 : std::fabs((y_max - y_min) / rows);
    return 255;
}

int16_t clip(window* w, double* x1, double* y1, double* x2, double* y2) {
    if (w == nullptr) return no_window("clip()");
    double ax = *x1;
    double ay = *y1;
    double bx = *x2;
    double by = *y2;
    const double xmin = w->wx_min;
    const double xmax = w->wx_max;
    const double ymin = w->wy_min;
    const double ymax = w->wy_max;

    if ((ax < xmin && bx < xmin) || (ax > xmax && bx > xmax) || (ay < ymin && by < ymin) ||
        (ay > ymax && by > ymax)) {
        return 0;
    }

    double y_left = 0.0;
    double y_right = 0.0;
    double x_bottom = 0.0;
    double x_top = 0.0;
    bool left = false;
    bool right = false;
    bool bottom = false;
    bool top = false;

    if (std::fabs(by - ay) <= w->y_per_px) {
        // Within one pixel row: treated as horizontal.
        if (ay < ymin || ay > ymax) return 0;
        y_left = ay;
        y_right = by;
        left = right = true;
    } else if (std::fabs(bx - ax) <= w->x_per_px) {
        // Within one pixel column: treated as vertical.
        if (ax < xmin || ax > xmax) return 0;
        x_bottom = ax;
        x_top = bx;
        bottom = top = true;
    } else {
        // Only a window whose scale is not a number gets here with equal x
        // (or equal y); such a line has no slope and is not drawn.
        if (bx == ax || by == ay) return 0;
        const double m = (by - ay) / (bx - ax);
        y_left = xmin * m + ay - m * ax;
        y_right = xmax * m + ay - m * ax;
        x_bottom = ymin / m + ax - ay / m;
        x_top = ymax / m + ax - ay / m;
        // The sides take strict crossings and the bottom and top inclusive
        // ones, so a line through a corner is caught by the bottom or top.
        left = ymin < y_left && y_left < ymax;
        right = ymin < y_right && y_right < ymax;
        bottom = xmin <= x_bottom && x_bottom <= xmax;
        top = xmin <= x_top && x_top <= xmax;
        if (!left && !right && !bottom && !top) return 0;
    }

    // Each move sees the ends as the earlier moves left them.
    if (left) {
        if (ax < xmin) {
            ax = xmin;
            ay = y_left;
        } else if (bx < xmin) {
            bx = xmin;
            by = y_left;
        }
    }
    if (right) {
        if (ax > xmax) {
            ax = xmax;
            ay = y_right;
        } else if (bx > xmax) {
            bx = xmax;
            by = y_right;
        }
    }
    if (bottom) {
        if (ay < ymin) {
            ax = x_bottom;
            ay = ymin;
        } else if (by < ymin) {
            bx = x_bottom;
            by = ymin;
        }
    }
    if (top) {
        if (ay > ymax) {
            ax = x_top;
            ay = ymax;
        } else if (by > ymax) {
            bx = x_top;
            by = ymax;
        }
    }

    *x1 = ax;
    *y1 = ay;
    *x2 = bx;
    *y2 = by;
    return 1;
}

int16_t win_line(window* w, double x1, double y1, double x2, double y2, int16_t colour) {
    if (w == nullptr) return no_window("win_line()");
    if (clip(w, &x1, &y1, &x2, &y2) == 0) return 255;
    int16_t px1 = 0;
    int16_t py1 = 0;
    int16_t px2 = 0;
    int16_t py2 = 0;
    if (world_to_pixel(w, x1, y1, &px1, &py1) == 0) return 255;
    if (world_to_pixel(w, x2, y2, &px2, &py2) == 0) return 255;
    mouse_hide();
    machine::set_colour(colour);
    machine::move_to(px1, py1);
    machine::line_to(px2, py2);
    mouse_show();
    return 255;
}

int16_t win_point(window* w, double x, double y, int16_t colour) {
    if (w == nullptr) return no_window("win_point()");
    // Written as negations so that a coordinate that is not a number is
    // outside too.
    if (!(x >= w->wx_min && x <= w->wx_max && y >= w->wy_min && y <= w->wy_max)) return 255;
    int16_t px = 0;
    int16_t py = 0;
    if (world_to_pixel(w, x, y, &px, &py) == 0) return 255;
    mouse_hide();
    machine::set_colour(colour);
    machine::set_pixel_logical(px, py);
    mouse_show();
    return 255;
}

int16_t win_rect(window* w, double x1, double y1, double x2, double y2, int16_t colour,
                 int16_t fill) {
    if (w == nullptr) return no_window("win_rect()");
    win_line(w, x1, y1, x1, y2, colour);
    win_line(w, x1, y2, x2, y2, colour);
    win_line(w, x2, y2, x2, y1, colour);
    win_line(w, x2, y1, x1, y1, colour);
    if (fill == 0) return 255;
    int16_t px = 0;
    int16_t py = 0;
    const double cx = x1 + std::fabs(x2 - x1) / 2;
    const double cy = y1 + std::fabs(y2 - y1) / 2;
    if (world_to_pixel(w, cx, cy, &px, &py) == 0) return 255;
    mouse_hide();
    machine::set_solid_fill();
    machine::set_colour(colour);
    machine::flood_fill(px, py, colour);
    mouse_show();
    return 255;
}

int16_t win_ell(window* w, double x1, double y1, double x2, double y2, int16_t colour) {
    if (w == nullptr) return no_window("win_ell()");
    int16_t px1 = 0;
    int16_t py1 = 0;
    int16_t px2 = 0;
    int16_t py2 = 0;
    if (world_to_pixel(w, x1, y1, &px1, &py1) == 0) return 255;
    if (world_to_pixel(w, x2, y2, &px2, &py2) == 0) return 255;
    mouse_hide();
    machine::set_colour(colour);
    machine::ellipse(machine::Shape::Outline, px1, py1, px2, py2);
    mouse_show();
    return 255;
}
