// The eight dialogs and the field editor.
#pragma once

#include <cstddef>
#include <cstdint>

struct window;

struct dialog_line {
    const char* text;
    int16_t col;
    int16_t row;
    dialog_line* next;
};

struct dialog_field {
    int16_t number;
    char* buffer;       // the field_text it edits
    int16_t origin[2];  // logical x, y
    int16_t width;
    struct window* window;  // the field's window while shown
    dialog_field* next;
    // The longest text typed here: width - 1, except in the file name's
    // field, which takes a whole path and scrolls it through its cells.
    size_t limit;
    size_t shown_from;  // the text's first character in the field's column 0
};

struct dialog {
    int16_t id;
    int16_t origin[2];  // logical x, y
    int16_t cols;
    int16_t rows;
    dialog_line* lines;
    dialog_field* fields;
    dialog* next;
};

dialog* make_dialogs();
// Releases a set built by make_dialogs and sets the caller's reference to
// none (the running program keeps its set to the end; tests rebuild it).
void free_dialogs(dialog** list);
dialog* do_dialog(int16_t id);
// The longest text field `number` of dialog `id` takes; 0 when the set has
// no such field.
size_t dialog_text_limit(int16_t id, int16_t number);
int16_t dedit(dialog_field* first, window* dialog_window);
