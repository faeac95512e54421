// The eight dialogs and the field editor.
//
//   templates    the text list, the line positions, the fields, the headers
//   building     make_dialogs
//   running      do_dialog, dedit and its editing steps
//
// A dialog edits the program's field texts in place: there is no copy to
// cancel back to, and nothing typed is checked here.  The commands that ran
// the dialog read and check the texts afterwards.

#include "ui/dialog.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/colours.h"
#include "core/keys.h"
#include "core/report.h"
#include "core/state.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "machine/console.h"
#include "machine/host.h"
#include "ui/input.h"

namespace {

// ---- templates ----------------------------------------------------------------

constexpr const char* END_DIALOG = "_ENDDIALOG";

// For each dialog in id order: the title line, the prompt lines, the marker.
constexpr const char* DIALOG_TEXTS[] = {
    // 0: File > File Name...
    "Enter input file name",
    END_DIALOG,
    // 1: Analyze > Manual Scale...
    "Scale Data Window",
    "Minimum X:",
    "Maximum X:",
    "Minimum Y:",
    "Maximum Y:",
    "Number of Bins:",
    END_DIALOG,
    // 2: Display > Titles...
    "Graph Labels",
    "Graph Title:",
    "Graph Subtitle:",
    "X-Axis Label:",
    "Y-Axis Label:",
    END_DIALOG,
    // 3: Utilities > Printer type...
    "Enter Printer Type",
    END_DIALOG,
    // 4 to 6: Build > Estimate...
    "Enter the range of the points",
    "Minimum:",
    "Maximum:",
    END_DIALOG,
    "Enter the median:",
    END_DIALOG,
    "Enter the point which divides the range between the minimum and the",
    "median into two ranges of equal probability:",
    "Enter the point which divides the range between the median and the",
    "maximum into two ranges of equal probability:",
    END_DIALOG,
    // 7: Analyze > Constants...
    "User Adjustable Constants",
    "Random number seed (custom):",
    "Initial b-value (weibull):",
    "Successive error limit (weibull):",
    END_DIALOG,
};

// clang-format off
// (column, row) of each text above, markers left out.
constexpr int16_t LINE_POSITIONS[] = {
    0, 0,                                  // 0
    7, 0,  0, 2,  0, 4,  0, 6,  0, 8,  0, 12,  // 1
    30, 0,  0, 2,  0, 4,  0, 6,  0, 8,     // 2
    0, 0,                                  // 3
    0, 0,  0, 2,  0, 4,                    // 4
    0, 0,                                  // 5
    0, 0,  0, 2,  0, 5,  0, 7,             // 6
    9, 0,  0, 2,  0, 4,  0, 6,             // 7
};

constexpr int16_t END_FIELDS = -2;
// For each dialog: (number, x, y, width) per field, x and y in screen
// pixels, then the end mark.
constexpr int16_t DIALOG_FIELDS[] = {
    // 0
    0, 239, 120, 19,
    END_FIELDS,
    // 1
    0, 287, 116, 19,
    1, 287, 132, 19,
    2, 287, 148, 19,
    3, 287, 164, 19,
    4, 327, 196, 14,
    END_FIELDS,
    // 2
    0, 206, 116, 44,
    1, 206, 132, 44,
    2, 206, 148, 44,
    3, 206, 164, 41,
    END_FIELDS,
    // 3
    0, 251, 120, 16,
    END_FIELDS,
    // 4
    0, 68, 34, 21,
    1, 68, 50, 21,
    END_FIELDS,
    // 5
    0, 140, 22, 12,
    END_FIELDS,
    // 6
    0, 356, 34, 22,
    1, 364, 74, 21,
    END_FIELDS,
    // 7
    0, 368, 116, 16,
    1, 368, 132, 16,
    2, 408, 148, 11,
    END_FIELDS,
};

constexpr int16_t END_HEADERS = -1;
// For each dialog: x, y (screen pixels), columns, rows; then the end mark.
constexpr int16_t DIALOG_HEADERS[] = {
    231, 100, 21, 4,   // 0
    195, 100, 31, 14,  // 1
    78, 100, 61, 10,   // 2
    243, 100, 18, 4,   // 3
    0, 18, 30, 6,      // 4
    0, 18, 30, 2,      // 5
    0, 18, 67, 9,      // 6
    140, 100, 45, 8,   // 7
    END_HEADERS,
};
// clang-format on

// Every field edits its own field text, handed out in creation order; the
// tables must hold exactly one field per text.
constexpr int count_fields() {
    int groups = 0;
    int in_group = 0;
    for (int16_t v : DIALOG_FIELDS) {
        if (v == END_FIELDS && in_group == 0) continue;
        ++in_group;
        if (in_group == 4) {
            ++groups;
            in_group = 0;
        }
    }
    return groups;
}
static_assert(count_fields() == NUM_FIELD_TEXTS, "one dialog field per field text");

// One (column, row) pair for every text that is not a marker.
constexpr bool positions_match() {
    size_t lines = 0;
    for (const char* t : DIALOG_TEXTS) {
        if (std::string_view(t) != END_DIALOG) ++lines;
    }
    return lines * 2 == sizeof(LINE_POSITIONS) / sizeof(LINE_POSITIONS[0]);
}
static_assert(positions_match(), "one line position per dialog text");

constexpr size_t NUM_TEXTS = sizeof(DIALOG_TEXTS) / sizeof(DIALOG_TEXTS[0]);
constexpr size_t NUM_FIELD_VALUES = sizeof(DIALOG_FIELDS) / sizeof(DIALOG_FIELDS[0]);
constexpr size_t NUM_HEADER_VALUES = sizeof(DIALOG_HEADERS) / sizeof(DIALOG_HEADERS[0]);
constexpr size_t NUM_POSITION_VALUES = sizeof(LINE_POSITIONS) / sizeof(LINE_POSITIONS[0]);

// ---- building -------------------------------------------------------------------

void release_dialog(dialog* d) {
    dialog_line* line = d->lines;
    while (line != nullptr) {
        dialog_line* next = line->next;
        sys_release(line, sizeof(dialog_line));
        line = next;
    }
    dialog_field* field = d->fields;
    while (field != nullptr) {
        dialog_field* next = field->next;
        sys_release(field, sizeof(dialog_field));
        field = next;
    }
    sys_release(d, sizeof(dialog));
}

// Builds the lines of one dialog from the text list, stepping past its
// marker.  False when a record could not be obtained.
bool build_lines(dialog* d, size_t* text, size_t* pos) {
    dialog_line* last = nullptr;
    while (*text < NUM_TEXTS && std::strcmp(DIALOG_TEXTS[*text], END_DIALOG) != 0) {
        auto* line = static_cast<dialog_line*>(sys_alloc(sizeof(dialog_line)));
        if (line == nullptr) return false;
        *line = dialog_line{};
        line->text = DIALOG_TEXTS[*text];
        if (*pos + 1 < NUM_POSITION_VALUES) {
            line->col = LINE_POSITIONS[*pos];
            line->row = LINE_POSITIONS[*pos + 1];
        }
        *pos += 2;
        line->next = nullptr;
        if (last == nullptr) {
            d->lines = line;
        } else {
            last->next = line;
        }
        last = line;
        ++*text;
    }
    ++*text;  // past the marker
    return true;
}

// The longest text typed into a field.  A field shows width - 1 characters
// and the cursor after them, and takes that many; the file name's field
// takes a whole path, for which no field would be wide enough, and scrolls.
size_t field_limit(const char* buffer, int16_t width) {
    const size_t holds = field_text_limit(buffer);
    if (buffer == file_name) return holds;
    const size_t shown = width > 1 ? static_cast<size_t>(width - 1) : 0;
    return shown < holds ? shown : holds;
}

// Builds the fields of one dialog, each taking the next field text.  False
// when a record could not be obtained.
bool build_fields(dialog* d, size_t* value, int* buffer) {
    dialog_field* last = nullptr;
    while (*value + 3 < NUM_FIELD_VALUES && DIALOG_FIELDS[*value] != END_FIELDS) {
        if (*buffer >= NUM_FIELD_TEXTS) return false;
        auto* field = static_cast<dialog_field*>(sys_alloc(sizeof(dialog_field)));
        if (field == nullptr) return false;
        *field = dialog_field{};
        field->number = DIALOG_FIELDS[*value];
        field->origin[0] = lx(DIALOG_FIELDS[*value + 1]);
        field->origin[1] = ly(DIALOG_FIELDS[*value + 2]);
        field->width = DIALOG_FIELDS[*value + 3];
        field->buffer = field_text[*buffer];
        field->limit = field_limit(field->buffer, field->width);
        field->window = nullptr;
        field->next = nullptr;
        ++*buffer;
        if (last == nullptr) {
            d->fields = field;
        } else {
            last->next = field;
        }
        last = field;
        *value += 4;
    }
    ++*value;  // past the end mark
    return true;
}

// ---- the editor -----------------------------------------------------------------

// Editor codes of the keys; the printable characters and the control keys
// keep their own values.
constexpr int CODE_UP = 1;
constexpr int CODE_DOWN = 2;
constexpr int CODE_LEFT = 3;
constexpr int CODE_RIGHT = 4;
constexpr int CODE_DELETE = 7;
constexpr int CODE_BACKSPACE = KEY_BACKSPACE;
constexpr int CODE_ENTER = KEY_ENTER;
constexpr int CODE_ESCAPE = KEY_ESCAPE;
constexpr int CODE_NONE = -1;     // no key waiting: the blink
constexpr int CODE_IGNORED = -2;  // an extended key the editor does not know

constexpr int BLINK_UNITS = 12;

struct editor {
    dialog_field* first;
    dialog_field* current;
    screen_rect area;  // the dialog window, logical coordinates like the poll
    bool ended;
};

// Toggles the underline mark at the current field's cursor.
void toggle_mark(const editor& ed) {
    mouse_hide();
    win_editcursor(ed.current->window);
    mouse_show();
}

// One poll of the mouse; a button down inside the dialog ends it.
void poll_end(editor& ed) {
    if (poll_mouse() != 0 && mouse_in_rect(&ed.area) != 0) ed.ended = true;
}

int read_code() {
    const uint8_t k = machine::console_read_key();
    if (k != KEY_EXTENDED) return k;
    switch (machine::console_read_key()) {
        case SCAN_UP:
            return CODE_UP;
        case SCAN_DOWN:
            return CODE_DOWN;
        case SCAN_LEFT:
            return CODE_LEFT;
        case SCAN_RIGHT:
            return CODE_RIGHT;
        case SCAN_DEL:
            return CODE_DELETE;
        default:
            return CODE_IGNORED;
    }
}

// Waits up to the blink's number of delay units, ending early for a key or
// for the end of the dialog.
void blink_wait(editor& ed) {
    for (int unit = 0; unit < BLINK_UNITS; ++unit) {
        poll_end(ed);
        if (ed.ended || machine::console_key_waiting()) return;
        delay_unit();
    }
}

void blink(editor& ed) {
    toggle_mark(ed);
    blink_wait(ed);
    toggle_mark(ed);
    if (!ed.ended) blink_wait(ed);
}

uint16_t cursor_col(window* w) {
    uint16_t col = 0;
    uint16_t row = 0;
    win_getcursor(w, &col, &row);
    return col;
}

// Field windows are at most a screen row wide.
constexpr size_t MAX_FIELD_CELLS = 80;

size_t field_cells(const dialog_field* f) {
    const size_t w = f->width > 0 ? static_cast<size_t>(f->width) : 0;
    return w < MAX_FIELD_CELLS ? w : MAX_FIELD_CELLS;
}

// Erases the field's cells from column col to its last one and writes the
// part of the text that they show, as many characters as there are cells;
// the cursor stays where it was.
void redraw_from(dialog_field* f, size_t col) {
    window* w = f->window;
    const size_t cells = field_cells(f);
    if (col >= cells) return;
    uint16_t cur_col = 0;
    uint16_t row = 0;
    win_getcursor(w, &cur_col, &row);
    const size_t room = cells - col;
    char shown[MAX_FIELD_CELLS + 1];
    std::memcpy(shown, blank_cells, room);
    shown[room] = '\0';
    win_setcursor(w, static_cast<uint16_t>(col), 0);
    eputs_window(w, shown, FIELD_BACKGROUND, 0);
    const size_t len = std::strlen(f->buffer);
    const size_t from = f->shown_from + col;
    if (from < len) {
        const size_t n = len - from < room ? len - from : room;
        std::memcpy(shown, f->buffer + from, n);
        shown[n] = '\0';
        win_setcursor(w, static_cast<uint16_t>(col), 0);
        eputs_window(w, shown, FIELD_TEXT_COLOUR, 0);
    }
    win_setcursor(w, cur_col, row);
}

// Puts the cursor on the text's character pos (pos = length: after the
// last), scrolling the text when pos lies outside the cells shown, so that
// the cursor is always in the field.
void move_cursor(dialog_field* f, size_t pos) {
    const size_t cells = field_cells(f);
    const size_t last_col = cells > 0 ? cells - 1 : 0;
    size_t from = f->shown_from;
    if (pos < from) {
        from = pos;
    } else if (pos - from > last_col) {
        from = pos - last_col;
    }
    if (from != f->shown_from) {
        f->shown_from = from;
        redraw_from(f, 0);
    }
    win_setcursor(f->window, static_cast<uint16_t>(pos - from), 0);
}

// Removes the character at pos and redraws the changed tail.
void remove_at(dialog_field* f, size_t pos) {
    const size_t len = std::strlen(f->buffer);
    std::memmove(f->buffer + pos, f->buffer + pos + 1, len - pos);
    redraw_from(f, pos - f->shown_from);
}

// Inserts a character at pos, where the cursor is, redraws the tail and
// moves the cursor one character right.
void insert_at(dialog_field* f, size_t pos, char c) {
    const size_t len = std::strlen(f->buffer);
    std::memmove(f->buffer + pos + 1, f->buffer + pos, len - pos + 1);
    f->buffer[pos] = c;
    redraw_from(f, pos - f->shown_from);
    move_cursor(f, pos + 1);
}

dialog_field* previous_field(const editor& ed) {
    dialog_field* before = nullptr;
    for (dialog_field* f = ed.first; f != nullptr && f != ed.current; f = f->next) before = f;
    return before;
}

// Carries out one key; the cursor mark has been taken away before and is
// drawn again afterwards by the caller.
void act(editor& ed, int code) {
    dialog_field* f = ed.current;
    const size_t len = std::strlen(f->buffer);
    const size_t pos = f->shown_from + cursor_col(f->window);
    switch (code) {
        case CODE_UP: {
            dialog_field* before = previous_field(ed);
            if (before != nullptr) ed.current = before;
            break;
        }
        case CODE_DOWN:
            if (f->next != nullptr) ed.current = f->next;
            break;
        case CODE_ENTER:
            ed.current = f->next != nullptr ? f->next : ed.first;
            break;
        case CODE_LEFT:
            if (pos == 0) {
                bell();
            } else {
                move_cursor(f, pos - 1);
            }
            break;
        case CODE_RIGHT:
            if (pos >= len) {
                bell();
            } else {
                move_cursor(f, pos + 1);
            }
            break;
        case CODE_DELETE:
            if (pos >= len) {
                bell();
            } else {
                remove_at(f, pos);
            }
            break;
        case CODE_BACKSPACE:
            if (pos == 0) {
                bell();
            } else {
                move_cursor(f, pos - 1);
                remove_at(f, pos - 1);
            }
            break;
        case CODE_ESCAPE:
            ed.ended = true;
            break;
        default:
            if (code >= 32 && code <= 126) {
                if (len < f->limit && pos <= len) {
                    insert_at(f, pos, static_cast<char>(code));
                } else {
                    bell();
                }
            }
            break;
    }
}

// Closes the field windows that are open and then the dialog window.
void close_dialog(dialog* d, window** dialog_window) {
    for (dialog_field* f = d->fields; f != nullptr; f = f->next) win_close(&f->window);
    win_close(dialog_window);
}

}  // namespace

