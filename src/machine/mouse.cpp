// The mouse driver of the emulated PC.
//
// The driver keeps the pointer position, the state of the left button and
// the hide counter.  The host moves the pointer and presses the button; the
// system asks through interrupt 33h.  Reading the buttons is also how the
// host learns that the system has seen a press, which lets a scripted click
// release the button only after the press has been noticed.
//
// The system reads the button as a level, by polling, while the window
// system reports presses and releases as events.  A quick click (a tap on
// a touchpad, a click sent by a program) can bring a press and its release
// between two polls, and a level alone would lose it.  So the driver queues
// the changes of the button, each with the position where it happened, and
// every read of the buttons takes the next change from the queue: each press
// and each release is seen by at least one read.

#include "machine/mouse.h"

#include <algorithm>
#include <deque>

#include "machine/host.h"
#include "machine/vga.h"

namespace machine {

namespace {

constexpr int kCentreX = 320;
constexpr int kCentreY = 175;
// The driver's counter is a 16-bit word; deeper hides than this are not
// counted further, which keeps the counter from running away.
constexpr int kDeepestHide = -32768;
// Changes of the button not yet read.  A system busy for a while gets no
// more than this many; the oldest press-and-release pairs are dropped first,
// so the last change still tells how the button stands.
constexpr size_t kMostQueuedChanges = 16;

struct ButtonChange {
    bool down;
    int x, y;
};

struct MouseState {
    bool installed = true;
    int counter = -1;
    int x = kCentreX;
    int y = kCentreY;
    bool button = false;  // as the last read reported it
    bool press_seen = false;
    std::deque<ButtonChange> changes;  // not yet read, oldest first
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
        case 3: {
            // A poll is an input query: the host may move the pointer or
            // change the button before the driver answers.
            input_query();
            int x = g_mouse.x;
            int y = g_mouse.y;
            if (!g_mouse.changes.empty()) {
                const ButtonChange change = g_mouse.changes.front();
                g_mouse.changes.pop_front();
                g_mouse.button = change.down;
                x = change.x;
                y = change.y;
            }
            regs.bx = g_mouse.button ? 1 : 0;
            regs.cx = static_cast<uint16_t>(x);
            regs.dx = static_cast<uint16_t>(y);
            if (g_mouse.button) g_mouse.press_seen = true;
            break;
        }
        case 4:
            // The words are taken as signed, as the driver does.  Changes
            // still queued are reported at the new position.
            g_mouse.x = clamp_x(static_cast<int16_t>(regs.cx));
            g_mouse.y = clamp_y(static_cast<int16_t>(regs.dx));
            for (ButtonChange& change : g_mouse.changes) {
                change.x = g_mouse.x;
                change.y = g_mouse.y;
            }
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
    if (down == mouse_button_down()) return;
    if (down) g_mouse.press_seen = false;
    g_mouse.changes.push_back({down, g_mouse.x, g_mouse.y});
    if (g_mouse.changes.size() > kMostQueuedChanges) {
        g_mouse.changes.pop_front();
        g_mouse.changes.pop_front();
    }
}

int mouse_x() {
    return g_mouse.x;
}

int mouse_y() {
    return g_mouse.y;
}

bool mouse_button_down() {
    return g_mouse.changes.empty() ? g_mouse.button : g_mouse.changes.back().down;
}

bool mouse_press_seen() {
    return g_mouse.press_seen;
}

bool mouse_changes_waiting() {
    return !g_mouse.changes.empty();
}

}  // namespace machine
