// The choice dialog: drawing the visible entries, the highlight, and the
// loop that reads the keys and the mouse until an entry is chosen.

#include "ui/choice.h"

#include <cstdio>
#include <cstring>

#include "core/colours.h"
#include "core/keys.h"
#include "core/screen.h"
#include "core/state.h"
#include "gfx/pointer.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "machine/console.h"
#include "machine/host.h"
#include "machine/vga.h"

namespace {

// The dialog window's corner on the screen: the other dialogs' row, centred
// across.
constexpr int16_t CHOICE_X = (640 - (8 * CHOICE_COLS + 8)) / 2;
constexpr int16_t CHOICE_Y = 60;
constexpr size_t ENTRY_SIZE = 256;
constexpr const char* HINT = "Enter or click: read   Esc: cancel";

struct chooser {
    const choice_list* list;
    window* w;
    int32_t shown;       // entries on the screen at once
    int32_t first;       // the entry in the first entry row
    int32_t current;     // the highlighted entry
    uint16_t above_row;  // the "more" row above the entries (when it scrolls)
    uint16_t entry_row;  // the first entry row
    bool scrolls;
};

uint16_t row_of_entry(const chooser& c, int32_t index) {
    return static_cast<uint16_t>(c.entry_row + (index - c.first));
}

// The screen rows of a text row, and the span of the inner area across.
void invert_row(const chooser& c, uint16_t row) {
    const int16_t top = static_cast<int16_t>(c.w->top + ORIGIN_Y + 5 + 8 * row);
    const int16_t left = static_cast<int16_t>(c.w->left + ORIGIN_X + 2);
    const int16_t right = static_cast<int16_t>(c.w->right + ORIGIN_X - 2);
    mouse_hide();
    ega_setwrite(MENU_INVERT_COLOUR, machine::kFuncXor);
    for (int16_t y = top; y < top + 8; ++y) ega_xorspan(left, right, y);
    ega_reset();
    mouse_show();
}

void put_row(const chooser& c, uint16_t row, const char* text, int16_t colour) {
    win_setcursor(c.w, 0, row);
    eputs_window(c.w, text, colour, 0);
}

// The entry's text cut to the row: its last cells say "..." when it is cut.
void entry_text(const chooser& c, int32_t index, char* out, size_t size) {
    char text[ENTRY_SIZE];
    text[0] = '\0';
    c.list->entry(c.list->context, index, text, sizeof text);
    std::snprintf(out, size, "%s", text);
    const size_t cells = static_cast<size_t>(CHOICE_COLS);
    if (std::strlen(out) > cells && cells < size) {
        std::memcpy(out + cells - 3, "...", 4);
    }
}

void draw(const chooser& c) {
    mouse_hide();
    win_clear(c.w, DIALOG_BACKGROUND);
    mouse_show();
    put_row(c, 0, c.list->title, DIALOG_TEXT_COLOUR);
    if (c.list->note != nullptr) put_row(c, 1, c.list->note, DIALOG_TEXT_COLOUR);
    char text[ENTRY_SIZE];
    if (c.scrolls && c.first > 0) {
        std::snprintf(text, sizeof text, "  ... %ld more above", static_cast<long>(c.first));
        put_row(c, c.above_row, text, DIALOG_TEXT_COLOUR);
    }
    for (int32_t i = c.first; i < c.first + c.shown; ++i) {
        entry_text(c, i, text, sizeof text);
        put_row(c, row_of_entry(c, i), text, FIELD_TEXT_COLOUR);
    }
    const int32_t below = c.list->count - (c.first + c.shown);
    const auto below_row = static_cast<uint16_t>(c.entry_row + c.shown);
    if (c.scrolls && below > 0) {
        std::snprintf(text, sizeof text, "  ... %ld more below", static_cast<long>(below));
        put_row(c, below_row, text, DIALOG_TEXT_COLOUR);
    }
    put_row(c, static_cast<uint16_t>(below_row + (c.scrolls ? 2 : 1)), HINT, DIALOG_TEXT_COLOUR);
    invert_row(c, row_of_entry(c, c.current));
}

// Highlights entry `index`, scrolling the list when it is not shown.
void move_to(chooser& c, int32_t index) {
    if (index < 0) index = 0;
    if (index > c.list->count - 1) index = c.list->count - 1;
    if (index == c.current) return;
    if (index >= c.first && index < c.first + c.shown) {
        invert_row(c, row_of_entry(c, c.current));
        c.current = index;
        invert_row(c, row_of_entry(c, c.current));
        return;
    }
    c.current = index;
    c.first = index < c.first ? index : index - c.shown + 1;
    draw(c);
}

void page(chooser& c, int32_t by) {
    const int32_t last_first = c.list->count - c.shown;
    int32_t first = c.first + by;
    if (first > last_first) first = last_first;
    if (first < 0) first = 0;
    const int32_t offset = c.current - c.first;
    c.first = first;
    c.current = first + offset;
    draw(c);
}

// The text row under the pointer, or -1.
int32_t pointer_row(const chooser& c) {
    const screen_rect inside = window_rect(c.w);
    if (mouse_in_rect(&inside) == 0) return -1;
    const int32_t dy = pointer_y - (c.w->top + 5);
    return dy < 0 ? -1 : dy / 8;
}

void wait_for_release() {
    while (poll_mouse() != 0) machine::idle();
}

}  // namespace

