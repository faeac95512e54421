// Reading the numbers of a tick scale off the headless screen as a person
// reads them: a label is a run of glyphs of the font, and two labels are told
// apart by a blank wider than any blank inside a label (the widest there is
// four columns, beside a point or a 1).  Labels that touch, cross or stand
// too close read as one run that no cells of the font fit, or as one text
// that is no number; either way the check that reads them fails.
//
// A label may have pixels of another colour over it, drawn after it (the
// edge of a bar, a dot): such a pixel may be either the label's or its
// background, and a cell reads as the one character of a number ("0" to
// "9", ".", "-", "+", "e") that fits.
//
// All positions are screen pixels, as in support/screen.h.
#pragma once

#include <string>
#include <vector>

namespace vtest {

struct ScaleLabel {
    std::string text;  // "?" when the run reads as no glyphs of the font
    int x = 0;         // the top-left pixel of its first cell
    int y = 0;
    int first_lit = 0;  // its first and last columns with a pixel of the colour
    int last_lit = 0;
};

// A rectangle of the screen whose pixels are not the labels' to read: drawn
// over them later in the same colour (a tick of the other scale) or hiding
// them (the plot's "mean").  Its pixels may be either a label's or its
// background.  A run of pixels that comes within eight columns of a cover
// that hides is left out: it is what the cover leaves of a label.
struct Cover {
    int x1, y1, x2, y2;
    bool hides = false;
};

// The labels in `colour` of the eight rows from `top`, between the columns
// x1 and x2, from left to right.
std::vector<ScaleLabel> row_labels(int top, int x1, int x2, int colour,
                                   const std::vector<Cover>& covers = {});

// The labels in `colour` whose cells start at column x, from row y1 down to
// row y2, from the top down.  Each starts at its first row with a pixel of
// the colour (every label holds a digit, and every digit of the font fills
// its top row), and its text is the cells along that row up to the first
// blank one.
std::vector<ScaleLabel> column_labels(int x, int y1, int y2, int colour);

// True with the value when the whole text is a number as "%g" writes one.
bool label_value(const std::string& text, double* value);

}  // namespace vtest
