// The window manager: window records, opening with the zoom animation,
// clearing, closing with the save-under stack, and two pixel helpers of the
// screen dump.
#pragma once

#include <cstdint>

#include "core/colours.h"
#include "core/screen.h"

constexpr uint8_t WS_PLAIN = 0;
constexpr uint8_t WS_TEXT = 1;
constexpr uint8_t WS_OVAL = 2;

struct window {
    window* next;        // next of the save-under chain
    int16_t save_under;  // 255 or 0
    uint8_t style;
    int16_t left, top, right, bottom;  // inner area, logical coordinates
    double wx_min, wy_min, wx_max, wy_max;
    double x_per_px, y_per_px;  // 0: no scale yet
    uint16_t max_col, max_row;
    uint16_t cur_row, cur_col;
    int32_t save_size;
    int16_t save_x, save_y;
    uint8_t* save_image;
};

// What a window is opened as.  Callers write it with the fields named
// (window_spec{.style = WS_TEXT, .x1 = lx(192), ...}), so that a call shows
// which number is a corner, which a size and which a colour.  Corners are
// logical coordinates.  A plain window is given both corners; a text or oval
// window its top-left corner and its size in character cells, from which
// the other corner is computed.  A field left out is 0.
struct window_spec {
    uint8_t style = WS_PLAIN;
    int16_t x1 = 0, y1 = 0;      // the top-left corner
    int16_t x2 = 0, y2 = 0;      // the bottom-right corner, WS_PLAIN only
    int16_t cols = 0, rows = 0;  // the text area, WS_TEXT and WS_OVAL only
    int16_t frame = BLACK;
    int16_t background = BLACK;
    // 255: the window keeps what it covers and puts it back when it is
    // closed (the first such window is the base of the save-under stack).
    int16_t save_under = 0;
};

// Null when the window could not be opened.
window* win_open(const window_spec& spec);
// Closes *place (null accepted) and sets it to null; 255.
int16_t win_close(window** place);
int16_t win_clear(window* w, int16_t colour);
// Colour of a screen pixel of page 0, read through the video BIOS.
int16_t screen_pixel(int16_t col, int16_t row);
// 1 unless the colour is black or light red: the screen dump prints every
// other colour.
int16_t pixel_is_ink(int16_t colour);
// The error box every window operation shows when it is given no window:
// "No window ptr in <name>".  Returns 0, that operation's result.
int16_t no_window(const char* name);

// The window's rectangle (its inner area, logical coordinates) for the
// pointer tests of the wait loops, whose pointer is logical too.
inline screen_rect window_rect(const window* w) {
    return screen_rect{w->left, w->top, w->right, w->bottom};
}
