/*
 * Paints a fixed arrow bitmap straight into a caller's picture, pixel by pixel, keeping no state
 * between calls.
 */
#include "host/common/pointer.h"

#include <cstddef>

#include "machine/host.h"

namespace vhost {

namespace {

// The arrow pointer: 'X' black edge, 'o' white body, blank transparent.
constexpr const char* kArrow[] = {
    "X",         "XX",        "XoX",        "XooX",        "XoooX",     "XooooX",   "XoooooX",
    "XooooooX",  "XoooooooX", "XooooooooX", "XoooooXXXXX", "XooXooX",   "XoX XooX", "XX  XooX",
    "X    XooX", "     XooX", "      XooX", "      XooX",  "       XX",
};

}  // namespace

// The top left character of the bitmap lands on (x, y). Each pixel is tested against the borders
// by itself, so positions partly or wholly outside, negative ones included, are allowed. Blanks
// leave the picture as it was.
void draw_pointer(uint32_t* picture, int x, int y) {
    constexpr int kW = machine::kScreenWidth;
    constexpr int kH = machine::kScreenHeight;
    for (int row = 0; row < static_cast<int>(sizeof kArrow / sizeof kArrow[0]); ++row) {
        for (int col = 0; kArrow[row][col] != '\0'; ++col) {
            char c = kArrow[row][col];
            if (c == ' ') continue;
            int px = x + col;
            int py = y + row;
            if (px < 0 || px >= kW || py < 0 || py >= kH) continue;
            picture[static_cast<size_t>(py) * kW + static_cast<size_t>(px)] =
                c == 'X' ? 0xFF000000u : 0xFFFFFFFFu;
        }
    }
}

}  // namespace vhost
