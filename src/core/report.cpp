// The message and status boxes through the table the program installs.

#include "core/report.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "core/state.h"

namespace {
const box_services* installed = nullptr;
box_listener listener = nullptr;
// What an unseen status box points at: nothing is ever read through it.
alignas(std::max_align_t) unsigned char unseen_box_place;
}  // namespace

void install_box_services(const box_services* services) {
    installed = services;
}

const box_services* installed_box_services() {
    return installed;
}

window* unseen_status_box() {
    return reinterpret_cast<window*>(&unseen_box_place);
}

void set_box_listener(box_listener heard) {
    listener = heard;
}

int16_t error_box(const char* message) {
    // The listener runs before the table is checked, so it hears the message even when no table is
    // installed and the result is 0.
    if (listener != nullptr) listener(message);
    if (installed == nullptr || installed->error_box == nullptr) return 0;
    return installed->error_box(message);
}

int16_t error_boxf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Text past 511 characters is cut to leave room for the terminator. As msgbuf is the
    // destination, no argument may point into it.
    std::vsnprintf(msgbuf, MSGBUF_SIZE, format, args);
    va_end(args);
    return error_box(msgbuf);
}

window* status_box(const char* message) {
    if (installed == nullptr || installed->status_box == nullptr) return nullptr;
    return installed->status_box(message);
}

int16_t close_status_box(window** box) {
    // A box that never opened counts as closed, so callers can pass on a null from status_box
    // untested.
    if (box == nullptr || *box == nullptr) return 255;
    // This marker must be caught before close_box, since it points at a single byte and not at a
    // window.
    if (*box == unseen_status_box()) {
        *box = nullptr;
        return 255;
    }
    if (installed == nullptr || installed->close_box == nullptr) return 255;
    return installed->close_box(box);
}