int32_t choose_from_list(const choice_list* list) {
    if (list == nullptr || list->count <= 0) return CHOICE_CANCELLED;
    chooser c{};
    c.list = list;
    c.scrolls = list->count > CHOICE_ROWS;
    c.shown = c.scrolls ? CHOICE_ROWS : list->count;
    const uint16_t top = list->note != nullptr ? 3 : 2;
    c.above_row = top;
    c.entry_row = static_cast<uint16_t>(c.scrolls ? top + 1 : top);
    // Title, note, a blank row, the entries (between their "more" rows), a
    // blank row and the hint.
    const auto rows = static_cast<int16_t>(c.entry_row + c.shown + (c.scrolls ? 1 : 0) + 2);
    c.current = list->start >= 0 && list->start < list->count ? list->start : 0;
    c.first = c.current < c.shown ? 0 : c.current - c.shown + 1;
    c.w = win_open(window_spec{.style = WS_TEXT,
                               .x1 = lx(CHOICE_X),
                               .y1 = ly(CHOICE_Y),
                               .cols = CHOICE_COLS,
                               .rows = rows,
                               .frame = DIALOG_FRAME,
                               .background = DIALOG_BACKGROUND,
                               .save_under = 255});
    if (c.w == nullptr) return CHOICE_NO_WINDOW;
    draw(c);
    // A key typed before the dialog was up is not an answer to it.
    while (machine::console_key_waiting()) {
        if (machine::console_read_key() == KEY_EXTENDED) (void)machine::console_read_key();
    }
    wait_for_release();
    int32_t chosen = CHOICE_CANCELLED;
    for (bool done = false; !done;) {
        machine::idle();
        if (poll_mouse() != 0) {
            const int32_t row = pointer_row(c);
            const auto below_row = static_cast<int32_t>(c.entry_row + c.shown);
            if (row >= c.entry_row && row < below_row) {
                chosen = c.first + (row - c.entry_row);
                move_to(c, chosen);
                done = true;
            } else if (c.scrolls && row == c.above_row) {
                page(c, -c.shown);
            } else if (c.scrolls && row == below_row) {
                page(c, c.shown);
            }
            wait_for_release();
            continue;
        }
        if (!machine::console_key_waiting()) continue;
        const uint8_t key = machine::console_read_key();
        if (key == KEY_ENTER) {
            chosen = c.current;
            done = true;
        } else if (key == KEY_ESCAPE) {
            done = true;
        } else if (key == KEY_EXTENDED) {
            switch (machine::console_read_key()) {
                case machine::SC_UP:
                    move_to(c, c.current - 1);
                    break;
                case machine::SC_DOWN:
                    move_to(c, c.current + 1);
                    break;
                case machine::SC_PGUP:
                    page(c, -c.shown);
                    break;
                case machine::SC_PGDN:
                    page(c, c.shown);
                    break;
                case machine::SC_HOME:
                    move_to(c, 0);
                    break;
                case machine::SC_END:
                    move_to(c, c.list->count - 1);
                    break;
                default:
                    break;
            }
        }
    }
    win_close(&c.w);
    return chosen;
}
