// The mouse pointer the hosts draw over the presented picture (never into
// display memory): the classic arrow, its tip at the pointer position.
#pragma once

#include <cstdint>

namespace vhost {

// Draws the arrow pointer with its tip at (x, y) into a 640 x 350 picture of
// 32-bit pixels, clipped to the picture: opaque black edge, opaque white
// body (0xFF000000 and 0xFFFFFFFF, the same words in ARGB and in RGBA
// bytes).
void draw_pointer(uint32_t* picture, int x, int y);

}  // namespace vhost
