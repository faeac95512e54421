// Keyboard and mouse input: the main loop's events.

#include "ui/input.h"

#include "core/keys.h"
#include "core/state.h"
#include "machine/console.h"
#include "machine/host.h"

namespace {

// Reads one key into *key: an extended key arrives as 0 and its scan code,
// and the scan code is what is kept.  True for an extended key.
bool read_key(uint8_t* key) {
    *key = machine::console_read_key();
    if (*key != KEY_EXTENDED) return false;
    *key = machine::console_read_key();
    return true;
}

}  // namespace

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
        if (extended && *key == SCAN_ALT_M) event = EV_MENU_KEY;
        if (mouse_args.buttons != 0) event = EV_SELECT;
        return event;
    }

    bool extended = read_key(key);
    switch (*key) {
        case KEY_ENTER:
            return EV_SELECT;
        case SCAN_ALT_M:
            return extended ? EV_MENU_KEY : EV_IGNORE;
        // Home, Up, Left, Right, Down.  The byte alone decides, so the plain
        // letters G, H, K, M and P navigate too.
        case SCAN_HOME:
        case SCAN_UP:
        case SCAN_LEFT:
        case SCAN_RIGHT:
        case SCAN_DOWN:
            return EV_TRACK;
        default:
            return EV_IGNORE;
    }
}
