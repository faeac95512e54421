// Reading the headless screen the way a person looks at it: colours of
// pixels at known places, and text read back from display memory through
// the program's own font.
//
// All positions here are screen pixels, (0, 0) at the top-left corner, unless
// a name says otherwise.  Rectangles include both corners.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct window;

namespace vtest {

// The colour (0 to 15) of a screen pixel; 0 off the screen.
uint8_t colour_at(int x, int y);

// The character shown in the 8 x 8 cell whose top-left pixel is (x, y), in
// the given colour: the code whose font bits are exactly the cell's pixels
// that have that colour (every other colour counts as background).  A
// printable code (32 to 126) is preferred where several codes share a shape,
// so an empty cell reads ' '.  '\0' when no glyph of the font matches.
char glyph_at(int x, int y, int colour);

// n cells from (x, y), 8 pixels apart, read as glyph_at does; a cell that
// matches no glyph reads '?'.
std::string text_at(int x, int y, int n, int colour);

// The same reading of a 640 x 350 picture of colour indices (a screenshot
// read back): n cells from (x, y), where only the printable glyphs count (a
// cell that shows none reads '?'), trailing blanks dropped.
std::string shot_text(const std::vector<uint8_t>& px, int x, int y, int n, int colour);

// One row of a text window read back in the given colour, trailing blanks
// trimmed.  Column c of row r has its glyph's top-left at logical
// (left + 4 + 8c, top + 5 + 8r), that is screen (left + 323 + 8c,
// top + 179 + 8r).
std::string window_text(const window* w, int row, int colour);

// Screen position of the top-left pixel of the cell at column c, row r of a
// text window.
int cell_x(const window* w, int col);
int cell_y(const window* w, int row);

// Number of pixels of the rectangle that have the colour.
long count_colour(int x1, int y1, int x2, int y2, int colour);
// True when every pixel of the rectangle has the colour.
bool rect_is_colour(int x1, int y1, int x2, int y2, int colour);
// True when every pixel of the rectangle's one-pixel outline has the colour.
bool rect_border_colour(int x1, int y1, int x2, int y2, int colour);

// The whole screen as 640 x 350 colour indices, row by row, and the number
// of pixels in which two such pictures differ.
std::vector<uint8_t> screen_snapshot();
long count_differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace vtest
