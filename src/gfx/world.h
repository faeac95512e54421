// World coordinates of a window, the drawing primitives in world units and
// line clipping.
#pragma once

#include <cstdint>

struct window;

// The mapping every primitive (and win_char) uses from world units to the
// window's logical pixels.  Returns 255 with the pixel stored; 0 when the
// window has no scale in either direction or the pixel is not representable
// (NaN, infinite or out of the 16-bit range): then nothing may be drawn.
int16_t world_to_pixel(const window* w, double x, double y, int16_t* px, int16_t* py);

int16_t scale_grafwin(window* w, double x_min, double y_min, double x_max, double y_max);
int16_t win_line(window* w, double x1, double y1, double x2, double y2, int16_t colour);
int16_t win_point(window* w, double x, double y, int16_t colour);
int16_t win_rect(window* w, double x1, double y1, double x2, double y2, int16_t colour,
                 int16_t fill);
int16_t win_ell(window* w, double x1, double y1, double x2, double y2, int16_t colour);
// 1 when part of the line is inside (ends moved onto the edges), else 0.
int16_t clip(window* w, double* x1, double* y1, double* x2, double* y2);
