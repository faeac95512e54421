// The mouse pointer as the drawing and the wait loops use it: the driver
// requests, hiding the pointer around every drawing and showing it again,
// the wait loops' poll and the pointer hit test.
#pragma once

#include <cstdint>

#include "core/screen.h"

// Issues the mouse request in mouse_args (nothing without a mouse); 255.
int16_t mouse_call();
// Sets mouse_present from the driver's answer to a reset.
void mouse_detect();
// Hides (function 2) or shows (function 1) the pointer.
void mouse_hide();
void mouse_show();
// Issues driver function `func` with the other words cleared; its answer
// stays in mouse_args.
void mouse_function(uint16_t func);
// One poll of the wait loops: pointer in logical coordinates; 255 when a
// button is down, else 0.
int16_t poll_mouse();
// 255 when (pointer_x, pointer_y) lies inside *rect, 0 otherwise or when
// rect is null.
int16_t mouse_in_rect(const screen_rect* rect);
