// The mapping from a window's world units to its logical pixels, shared by
// every drawing primitive and by the glyph placement of text windows.

#include "core/numconv.h"
#include "gfx/window.h"
#include "gfx/world.h"

namespace {

// Rounds one world offset to a pixel offset (halves up inside the window,
// as truncation toward zero after adding 0.5 does) and adds the window edge.
// False when the result is no 16-bit pixel: then nothing may be drawn.
bool map_axis(double offset_world, double per_px, int16_t edge, int16_t* out) {
    int32_t steps = 0;
    if (trunc_i32(offset_world / per_px + 0.5, &steps) == 0) return false;
    int64_t p = static_cast<int64_t>(steps) + edge;
    if (p < INT16_MIN || p > INT16_MAX) return false;
    *out = static_cast<int16_t>(p);
    return true;
}

}  // namespace

int16_t world_to_pixel(const window* w, double x, double y, int16_t* px, int16_t* py) {
    if (w == nullptr) return 0;
    if (w->x_per_px == 0.0 || w->y_per_px == 0.0) return 0;
    // World y grows upwards and pixel rows downwards: flip y within the
    // world rectangle first.
    double y_flipped = (w->wy_max + w->wy_min) - y;
    int16_t col = 0;
    int16_t row = 0;
    if (!map_axis(x - w->wx_min, w->x_per_px, w->left, &col)) return 0;
    if (!map_axis(y_flipped - w->wy_min, w->y_per_px, w->top, &row)) return 0;
    if (px != nullptr) *px = col;
    if (py != nullptr) *py = row;
    return 255;
}
