// Text output with the 8 x 8 bitmap font, straight into display memory
// through the graphics controller.
#pragma once

#include <cstdint>

struct window;

// 256 glyphs of 8 bytes, top row first, bit 7 the leftmost pixel.
extern const uint8_t font8x8[256 * 8];

int16_t win_setcursor(window* w, uint16_t col, uint16_t row);
int16_t win_getcursor(window* w, uint16_t* col, uint16_t* row);
// centre 255 centres each line.
int16_t eputs_window(window* w, const char* text, int16_t colour, int16_t centre);
// The rows eputs_window takes for the text in a window of that many columns
// (its lines and the line feeds inside them); at least 1.
uint16_t text_rows(const char* text, int16_t columns);
int16_t win_char(window* w, uint8_t code, double x, double y, int16_t colour);
// (x, y) is the glyph point of the first character, in logical coordinates.
int16_t eputs_screen(const char* text, int16_t x, int16_t y, int16_t width, int16_t colour,
                     int16_t centre);
int16_t ega_glyph(uint8_t code, int16_t x, int16_t y);
void ega_setwrite(int16_t colour, uint8_t function);
void ega_xorspan(int16_t x1, int16_t x2, int16_t y);
int16_t ega_reset();
int16_t win_editcursor(window* w);
