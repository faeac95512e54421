// What the lower layers call back into, installed by start_up: the drawing
// of the message and status boxes (the messages counted), the Weibull iteration's progress box with
// its Cancel button, and what the screen shows of forgotten fits.

#include <cstdio>
#include <cstring>

#include "app/plot.h"
#include "app/program.h"
#include "core/colours.h"
#include "core/keys.h"
#include "core/report.h"
#include "core/state.h"
#include "data/freq.h"
#include "gfx/boxes.h"
#include "gfx/pointer.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "machine/console.h"
#include "stats/estimate.h"
#include "stats/fval.h"

namespace {

// ---- the Weibull progress box --------------------------------------------------

constexpr int ERASE_CELLS = 38;

// The box and its Cancel button both keep what they cover.
constexpr window_spec WEIB_BOX_WINDOW = {.style = WS_TEXT,
                                         .x1 = lx(112),
                                         .y1 = ly(100),
                                         .cols = 50,
                                         .rows = 4,
                                         .frame = BOX_FRAME,
                                         .background = BOX_BACKGROUND,
                                         .save_under = 255};
constexpr window_spec WEIB_BUTTON_WINDOW = {.style = WS_OVAL,
                                            .x1 = lx(456),
                                            .y1 = ly(120),
                                            .cols = 6,
                                            .rows = 1,
                                            .frame = BUTTON_FRAME,
                                            .background = BUTTON_BACKGROUND,
                                            .save_under = 255};

window* weib_box = nullptr;
window* weib_button = nullptr;

int16_t weib_open() {
    weib_box = win_open(WEIB_BOX_WINDOW);
    if (weib_box != nullptr) weib_button = win_open(WEIB_BUTTON_WINDOW);
    if (weib_box == nullptr || weib_button == nullptr) {
        win_close(&weib_box);
        return 0;
    }
    std::snprintf(msgbuf, MSGBUF_SIZE, "Parameters of the %s distribution are being calculated.",
                  dist_names[DT_WEIBULL - 1]);
    eputs_window(weib_box, msgbuf, MESSAGE_COLOUR, 255);
    eputs_window(weib_button, "Cancel", BUTTON_TEXT_COLOUR, 0);
    return 255;
}

void weib_show(double b) {
    char erase[ERASE_CELLS + 1];
    std::memcpy(erase, blank_cells, ERASE_CELLS);
    erase[ERASE_CELLS] = '\0';
    win_setcursor(weib_box, 4, 3);
    eputs_window(weib_box, erase, BOX_BACKGROUND, 0);
    win_setcursor(weib_box, 0, 3);
    std::snprintf(msgbuf, MSGBUF_SIZE, "b = %-g", b);
    eputs_window(weib_box, msgbuf, BOX_FIGURE_COLOUR, 0);
}

// One look at Escape and at the Cancel button.  A cancel flashes the button
// and closes it.
int16_t weib_go_on() {
    const int16_t button_down = poll_mouse();
    uint8_t key = 0;
    if (machine::console_key_waiting()) key = machine::console_read_key();
    const screen_rect rect = window_rect(weib_button);
    if (key == KEY_ESCAPE || (button_down && mouse_in_rect(&rect))) {
        flash_button(weib_button);
        win_close(&weib_button);
        return 0;
    }
    return 255;
}

void weib_close() {
    win_close(&weib_button);
    win_close(&weib_box);
}

// ---- what the screen shows of the fits ---------------------------------------

// Forgotten fits leave the screen: their check marks, the results panel and
// the Current Fit field.
void fits_forgotten() {
    show_fit_marks();
    forget_fit_results();
}

// ---- the message box ---------------------------------------------------------

// The beginning of every message that says memory ran out.
constexpr char NO_MEMORY[] = "Not enough memory";

int32_t messages = 0;
int32_t shortages = 0;

// The message box as the lower floors call it, counted for the commands.
int16_t counted_error_box(const char* message) {
    ++messages;
    if (std::strncmp(message, NO_MEMORY, sizeof NO_MEMORY - 1) == 0) ++shortages;
    return show_error_box(message);
}

const box_services BOXES = {counted_error_box, show_status_box, win_close};
const weib_watch WEIBULL_BOX = {weib_open, weib_show, weib_go_on, weib_close};

}  // namespace

int32_t messages_shown() {
    return messages;
}

int32_t memory_shortages() {
    return shortages;
}

void reset_message_counts() {
    messages = 0;
    shortages = 0;
}

void install_program_services() {
    install_box_services(&BOXES);
    install_weib_watch(&WEIBULL_BOX);
    install_fits_forgotten(fits_forgotten);
}
