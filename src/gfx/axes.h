// Axis lines and tick scales with their labels.
#pragma once

#include <cstdint>

struct window;

// 255 with the three values stored; 0, storing nothing, when the range's
// ends scaled into the tick band do not fit 32-bit integers (no ticks).
int16_t nice_scale(double low, double high, double* first, double* major, double* minor);
// axis 1: x scale along the bottom edge; any other value: y scale.  Every
// major tick carries its label, unless the labels would touch or cross: then
// only every second, fifth, tenth, twentieth ... tick from the first does,
// the first of those that keeps each label clear of the next.
int16_t win_dscales(window* w, int16_t colour, int16_t axis);
int16_t win_axes(window* w, int16_t colour);
// Where a label of n characters goes under the world x value v, as the x
// scale places its labels (the plot's mean mark is labelled the same way):
// centred on v and kept inside the window's margins.  255 with the logical
// glyph point stored; 0 when that point has no 16-bit pixel, and the label
// is then left out.  The window must have a scale.
int16_t x_label_point(const window* w, double v, int32_t n, int16_t* px, int16_t* py);
