// A list to choose one entry from: the table's columns when a file to read
// is a table.  A dialog in the dialogs' colours: the title and a note in
// yellow on dark grey, the entries in white, the highlighted one inverted
// as a menu item is (black on light grey).  Up and Down move the highlight,
// Page Up, Page Down, Home and End by pages and to the ends, Enter or a
// click on an entry chooses, Escape cancels; the list scrolls when it holds
// more entries than the dialog shows, and a click on a "more" row turns a
// page.  A click outside the dialog does nothing.
#pragma once

#include <cstddef>
#include <cstdint>

struct choice_list {
    const char* title;  // row 0
    const char* note;   // a row under the title, or null
    int32_t count;      // entries, from 1
    int32_t start;      // the entry highlighted first
    // Writes the text of entry `index` (from 0) into out; a text longer than
    // the dialog's width is cut and ends with "...".
    void (*entry)(const void* context, int32_t index, char* out, size_t size);
    const void* context;
};

// The most entries the dialog shows at once, and its width in cells.
constexpr int32_t CHOICE_ROWS = 15;
constexpr int16_t CHOICE_COLS = 44;
constexpr int32_t CHOICE_CANCELLED = -1;
constexpr int32_t CHOICE_NO_WINDOW = -2;

// The entry chosen (from 0), CHOICE_CANCELLED after Escape, or
// CHOICE_NO_WINDOW when the dialog found no memory for its window.
int32_t choose_from_list(const choice_list* list);
