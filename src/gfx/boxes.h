// The boxes drawn over everything else: the message box, the status box,
// the About box, the acknowledgement wait they share with the Compare
// report, and the flash of a Cancel button.
//
// The rest of the program shows the message and status boxes through
// core/report.h; the program installs the two drawing routines here as
// that table at start-up.
#pragma once

#include <cstdint>

struct window;

// Shows the message and waits for the acknowledgement; 255, or 0 when the
// box could not be opened.
int16_t show_error_box(const char* message);
// Opens a one-line notice and returns it; the caller closes it with
// win_close.  Null when it could not be opened.
window* show_status_box(const char* message);
int16_t about_box();
// Waits for a button pressed inside the window (with a mouse) or for Enter
// (without).
void ack_wait(window* w);
// Fills an oval button white as the acknowledgement of a cancel.
int16_t flash_button(window* button);
