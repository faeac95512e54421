// The message box, the status box, the About box and the acknowledgement
// wait they share with the Compare report.
#pragma once

#include <cstdint>

struct window;

// Shows the message and waits for the acknowledgement; 255, or 0 when the
// box could not be opened.
int16_t error_box(const char* message);
// Someone who hears every message error_box shows, as it is shown and
// before the box waits (the command-line report writes them out); null,
// the start-up setting, for nobody.
using box_listener = void (*)(const char* message);
void set_box_listener(box_listener listener);
// Opens a one-line notice and returns it; the caller closes it with
// win_close.  Null when it could not be opened.
window* status_box(const char* message);
int16_t about_box();
// Waits for a button pressed inside the window (with a mouse) or for Enter
// (without).
void ack_wait(window* w);

// Formats into msgbuf and shows it with error_box.
int16_t error_boxf(const char* format, ...) __attribute__((format(printf, 1, 2)));