dialog* make_dialogs() {
    dialog* first = nullptr;
    dialog* last = nullptr;
    size_t header = 0;
    size_t text = 0;
    size_t pos = 0;
    size_t value = 0;
    // The field texts are handed out from the first one on each time the set
    // is built.
    int buffer = 0;
    while (header + 3 < NUM_HEADER_VALUES && DIALOG_HEADERS[header] != END_HEADERS) {
        auto* d = static_cast<dialog*>(sys_alloc(sizeof(dialog)));
        if (d == nullptr) {
            bell();
            return first;
        }
        *d = dialog{};
        d->id = last == nullptr ? 0 : static_cast<int16_t>(last->id + 1);
        d->origin[0] = lx(DIALOG_HEADERS[header]);
        d->origin[1] = ly(DIALOG_HEADERS[header + 1]);
        d->cols = DIALOG_HEADERS[header + 2];
        d->rows = DIALOG_HEADERS[header + 3];
        header += 4;
        d->lines = nullptr;
        d->fields = nullptr;
        d->next = nullptr;
        const int buffer_before = buffer;
        if (!build_lines(d, &text, &pos) || !build_fields(d, &value, &buffer)) {
            // A dialog short of a line or a field would show the wrong
            // prompts or edit the wrong texts, and every later one would be
            // out of step with the tables: keep only the complete dialogs.
            bell();
            release_dialog(d);
            buffer = buffer_before;
            return first;
        }
        if (last == nullptr) {
            first = d;
        } else {
            last->next = d;
        }
        last = d;
    }
    return first;
}

