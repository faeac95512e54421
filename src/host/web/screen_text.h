// The text on the screen, read back from its pixels through the program's
// font, for the page to give as text (a screen reader's view, a copy).
//
// Plain C++ without the browser, so that the native tests hold it against
// screens the system draws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vhost {

struct ScreenTextRun {
    int x;  // the first cell's top-left pixel
    int y;
    std::string text;
};

// Every run of text on a screen of width x height colour indices: cells of
// 8 x 8 pixels in two colours whose pixels of one colour are exactly a
// printable character's glyph in font (256 glyphs of 8 rows, bit 7
// leftmost), at any pixel position.  The cells of a run follow each other
// 8 pixels apart on one pixel row; up to two blank cells between two
// characters are spaces of the run.  A run only of strokes (dots, dashes,
// bars, underscores), which the edges of a plot's bars and lines can be,
// is not text.  In reading order: by row, then across.
std::vector<ScreenTextRun> read_screen_text(const uint8_t* indices, int width, int height,
                                            const uint8_t* font);

// The runs as lines: runs whose rows are less than 8 pixels apart share a
// line, in the order across; each line ends with a newline.
std::string screen_text_lines(const std::vector<ScreenTextRun>& runs);

}  // namespace vhost
