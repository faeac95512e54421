// The fields of the information panel: the file, the fit and the other
// lines the commands keep current.  The start-up, the dispatcher and the
// commands all write them, so they stand apart from each.

#include <cstring>

#include "app/program.h"
#include "core/colours.h"
#include "core/state.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "machine/host.h"

void put_text(window* w, uint16_t col, uint16_t row, const char* text, int16_t colour) {
    win_setcursor(w, col, row);
    eputs_window(w, text, colour, 0);
}

void info_field(uint16_t row, const char* text) {
    // The field runs from column 14 to the panel's last column, 18 cells.
    // A longer text (a file name holds a whole path) would wrap onto the
    // rows below and write over their labels, so the field shows its last
    // 18 characters: the end of a path names the file.
    constexpr size_t VISIBLE_CELLS = 18;
    constexpr size_t ERASED_CELLS = 20;
    char cells[ERASED_CELLS + 1];
    std::memcpy(cells, blank_cells, ERASED_CELLS);
    cells[ERASED_CELLS] = '\0';
    put_text(info_window, INFO_FIELD_COL, row, cells, SCREEN_BACKGROUND);
    const size_t length = std::strlen(text);
    const char* shown = length > VISIBLE_CELLS ? text + (length - VISIBLE_CELLS) : text;
    put_text(info_window, INFO_FIELD_COL, row, shown, PANEL_TEXT_COLOUR);
    if (row == INFO_FILE_ROW) machine::document_name(text);
}
