// Keyboard and mouse input: the main loop's events.  The mouse driver
// requests, the wait loops' poll and the pointer hit test are the drawing
// layer's (gfx/pointer.h), since every drawing hides the pointer.
#pragma once

#include <cstdint>

#include "gfx/pointer.h"

constexpr int16_t EV_IGNORE = 0;
constexpr int16_t EV_TRACK = 1;
constexpr int16_t EV_MENU_KEY = 2;
constexpr int16_t EV_SELECT = 3;

// The main loop's next event; may overwrite *key with the key read.
int16_t get_event(uint8_t* key);