void free_dialogs(dialog** list) {
    if (list == nullptr) return;
    dialog* d = *list;
    while (d != nullptr) {
        dialog* next = d->next;
        release_dialog(d);
        d = next;
    }
    *list = nullptr;
}

dialog* do_dialog(int16_t id) {
    if (id == -1) {
        std::snprintf(msgbuf, MSGBUF_SIZE, "Null id received in %s.", "do_dialog()");
        error_box(msgbuf);
        return nullptr;
    }
    dialog* d = dialog_list;
    while (d != nullptr && d->id != id) d = d->next;
    if (d == nullptr) {
        std::snprintf(msgbuf, MSGBUF_SIZE, "bad id = %d in %s.", id, "do_dialog()");
        error_box(msgbuf);
        return nullptr;
    }

    window* w = win_open(window_spec{.style = WS_TEXT,
                                     .x1 = d->origin[0],
                                     .y1 = d->origin[1],
                                     .cols = d->cols,
                                     .rows = d->rows,
                                     .frame = DIALOG_FRAME,
                                     .background = DIALOG_BACKGROUND,
                                     .save_under = 255});
    if (w == nullptr) return nullptr;
    for (dialog_line* line = d->lines; line != nullptr; line = line->next) {
        win_setcursor(w, static_cast<uint16_t>(line->col), static_cast<uint16_t>(line->row));
        eputs_window(w, line->text, DIALOG_TEXT_COLOUR, 0);
    }
    for (dialog_field* f = d->fields; f != nullptr; f = f->next) {
        f->window = win_open(window_spec{.style = WS_TEXT,
                                         .x1 = f->origin[0],
                                         .y1 = f->origin[1],
                                         .cols = f->width,
                                         .rows = 1,
                                         .frame = FIELD_FRAME,
                                         .background = FIELD_BACKGROUND,
                                         .save_under = 0});
        if (f->window == nullptr) {
            // The editor needs every field; without one the dialog cannot
            // run, and what was opened is taken away again.
            close_dialog(d, &w);
            return nullptr;
        }
        f->shown_from = 0;
        win_setcursor(f->window, 0, 0);
        redraw_from(f, 0);
    }
    dedit(d->fields, w);
    close_dialog(d, &w);
    return d;
}

