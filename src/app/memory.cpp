// Memory that runs out: the message that says so, the counts the commands
// and the command-line report look at, the program's end where it cannot go
// on, and the state a command keeps to put back when it runs out halfway.
//
// A command keeps the whole screen rather than the windows it draws in: one
// image (a byte a pixel, some 220 KB) is one allocation that can fail before
// anything has changed, and it puts back every pixel whatever the command
// touched, the panel and the Current Fit field that forgotten fits clear
// among them.

#include <cstdio>
#include <cstring>
#include <new>

#include "app/plot.h"
#include "app/program.h"
#include "core/report.h"
#include "core/screen.h"
#include "core/state.h"
#include "gfx/pointer.h"
#include "machine/display.h"

namespace {

constexpr int16_t SCREEN_RIGHT = 639;
constexpr int16_t SCREEN_BOTTOM = 349;

}  // namespace

void no_memory_box(const char* what) {
    char message[MSGBUF_SIZE];
    std::snprintf(message, sizeof message, "Not enough memory to %s.", what);
    if (error_box(message) == 0) memory_exhausted();
}

void memory_exhausted() {
    throw std::bad_alloc();
}

int16_t keep_state(kept_state* kept) {
    *kept = {};
    const int32_t bytes = machine::image_size(lx(0), ly(0), lx(SCREEN_RIGHT), ly(SCREEN_BOTTOM));
    auto* screen =
        bytes > 0 ? static_cast<uint8_t*>(sys_alloc(static_cast<size_t>(bytes))) : nullptr;
    if (screen == nullptr) return 0;
    mouse_hide();
    machine::get_image(lx(0), ly(0), lx(SCREEN_RIGHT), ly(SCREEN_BOTTOM), screen);
    mouse_show();
    kept->screen = screen;
    kept->screen_bytes = bytes;
    kept->last_numbins = last_numbins;
    kept->fits = fit_table;
    return 255;
}

void put_back_state(kept_state* kept) {
    if (kept->screen == nullptr) return;
    mouse_hide();
    machine::put_image(lx(0), ly(0), kept->screen);
    mouse_show();
    fit_table = kept->fits;
    last_numbins = kept->last_numbins;
    show_fit_marks();
    drop_kept_state(kept);
}

void drop_kept_state(kept_state* kept) {
    sys_release(kept->screen, static_cast<size_t>(kept->screen_bytes));
    *kept = {};
}
