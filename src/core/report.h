// The message and status boxes as every layer reaches them.
//
// The boxes are drawn by gfx/boxes with the window manager and the text
// routines, and those routines, as well as the data and the distributions
// (which never draw), must show a box when they fail.  So every caller asks
// here, and the call goes through a small table of functions that the
// program installs at start-up (install_box_services).  Until a table is
// installed nothing is shown: error_box gives 0 and status_box null, as
// they do when a box cannot be opened.
#pragma once

#include <cstdint>

struct window;

struct box_services {
    // Shows the message and waits for the acknowledgement; 255, or 0 when
    // the box could not be opened.
    int16_t (*error_box)(const char* message);
    // Opens a one-line notice and returns it open; null when it could not
    // be opened.
    window* (*status_box)(const char* message);
    // Closes a status box (null accepted) and sets it to null.
    int16_t (*close_box)(window** box);
};

// Installs the table (null removes it); the table must outlive its use.
void install_box_services(const box_services* services);
// The table installed now (null for none), for a caller that installs its
// own for a while and then puts this one back.
const box_services* installed_box_services();
// The status box of a table that shows none (a session without a screen):
// it stands open for the caller, who closes it with close_status_box as any
// other; nothing is drawn or released.
window* unseen_status_box();

// Someone who hears every message error_box shows, as it is shown and
// before the box waits (the command-line report writes them out); null,
// the start-up setting, for nobody.
using box_listener = void (*)(const char* message);
void set_box_listener(box_listener listener);

int16_t error_box(const char* message);
// Formats into msgbuf and shows it with error_box.
int16_t error_boxf(const char* format, ...) __attribute__((format(printf, 1, 2)));
window* status_box(const char* message);
// Closes a box that status_box gave, for the callers that do not draw
// themselves; 255.
int16_t close_status_box(window** box);
