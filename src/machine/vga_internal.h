// Pixel access shared inside the machine by the drawing library, and the
// resets of its parts.  Not for the system: it draws through display.h and vga.h.
#pragma once

#include <cstdint>

namespace machine {

// The caller guarantees 0 <= x < 640 and 0 <= y < 350.
uint8_t pixel_unchecked(int x, int y);
void set_pixel_unchecked(int x, int y, uint8_t colour);
// Pixels x1..x2 of row y, all on the screen, x1 <= x2.
void fill_span_unchecked(int x1, int x2, int y, uint8_t colour);

// Blank planes, clear latches, controller at power-on, interrupts enabled.
void vga_reset();
// Logical origin, colour, position, mode and mode availability back to
// their state before any mode set.
void display_reset();
// The null host's virtual clock and its patience start again.
void null_host_reset();

}  // namespace machine
