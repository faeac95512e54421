// Display memory and graphics controller of the emulated EGA.
//
// The screen is 640 x 350 pixels in 16 colours, held as four bit planes of
// 80 bytes per pixel row (bit 7 of a byte is its leftmost pixel).  The system
// reaches the planes in two ways, as a PC program did:
//
//  * through the graphics controller: program its registers with out_port()
//    on the index port 0x3CE and the data port 0x3CF, then read and write
//    display memory bytes with vram_read() / vram_write().  A read loads the
//    four latches; a write combines the CPU byte (or set/reset) with the
//    latches by the selected function under the bit mask (write mode 0).
//  * through the drawing library (display.h), which sets pixels directly.
//
// The hosts read the picture through host.h (snapshot, vram_generation);
// the tests also with pixel().
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/host.h"

namespace machine {

constexpr int kBytesPerRow = 80;
constexpr int kPlaneBytes = kBytesPerRow * kScreenHeight;  // 28000

constexpr uint16_t kGcIndexPort = 0x3CE;
constexpr uint16_t kGcDataPort = 0x3CF;

// Graphics controller register indices.
enum GcRegister : uint8_t {
    GC_SET_RESET = 0,
    GC_ENABLE_SET_RESET = 1,
    GC_COLOR_COMPARE = 2,
    GC_DATA_ROTATE = 3,  // bits 0-2 rotate count, bits 3-4 function
    GC_READ_MAP = 4,
    GC_MODE = 5,
    GC_MISC = 6,
    GC_COLOR_DONT_CARE = 7,
    GC_BIT_MASK = 8,
};

// Function select values for GC_DATA_ROTATE (already shifted into bits 3-4).
constexpr uint8_t kFuncReplace = 0x00;
constexpr uint8_t kFuncAnd = 0x08;
constexpr uint8_t kFuncOr = 0x10;
constexpr uint8_t kFuncXor = 0x18;

// Port I/O.  Only the graphics controller ports are decoded; other ports are
// accepted and ignored (reads give 0xFF).
void out_port(uint16_t port, uint8_t value);
uint8_t in_port(uint16_t port);

// Current value of a graphics controller register (for tests and the reset).
uint8_t gc_register(uint8_t index);

// Puts every controller register in its power-on state: set/reset 0, enable
// set/reset 0, function replace, rotate 0, read map 0, bit mask 0xFF (and
// colour don't care 0x0F, as the BIOS leaves it in this mode).
void gc_power_on();

// Display memory access through the controller.  offset is a byte offset into
// a plane (row * 80 + column / 8); offsets at or beyond kPlaneBytes are
// ignored on write and read as 0.
uint8_t vram_read(uint32_t offset);
void vram_write(uint32_t offset, uint8_t value);

// Interrupt masking around controller sequences.  The machine is single
// threaded, so these only keep the shape of the code honest; they nest.
void disable_interrupts();
void enable_interrupts();
// True when every disable has been matched by an enable.
bool interrupts_enabled();

// Direct pixel access in screen pixels, bypassing the controller.  Out-of-
// screen reads give 0 and writes are ignored.  Colours are 0..15.
uint8_t pixel(int x, int y);
void set_pixel(int x, int y, uint8_t colour);

// Blanks all four planes (every pixel colour 0).
void clear_screen();

// Raw plane memory (read only), for the hosts' presentation.
const uint8_t* plane(int index);

}  // namespace machine
