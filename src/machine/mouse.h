// The mouse driver of the emulated PC (interrupt 33h, functions 0 to 4).
//
// The system calls mouse_interrupt() with its four words; the host tells the
// driver where the pointer is and whether the left button is down.  The
// pointer is never drawn into display memory: the host draws it over the
// presented picture while pointer_visible() says so.
#pragma once

#include <cstdint>

// The host's side of the driver (the pointer's place, the button) is in
// host.h, which the hosts meet the machine through.
#include "machine/host.h"

namespace machine {

struct MouseRegisters {
    uint16_t ax;  // function on entry, first result on return
    uint16_t bx;  // buttons
    uint16_t cx;  // horizontal position, screen pixels
    uint16_t dx;  // vertical position, screen pixels
};

// Issues interrupt 33h.  Without a driver installed the registers come back
// unchanged (so a reset does not answer 0xFFFF).
//   0 reset: ax = 0xFFFF, bx = 3 (buttons); pointer hidden (counter -1),
//     centred at (320, 175)
//   1 show: the hide counter goes up by one, never above 0
//   2 hide: the hide counter goes down by one
//   3 read: bx = button mask (bit 0 left), cx, dx = position
//   4 set position: cx, dx (clamped to the screen)
// Reading the buttons takes the next change of the button that the host
// reported, with the position where it happened, so that a press and a
// release between two reads are both seen; with none queued it reports the
// button as it stands and the pointer where it is.  A read that reports the
// button down marks the press as seen (see mouse_press_seen).
void mouse_interrupt(MouseRegisters& regs);

}  // namespace machine