size_t dialog_text_limit(int16_t id, int16_t number) {
    for (const dialog* d = dialog_list; d != nullptr; d = d->next) {
        if (d->id != id) continue;
        for (const dialog_field* f = d->fields; f != nullptr; f = f->next) {
            if (f->number == number) return f->limit;
        }
    }
    return 0;
}

int16_t dedit(dialog_field* first, window* dialog_window) {
    if (first == nullptr || dialog_window == nullptr) return 0;
    for (dialog_field* f = first; f != nullptr; f = f->next) {
        if (f->window == nullptr) return 0;
    }
    editor ed{first, first, window_rect(dialog_window), false};
    toggle_mark(ed);
    if (machine::console_key_waiting()) machine::console_read_key();
    while (!ed.ended) {
        machine::idle();
        poll_end(ed);
        if (ed.ended) break;
        const int code = machine::console_key_waiting() ? read_code() : CODE_NONE;
        const bool editing_key = code == CODE_UP || code == CODE_DOWN || code == CODE_ENTER ||
                                 code == CODE_LEFT || code == CODE_RIGHT || code == CODE_DELETE ||
                                 code == CODE_BACKSPACE || code == CODE_ESCAPE;
        if (!editing_key) {
            // Typing, unknown keys and the blink look at the mouse once more.
            poll_end(ed);
            if (ed.ended) break;
        }
        if (code == CODE_NONE) {
            blink(ed);
            continue;
        }
        toggle_mark(ed);
        act(ed, code);
        toggle_mark(ed);
    }
    return 255;
}
