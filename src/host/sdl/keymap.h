// How the window host turns SDL key events into console keys, and how it
// maps window coordinates to screen pixels.  Kept apart from the window so
// that both can be checked without a display.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/headless/script.h"

namespace vhost {

enum class KeyAction {
    None,              // nothing for the console (printable keys come as text)
    Console,           // a console key
    ToggleFullscreen,  // Alt+Enter, kept by the host
    Screenshot,        // F12, kept by the host
};

// The action of a key press: `sym` is its SDL key code, `mod` the SDL
// modifier state.
KeyAction map_key(int32_t sym, uint16_t mod, KeyStroke* key);

// The console bytes of a text input event: its printable ASCII characters
// (32..126); anything else is dropped.
std::vector<uint8_t> text_bytes(std::string_view utf8);

// The part of an output of out_w x out_h pixels that shows the screen: the
// largest rectangle of the screen's proportions, centred (letterboxed).
struct Viewport {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};
Viewport letterbox(int out_w, int out_h);
// The largest whole multiple of the screen that fits into the output,
// centred; the letterbox when not even one screen pixel a pixel fits.
Viewport whole_scale(int out_w, int out_h);

// The whole-number scale of the first window on a display whose usable area
// is usable_w x usable_h: the largest that leaves the window at most nine
// tenths of that area in each direction, and at least 1.
int first_window_scale(int usable_w, int usable_h);

// The screen pixel under a window point, clamped to the screen when the
// point lies in the bars around the picture.
void window_to_screen(const Viewport& view, int wx, int wy, int* sx, int* sy);

}  // namespace vhost
