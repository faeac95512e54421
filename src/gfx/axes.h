// Axis lines and tick scales with their labels.
#pragma once

#include <cstdint>

struct window;

// 255 with the three values stored; 0, storing nothing, when the range's
// ends scaled into the tick band do not fit 32-bit integers (no ticks).
int16_t nice_scale(double low, double high, double* first, double* major, double* minor);
// axis 1: x scale along the bottom edge; any other value: y scale.
int16_t win_dscales(window* w, int16_t colour, int16_t axis);
int16_t win_axes(window* w, int16_t colour);
