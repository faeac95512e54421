// The screen's coordinates as every layer that draws or points uses them:
// the rectangle of the pointer tests, and the logical origin that start-up
// puts at the centre of the 640 x 350 screen.
#pragma once

#include <cstdint>

// left, top, right, bottom; all four edges belong to the rectangle.
struct screen_rect {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

// Screen pixel = logical point + origin.  Glyph placement and the pointer
// position work from it without asking the machine each time.
constexpr int16_t ORIGIN_X = 319;
constexpr int16_t ORIGIN_Y = 174;

// Screen pixel to logical coordinates, so callers can write window
// positions as the screen positions they are.
constexpr int16_t lx(int16_t screen_x) {
    return static_cast<int16_t>(screen_x - ORIGIN_X);
}
constexpr int16_t ly(int16_t screen_y) {
    return static_cast<int16_t>(screen_y - ORIGIN_Y);
}
