// The whole emulated PC in one include, and its reset for tests.
#pragma once

#include "machine/clock.h"
#include "machine/console.h"
#include "machine/display.h"
#include "machine/files.h"
#include "machine/host.h"
#include "machine/memory.h"
#include "machine/mouse.h"
#include "machine/output_file.h"
#include "machine/printer.h"
#include "machine/vga.h"

namespace machine {

// Puts the machine back in the state of a PC just switched on, so that one
// test does not see what another left behind:
//  - display memory blank, latches 0, controller at power-on, interrupts on;
//  - video mode "default" (not yet in graphics), the mode available, the
//    logical origin at (0, 0), colour 15, current position (0, 0);
//  - the mouse driver installed or not as asked and reset (counter -1,
//    pointer centred, button up);
//  - the key buffer empty and the bell count 0;
//  - the printer closed, capture off and emptied, no pending error (the
//    printer path is kept);
//  - the memory test hooks cleared (never fail, heap good);
//  - no dropped file waiting;
//  - the null host's virtual clock at 0 and its patience whole.
// The installed host and the terminate hook are left as they are.
void machine_reset(bool mouse_present);

}  // namespace machine
