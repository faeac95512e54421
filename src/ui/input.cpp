// Keyboard and mouse input: the mouse driver requests, the main loop's
// events, the wait loops' poll and the pointer hit test.

#include "ui/input.h"

#include "core/state.h"
#include "gfx/window.h"
#include "machine/console.h"
#include "machine/host.h"
#include "machine/mouse.h"

namespace {

constexpr uint8_t kEnter = 13;
constexpr uint8_t kScanAltM = 0x32;

void mouse_function(uint16_t func) {
    mouse_args.func = func;
    mouse_args.buttons = 0;
    mouse_args.hpos = 0;
    mouse_args.vpos = 0;
    mouse_call();
}

// Reads one key into *key: an extended key arrives as 0 and its scan code,
// and the scan code is what is kept.  True for an extended key.
bool read_key(uint8_t* key) {
    *key = machine::console_read_key();
    if (*key != 0) return false;
    *key = machine::console_read_key();
    return true;
}

}  // namespace

int16_t mouse_call() {
    if (mouse_present == 0) return 255;
    machine::MouseRegisters regs{mouse_args.func, mouse_args.buttons, mouse_args.hpos,
                                 mouse_args.vpos};
    machine::mouse_interrupt(regs);
    mouse_args.func = regs.ax;
    mouse_args.buttons = regs.bx;
    mouse_args.hpos = regs.cx;
    mouse_args.vpos = regs.dx;
    return 255;
}

void mouse_detect() {
    // The flag must be set for the reset to reach the driver at all.
    mouse_present = 255;
    mouse_function(0);
    if (mouse_args.func != 0xFFFF) mouse_present = 0;
}

void mouse_hide() {
    mouse_function(2);
}

void mouse_show() {
    mouse_function(1);
}

int16_t get_event(uint8_t* key) {
    // The main loop asks here on every turn: this is where the system waits
    // for the user, so the host may sleep until something happens.
    machine::idle();
    uint8_t dummy = 0;
    if (key == nullptr) key = &dummy;

    if (mouse_present != 0) {
        bool extended = false;
        if (machine::console_key_waiting()) extended = read_key(key);
        mouse_function(3);
        pointer_x = static_cast<int16_t>(mouse_args.hpos);
        pointer_y = static_cast<int16_t>(mouse_args.vpos);
        int16_t event = EV_TRACK;
        if (extended && *key == kScanAltM) event = EV_MENU_KEY;
        if (mouse_args.buttons != 0) event = EV_SELECT;
        return event;
    }

    bool extended = read_key(key);
    switch (*key) {
        case kEnter:
            return EV_SELECT;
        case kScanAltM:
            return extended ? EV_MENU_KEY : EV_IGNORE;
        // Home, Up, Left, Right, Down.  The byte alone decides, so the plain
        // letters G, H, K, M and P navigate too.
        case 0x47:
        case 0x48:
        case 0x4B:
        case 0x4D:
        case 0x50:
            return EV_TRACK;
        default:
            return EV_IGNORE;
    }
}

int16_t poll_mouse() {
    mouse_function(3);
    pointer_x = static_cast<int16_t>(static_cast<int>(mouse_args.hpos) - ORIGIN_X);
    pointer_y = static_cast<int16_t>(static_cast<int>(mouse_args.vpos) - ORIGIN_Y);
    return mouse_args.buttons != 0 ? 255 : 0;
}

int16_t mouse_in_rect(const screen_rect* rect) {
    if (rect == nullptr) return 0;
    if (pointer_x < rect->left || pointer_x > rect->right) return 0;
    if (pointer_y < rect->top || pointer_y > rect->bottom) return 0;
    return 255;
}
