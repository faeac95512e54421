// The mouse driver of the emulated PC.
//
// The driver keeps the pointer position, the state of the left button and
// the hide counter.  The host moves the pointer and presses the button; the
// system asks through interrupt 33h.  Reading the buttons is also how the
// host learns that the system has seen a press, which lets a scripted click
// release the button only after the press has been noticed.

#include "machine/mouse.h"

#include <algorithm>

#include "machine/host.h"
#include "machine/vga.h"

namespace machine {

namespace {

constexpr int kCentreX = 320;
constexpr int kCentreY = 175;
// The driver's counter is a 16-bit word; deeper hides than this are not
// counted further, which keeps the counter from running away.
constexpr int kDeepestHide = -32768;

struct MouseState {
    bool installed = true;
    int counter = -1;
    int x = kCentreX;
    int y = kCentreY;
    bool button = false;
    bool press_seen = false;
};

MouseState g_mouse;

int clamp_x(int x) {
    return std::clamp(x, 0, kScreenWidth - 1);
}
int clamp_y(int y) {
    return std::clamp(y, 0, kScreenHeight - 1);
}

void reset_driver() {
    g_mouse.counter = -1;
    g_mouse.x = kCentreX;
    g_mouse.y = kCentreY;
}

}  // namespace

void mouse_interrupt(MouseRegisters& regs) {
    if (!g_mouse.installed) return;
    switch (regs.ax) {
        case 0:
            reset_driver();
            regs.ax = 0xFFFF;
            regs.bx = 3;
            break;
        case 1:
            if (g_mouse.counter < 0) ++g_mouse.counter;
            break;
        case 2:
            if (g_mouse.counter > kDeepestHide) --g_mouse.counter;
            break;
        case 3:
            // A poll is an input query: the host may move the pointer or
            // change the button before the driver answers.
            input_query();
            regs.bx = g_mouse.button ? 1 : 0;
            regs.cx = static_cast<uint16_t>(g_mouse.x);
            regs.dx = static_cast<uint16_t>(g_mouse.y);
            if (g_mouse.button) g_mouse.press_seen = true;
            break;
        case 4:
            // The words are taken as signed, as the driver does.
            g_mouse.x = clamp_x(static_cast<int16_t>(regs.cx));
            g_mouse.y = clamp_y(static_cast<int16_t>(regs.dx));
            break;
        default:
            // Functions the driver does not offer leave the registers alone.
            break;
    }
}

void mouse_install(bool present) {
    g_mouse = MouseState{};
    g_mouse.installed = present;
}

bool mouse_installed() {
    return g_mouse.installed;
}

bool pointer_visible() {
    return g_mouse.installed && g_mouse.counter == 0;
}

int hide_counter() {
    return g_mouse.counter;
}

void mouse_host_move(int screen_x, int screen_y) {
    g_mouse.x = clamp_x(screen_x);
    g_mouse.y = clamp_y(screen_y);
}

void mouse_host_button(bool down) {
    if (down && !g_mouse.button) g_mouse.press_seen = false;
    g_mouse.button = down;
}

int mouse_x() {
    return g_mouse.x;
}

int mouse_y() {
    return g_mouse.y;
}

bool mouse_button_down() {
    return g_mouse.button;
}

bool mouse_press_seen() {
    return g_mouse.press_seen;
}

}  // namespace machine
