// Keyboard and mouse input: the main loop's events, the mouse driver calls,
// the pointer position and its hit test.
#pragma once

#include <cstdint>

constexpr int16_t EV_IGNORE = 0;
constexpr int16_t EV_TRACK = 1;
constexpr int16_t EV_MENU_KEY = 2;
constexpr int16_t EV_SELECT = 3;

// left, top, right, bottom; all four edges belong to the rectangle.
struct screen_rect {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

// Issues the mouse request in mouse_args (nothing without a mouse); 255.
int16_t mouse_call();
// Sets mouse_present from the driver's answer to a reset.
void mouse_detect();
// Hides (function 2) or shows (function 1) the pointer.
void mouse_hide();
void mouse_show();
// The main loop's next event; may overwrite *key with the key read.
int16_t get_event(uint8_t* key);
// One poll of the wait loops: pointer in logical coordinates; 255 when a
// button is down, else 0.
int16_t poll_mouse();
// 255 when (pointer_x, pointer_y) lies inside *rect, 0 otherwise or when
// rect is null.
int16_t mouse_in_rect(const screen_rect* rect);
