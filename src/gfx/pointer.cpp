// The mouse pointer: the driver requests through mouse_args, hiding and
// showing around drawing, the wait loops' poll and the pointer hit test.

#include "gfx/pointer.h"

#include "core/state.h"
#include "machine/mouse.h"

void mouse_function(uint16_t func) {
    mouse_args.func = func;
    mouse_args.buttons = 0;
    mouse_args.hpos = 0;
    mouse_args.vpos = 0;
    mouse_call();
}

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
