// The three boxes through which the program talks to the user outside its
// fixed windows: the message box that waits for an acknowledgement, the
// status box handed back open to its caller, and the About box.  All are
// save-under text windows, so they can be stacked over anything.  Beside
// them, the flash of the Cancel button of the long operations.

#include "gfx/boxes.h"

#include <cstdio>
#include <cstdlib>

#include "core/colours.h"
#include "core/keys.h"
#include "core/state.h"
#include "gfx/pointer.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "machine/console.h"
#include "machine/display.h"
#include "machine/host.h"

namespace {

// The three boxes, at fixed screen positions; each keeps what it covers.
constexpr window_spec ERROR_BOX = {.style = WS_TEXT,
                                   .x1 = lx(112),
                                   .y1 = ly(100),
                                   .cols = 50,
                                   .rows = 3,
                                   .frame = ERROR_BOX_FRAME,
                                   .background = ERROR_BOX_BACKGROUND,
                                   .save_under = 255};
constexpr window_spec STATUS_BOX = {.style = WS_TEXT,
                                    .x1 = lx(112),
                                    .y1 = ly(100),
                                    .cols = 50,
                                    .rows = 2,
                                    .frame = BOX_FRAME,
                                    .background = BOX_BACKGROUND,
                                    .save_under = 255};
constexpr window_spec ABOUT_BOX = {.style = WS_TEXT,
                                   .x1 = lx(184),
                                   .y1 = ly(100),
                                   .cols = 34,
                                   .rows = 11,
                                   .frame = BOX_FRAME,
                                   .background = BOX_BACKGROUND,
                                   .save_under = 255};

constexpr int16_t CENTRED = 255;

// The About box credits the project itself.
constexpr const char* AUTHOR = "the Veldrix project";
constexpr const char* CREDITS[4] = {
    "Veldrix is free software:",
    "share it and change it freely.",
    "Source: the Veldrix repository",
    "It comes with no warranty.",
};

void put_row(window* w, uint16_t row, const char* text, int16_t colour) {
    win_setcursor(w, 0, row);
    eputs_window(w, text, colour, CENTRED);
}

const char* ack_prompt() {
    return mouse_present != 0 ? "Click in this window to continue.."
                              : "Press <RETURN> to continue..";
}

}  // namespace

void ack_wait(window* w) {
    // Without a window there is nothing to click in; do not wait forever.
    if (w == nullptr) return;
    if (mouse_present != 0) {
        // The rectangle is in logical coordinates, as poll_mouse leaves the
        // pointer.  Keys are left alone: the box answers only to the mouse.
        const screen_rect inside = window_rect(w);
        for (;;) {
            machine::idle();
            if (poll_mouse() != 0 && mouse_in_rect(&inside) != 0) return;
        }
    }
    for (;;) {
        machine::idle();
        uint8_t key = machine::console_read_key();
        // An extended key is two bytes; its scan code is read and dropped
        // too, so that it can never pass for Enter.
        if (key == KEY_EXTENDED) {
            (void)machine::console_read_key();
            continue;
        }
        if (key == KEY_ENTER) return;
    }
}

int16_t show_error_box(const char* message) {
    // A message of one or two rows leaves the third to the prompt.  A
    // longer one (a file name of 80 characters in it, say) would run into
    // the prompt and leave neither readable, so the box grows by the rows
    // it needs and the prompt moves down to its last row.
    window_spec box = ERROR_BOX;
    const uint16_t message_rows = text_rows(message, box.cols);
    const uint16_t prompt_row =
        message_rows < box.rows - 1 ? static_cast<uint16_t>(box.rows - 1) : message_rows;
    box.rows = static_cast<int16_t>(prompt_row + 1);
    window* w = win_open(box);
    if (w == nullptr) return 0;
    eputs_window(w, message, MESSAGE_COLOUR, CENTRED);
    put_row(w, prompt_row, ack_prompt(), PROMPT_COLOUR);
    ack_wait(w);
    win_close(&w);
    return 255;
}

window* show_status_box(const char* message) {
    window* w = win_open(STATUS_BOX);
    if (w == nullptr) return nullptr;
    eputs_window(w, message, MESSAGE_COLOUR, CENTRED);
    return w;
}

int16_t about_box() {
    window* w = win_open(ABOUT_BOX);
    if (w == nullptr) return 0;
    put_row(w, 0, "Veldrix Distribution Fitting Tool", MESSAGE_COLOUR);
    std::snprintf(msgbuf, MSGBUF_SIZE, "Version 0.0 ");
    put_row(w, 1, msgbuf, MESSAGE_COLOUR);
    std::snprintf(msgbuf, MSGBUF_SIZE, "Written by %s", AUTHOR);
    put_row(w, 4, msgbuf, CREDIT_COLOUR);
    for (uint16_t i = 0; i < 4; ++i)
        put_row(w, static_cast<uint16_t>(5 + i), CREDITS[i], CREDIT_COLOUR);
    put_row(w, 10, ack_prompt(), PROMPT_COLOUR);
    ack_wait(w);
    win_close(&w);
    return 255;
}

int16_t flash_button(window* button) {
    if (button == nullptr || button->style != WS_OVAL) return 255;
    mouse_hide();
    machine::set_solid_fill();
    machine::set_colour(BUTTON_FLASH_COLOUR);
    const int16_t cx =
        static_cast<int16_t>(button->left + std::abs(button->right - button->left) / 2);
    const int16_t cy =
        static_cast<int16_t>(button->top + std::abs(button->bottom - button->top) / 2);
    machine::flood_fill(cx, cy, BUTTON_FLASH_COLOUR);
    delay_units(6);
    mouse_show();
    return 255;
}
