// Printer selection and the screen dump.
#pragma once

#include <cstdint>

// Declares the printing entry points, which handle windows only through pointers, so this forward
// declaration spares includers the window header.
struct window;

int16_t lookup_printer();
int16_t prinit();
int16_t print_screen();
int16_t print_laserjet(window* status, window* button, window* bar, int16_t x1, int16_t y1,
                       int16_t x2, int16_t y2, uint8_t* image);
int16_t print_epson(window* status, window* button, window* bar, int16_t x1, int16_t y1, int16_t x2,
                    int16_t y2, uint8_t* image);
int16_t end_laserjet();
int16_t save_area(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t** image, int32_t* size);
// Takes the size by value, so a caller must keep it along with the image pointer.
int16_t free_area(uint8_t** image, int32_t size);
