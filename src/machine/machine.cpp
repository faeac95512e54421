// The reset of the whole machine.

#include "machine/machine.h"

#include "machine/vga_internal.h"

namespace machine {

void machine_reset(bool mouse_present) {
    vga_reset();
    display_reset();
    // Unlike function 0, this also drops button changes still queued.
    mouse_install(mouse_present);
    console_reset();
    printer_close();
    printer_capture(false);
    printer_clear_captured();
    (void)printer_take_error();
    // Frees every block mem_alloc still has out, so pointers kept from before dangle.
    memory_reset();
    dropped_file_reset();
    null_host_reset();
}

}  // namespace machine
