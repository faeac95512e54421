// The sixteen colours of the EGA palette by name, and the colour of each
// part of the screen by the role it plays.  Every floor that draws takes its
// colours from here: a part of the screen is drawn in its role, and a role
// is one of the sixteen colours.
#pragma once

#include <cstdint>

// ---- the palette ------------------------------------------------------------------

constexpr int16_t BLACK = 0;
constexpr int16_t BLUE = 1;
constexpr int16_t GREEN = 2;
constexpr int16_t CYAN = 3;
constexpr int16_t RED = 4;
constexpr int16_t MAGENTA = 5;
constexpr int16_t BROWN = 6;
constexpr int16_t LIGHT_GRAY = 7;
constexpr int16_t DARK_GRAY = 8;
constexpr int16_t LIGHT_BLUE = 9;
constexpr int16_t LIGHT_GREEN = 10;
constexpr int16_t LIGHT_CYAN = 11;
constexpr int16_t LIGHT_RED = 12;
constexpr int16_t LIGHT_MAGENTA = 13;
constexpr int16_t YELLOW = 14;
constexpr int16_t WHITE = 15;

// ---- the screen and its fixed windows ---------------------------------------------

// The ground of the screen.  The fixed windows are drawn in it, frame and
// all, and cleared to it; a text there is erased by writing blank cells in it.
constexpr int16_t SCREEN_BACKGROUND = BLACK;
// The labels of the information panel, and its "Please wait..." at start-up.
constexpr int16_t INFO_LABEL_COLOUR = LIGHT_CYAN;
// The figures of the parameter panel and the values of the information
// panel's fields.
constexpr int16_t PANEL_TEXT_COLOUR = WHITE;
// "PARAMETERS:" over the parameter panel and the heading of the Compare report.
constexpr int16_t HEADING_COLOUR = YELLOW;

// ---- the graph ------------------------------------------------------------------

// The frame of the graph window; its inside is the screen's ground.
constexpr int16_t GRAPH_FRAME = RED;
// The graph's title and subtitle and the labels of its two axes.
constexpr int16_t TITLE_COLOUR = YELLOW;
constexpr int16_t AXES_COLOUR = BROWN;
// The tick scales: of the graph, of Estimate... and of the print progress bar.
constexpr int16_t SCALE_COLOUR = CYAN;
// The figures under the ticks, whatever colour the ticks are drawn in.
constexpr int16_t SCALE_LABEL_COLOUR = CYAN;
constexpr int16_t HISTOGRAM_BAR_COLOUR = DARK_GRAY;
// The point on top of each histogram bar, the mark of the mean with its
// label, and the marks of the estimates Estimate... accepts.
constexpr int16_t MARK_COLOUR = WHITE;
// The fitted density or mass function.
constexpr int16_t CURVE_COLOUR = GREEN;

// ---- the boxes over the screen -----------------------------------------------------

// The status and About boxes, the Weibull progress box and the print status
// box.
constexpr int16_t BOX_FRAME = WHITE;
constexpr int16_t BOX_BACKGROUND = BLUE;
constexpr int16_t ERROR_BOX_FRAME = BLUE;
constexpr int16_t ERROR_BOX_BACKGROUND = RED;
// The Compare report is a box of its own colour.
constexpr int16_t COMPARE_BACKGROUND = LIGHT_BLUE;
// What a box says: its message, the print status line and its figure.
constexpr int16_t MESSAGE_COLOUR = YELLOW;
// How to acknowledge a box.
constexpr int16_t PROMPT_COLOUR = WHITE;
// The b of the Weibull progress box.
constexpr int16_t BOX_FIGURE_COLOUR = WHITE;
// The credits of the About box.
constexpr int16_t CREDIT_COLOUR = LIGHT_RED;
// The Compare report's lines: the best fit and the others.
constexpr int16_t BEST_FIT_COLOUR = WHITE;
constexpr int16_t OTHER_FIT_COLOUR = LIGHT_GRAY;
// The oval Cancel buttons, and the fill that acknowledges a cancel.
constexpr int16_t BUTTON_FRAME = WHITE;
constexpr int16_t BUTTON_BACKGROUND = RED;
constexpr int16_t BUTTON_TEXT_COLOUR = YELLOW;
constexpr int16_t BUTTON_FLASH_COLOUR = WHITE;
// The print progress bar: its window and the bar that grows in it.
constexpr int16_t PROGRESS_FRAME = WHITE;
constexpr int16_t PROGRESS_BACKGROUND = BLACK;
constexpr int16_t PROGRESS_BAR_COLOUR = WHITE;

// ---- the menu bar -----------------------------------------------------------------

// The top strip and the product name in it.
constexpr int16_t MENU_BAR_COLOUR = BLUE;
constexpr int16_t MENU_NAME_COLOUR = LIGHT_RED;
// The row of the menu titles and the titles in it.
constexpr int16_t MENU_TITLE_ROW_COLOUR = GREEN;
constexpr int16_t MENU_TITLE_COLOUR = YELLOW;
// A dropped menu's box and its items.
constexpr int16_t MENU_BOX_COLOUR = GREEN;
constexpr int16_t MENU_ITEM_COLOUR = YELLOW;
// Exclusive-or with white turns every colour c into 15 - c: the highlight
// of a title or an item.
constexpr int16_t MENU_INVERT_COLOUR = WHITE;

// ---- the dialogs ------------------------------------------------------------------

constexpr int16_t DIALOG_FRAME = LIGHT_MAGENTA;
constexpr int16_t DIALOG_BACKGROUND = DARK_GRAY;
// The lines of a dialog: its questions and the names of its fields.
constexpr int16_t DIALOG_TEXT_COLOUR = YELLOW;
// An edit field: its window, its text and the underline cursor in it.
constexpr int16_t FIELD_FRAME = LIGHT_GRAY;
constexpr int16_t FIELD_BACKGROUND = BLACK;
constexpr int16_t FIELD_TEXT_COLOUR = WHITE;
constexpr int16_t FIELD_CURSOR_COLOUR = WHITE;
