// Display memory and graphics controller of the emulated EGA.
//
// The four bit planes are plain byte arrays.  A CPU read through the
// controller loads one latch per plane; a CPU write goes through the data
// path of the controller: rotate, set/reset, the logical function against the
// latches and the bit mask, then into every plane.  Write modes 1 to 3 and
// read mode 1 (colour compare) are there too, because they cost little and
// keep the model whole, although the system itself uses write mode 0 and
// read mode 0 only.

#include "machine/vga.h"

#include <cstring>

#include "machine/vga_internal.h"

namespace machine {

namespace {

uint8_t g_planes[4][kPlaneBytes];
uint8_t g_latch[4];
uint8_t g_gc[9];
uint8_t g_gc_index;
int g_interrupt_nesting;
uint64_t g_generation;

constexpr int kGcRegisterCount = 9;

// Every bit of the result is the given plane bit of `colour` (set/reset
// expands one colour bit into a whole byte).
inline uint8_t expand_bit(uint8_t colour, int plane_index) {
    return ((colour >> plane_index) & 1) ? 0xFF : 0x00;
}

inline uint8_t rotate_right(uint8_t value, int count) {
    count &= 7;
    if (count == 0) return value;
    return static_cast<uint8_t>((value >> count) | (value << (8 - count)));
}

inline uint8_t combine(uint8_t data, uint8_t latch, uint8_t function) {
    switch (function & 0x18) {
        case kFuncAnd:
            return data & latch;
        case kFuncOr:
            return data | latch;
        case kFuncXor:
            return data ^ latch;
        default:
            return data;
    }
}

}  // namespace

void out_port(uint16_t port, uint8_t value) {
    if (port == kGcIndexPort) {
        g_gc_index = value & 0x0F;
    } else if (port == kGcDataPort) {
        if (g_gc_index < kGcRegisterCount) g_gc[g_gc_index] = value;
    }
}

uint8_t in_port(uint16_t port) {
    if (port == kGcIndexPort) return g_gc_index;
    if (port == kGcDataPort) {
        return g_gc_index < kGcRegisterCount ? g_gc[g_gc_index] : 0xFF;
    }
    return 0xFF;
}

uint8_t gc_register(uint8_t index) {
    return index < kGcRegisterCount ? g_gc[index] : 0xFF;
}

void gc_power_on() {
    std::memset(g_gc, 0, sizeof g_gc);
    g_gc[GC_COLOR_DONT_CARE] = 0x0F;
    g_gc[GC_BIT_MASK] = 0xFF;
    g_gc_index = 0;
}

uint8_t vram_read(uint32_t offset) {
    if (offset >= static_cast<uint32_t>(kPlaneBytes)) return 0;
    for (int p = 0; p < 4; ++p) g_latch[p] = g_planes[p][offset];
    if ((g_gc[GC_MODE] & 0x08) == 0) return g_latch[g_gc[GC_READ_MAP] & 3];

    // Colour compare: a bit is set where every plane that is not "don't
    // care" matches the compare colour.
    uint8_t result = 0xFF;
    for (int p = 0; p < 4; ++p) {
        if ((g_gc[GC_COLOR_DONT_CARE] >> p) & 1) {
            result &= static_cast<uint8_t>(~(g_latch[p] ^ expand_bit(g_gc[GC_COLOR_COMPARE], p)));
        }
    }
    return result;
}

void vram_write(uint32_t offset, uint8_t value) {
    if (offset >= static_cast<uint32_t>(kPlaneBytes)) return;
    const uint8_t mode = g_gc[GC_MODE] & 3;
    const uint8_t function = g_gc[GC_DATA_ROTATE] & 0x18;
    const uint8_t rotated = rotate_right(value, g_gc[GC_DATA_ROTATE] & 7);
    uint8_t mask = g_gc[GC_BIT_MASK];
    ++g_generation;

    if (mode == 1) {
        // Write mode 1 copies the latches back unchanged.
        for (int p = 0; p < 4; ++p) g_planes[p][offset] = g_latch[p];
        return;
    }
    if (mode == 3) mask &= rotated;

    for (int p = 0; p < 4; ++p) {
        uint8_t data;
        if (mode == 0) {
            data = ((g_gc[GC_ENABLE_SET_RESET] >> p) & 1) ? expand_bit(g_gc[GC_SET_RESET], p)
                                                          : rotated;
        } else if (mode == 2) {
            data = expand_bit(value, p);
        } else {
            data = expand_bit(g_gc[GC_SET_RESET], p);
        }
        const uint8_t latch = g_latch[p];
        const uint8_t combined = combine(data, latch, function);
        g_planes[p][offset] = static_cast<uint8_t>((combined & mask) | (latch & ~mask));
    }
}

void disable_interrupts() {
    ++g_interrupt_nesting;
}

void enable_interrupts() {
    if (g_interrupt_nesting > 0) --g_interrupt_nesting;
}

bool interrupts_enabled() {
    return g_interrupt_nesting == 0;
}

uint8_t pixel(int x, int y) {
    if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return 0;
    return pixel_unchecked(x, y);
}

void set_pixel(int x, int y, uint8_t colour) {
    if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return;
    set_pixel_unchecked(x, y, colour);
}

uint8_t pixel_unchecked(int x, int y) {
    const int offset = y * kBytesPerRow + (x >> 3);
    const int shift = 7 - (x & 7);
    return static_cast<uint8_t>(
        ((g_planes[0][offset] >> shift) & 1) | (((g_planes[1][offset] >> shift) & 1) << 1) |
        (((g_planes[2][offset] >> shift) & 1) << 2) | (((g_planes[3][offset] >> shift) & 1) << 3));
}

void set_pixel_unchecked(int x, int y, uint8_t colour) {
    const int offset = y * kBytesPerRow + (x >> 3);
    const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
    for (int p = 0; p < 4; ++p) {
        if ((colour >> p) & 1) {
            g_planes[p][offset] |= bit;
        } else {
            g_planes[p][offset] &= static_cast<uint8_t>(~bit);
        }
    }
    ++g_generation;
}

void fill_span_unchecked(int x1, int x2, int y, uint8_t colour) {
    // Whole bytes in the middle are written at once; the partial bytes at
    // both ends go pixel by pixel.
    int x = x1;
    while (x <= x2 && (x & 7) != 0) set_pixel_unchecked(x++, y, colour);
    const int row = y * kBytesPerRow;
    while (x + 7 <= x2) {
        for (int p = 0; p < 4; ++p) g_planes[p][row + (x >> 3)] = expand_bit(colour, p);
        x += 8;
    }
    while (x <= x2) set_pixel_unchecked(x++, y, colour);
    ++g_generation;
}

void clear_screen() {
    std::memset(g_planes, 0, sizeof g_planes);
    ++g_generation;
}

void snapshot(uint8_t* out) {
    if (out == nullptr) return;
    for (int y = 0; y < kScreenHeight; ++y) {
        const int row = y * kBytesPerRow;
        for (int column = 0; column < kBytesPerRow; ++column) {
            const uint8_t b0 = g_planes[0][row + column];
            const uint8_t b1 = g_planes[1][row + column];
            const uint8_t b2 = g_planes[2][row + column];
            const uint8_t b3 = g_planes[3][row + column];
            for (int bit = 0; bit < 8; ++bit) {
                const int shift = 7 - bit;
                *out++ =
                    static_cast<uint8_t>(((b0 >> shift) & 1) | (((b1 >> shift) & 1) << 1) |
                                         (((b2 >> shift) & 1) << 2) | (((b3 >> shift) & 1) << 3));
            }
        }
    }
}

const uint8_t* plane(int index) {
    if (index < 0 || index > 3) return nullptr;
    return g_planes[index];
}

uint64_t vram_generation() {
    return g_generation;
}

void vga_reset() {
    std::memset(g_planes, 0, sizeof g_planes);
    std::memset(g_latch, 0, sizeof g_latch);
    gc_power_on();
    g_interrupt_nesting = 0;
    ++g_generation;
}

}  // namespace machine
