// The graphics controller: what the system's text and highlight code sees
// when it programs the registers and writes display memory.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "machine/machine.h"
#include "machine/machine_test.h"

namespace {

using machine::gc_register;
using machine::out_port;
using machine::pixel;
using machine::set_pixel;
using machine::vram_read;
using machine::vram_write;

using VgaTest = machine_test::MachineTest;

void gc(uint8_t index, uint8_t value) {
    out_port(machine::kGcIndexPort, index);
    out_port(machine::kGcDataPort, value);
}

// Paints the eight pixels of one display byte with eight different colours.
constexpr std::array<uint8_t, 8> kStripe = {0, 1, 6, 7, 8, 9, 14, 15};
constexpr int kRow = 100;
constexpr int kColumnByte = 20;  // pixels 160..167
constexpr uint32_t kOffset = kRow * machine::kBytesPerRow + kColumnByte;

void paint_stripe() {
    for (int i = 0; i < 8; ++i) set_pixel(kColumnByte * 8 + i, kRow, kStripe[i]);
}

uint8_t stripe_pixel(int i) {
    return pixel(kColumnByte * 8 + i, kRow);
}

TEST_F(VgaTest, SetResetOnAllPlanesWritesTheColourUnderTheBitMaskOnly) {
    struct Case {
        uint8_t colour;
        uint8_t mask;
    };
    const Case cases[] = {{0, 0xFF},  {15, 0xFF}, {4, 0x80}, {9, 0x01},
                          {12, 0xA5}, {5, 0x00},  {10, 0x3C}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour " << int(c.colour) << " mask " << int(c.mask));
        machine::gc_power_on();
        paint_stripe();
        (void)vram_read(kOffset);  // load the latches
        gc(machine::GC_SET_RESET, c.colour);
        gc(machine::GC_ENABLE_SET_RESET, 0x0F);
        gc(machine::GC_BIT_MASK, c.mask);
        vram_write(kOffset, 0x5A);  // the CPU byte does not matter
        for (int i = 0; i < 8; ++i) {
            const bool selected = (c.mask & (0x80 >> i)) != 0;
            EXPECT_EQ(stripe_pixel(i), selected ? c.colour : kStripe[i]) << "pixel " << i;
        }
        // Neighbouring bytes are untouched.
        EXPECT_EQ(pixel(kColumnByte * 8 - 1, kRow), 0);
        EXPECT_EQ(pixel(kColumnByte * 8 + 8, kRow), 0);
    }
}

TEST_F(VgaTest, AndThenOrWithSetResetPaintsExactlyTheColour) {
    // The glyph write: set/reset on all planes, first AND then OR with the
    // glyph's bits as the bit mask, reading before each write.
    for (uint8_t colour = 0; colour < 16; ++colour) {
        for (const uint8_t bits : {uint8_t{0xFF}, uint8_t{0x81}, uint8_t{0x3C}, uint8_t{0x00}}) {
            SCOPED_TRACE(testing::Message() << "colour " << int(colour) << " bits " << int(bits));
            machine::gc_power_on();
            paint_stripe();
            gc(machine::GC_SET_RESET, colour);
            gc(machine::GC_ENABLE_SET_RESET, 0x0F);
            gc(machine::GC_DATA_ROTATE, machine::kFuncAnd);
            gc(machine::GC_BIT_MASK, bits);
            (void)vram_read(kOffset);
            vram_write(kOffset, 0xFF);
            gc(machine::GC_DATA_ROTATE, machine::kFuncOr);
            (void)vram_read(kOffset);
            vram_write(kOffset, 0xFF);
            for (int i = 0; i < 8; ++i) {
                const bool selected = (bits & (0x80 >> i)) != 0;
                EXPECT_EQ(stripe_pixel(i), selected ? colour : kStripe[i]) << "pixel " << i;
            }
        }
    }
}

TEST_F(VgaTest, ExclusiveOrWithColourFifteenInvertsAndTwiceRestores) {
    for (int i = 0; i < 8; ++i) set_pixel(kColumnByte * 8 + i, kRow, static_cast<uint8_t>(i));
    for (int i = 0; i < 8; ++i) {
        set_pixel(kColumnByte * 8 + 8 + i, kRow, static_cast<uint8_t>(8 + i));
    }
    auto xor_two_bytes = [] {
        gc(machine::GC_SET_RESET, 15);
        gc(machine::GC_ENABLE_SET_RESET, 0x0F);
        gc(machine::GC_DATA_ROTATE, machine::kFuncXor);
        gc(machine::GC_BIT_MASK, 0xFF);
        for (uint32_t offset : {kOffset, kOffset + 1}) {
            (void)vram_read(offset);
            vram_write(offset, 0xFF);
        }
    };
    xor_two_bytes();
    for (int c = 0; c < 16; ++c) EXPECT_EQ(pixel(kColumnByte * 8 + c, kRow), 15 - c) << c;
    xor_two_bytes();
    for (int c = 0; c < 16; ++c) EXPECT_EQ(pixel(kColumnByte * 8 + c, kRow), c) << c;
}

TEST_F(VgaTest, ReadMapSelectsThePlaneAndEveryReadLoadsAllLatches) {
    // Colour 5 = planes 0 and 2 in pixel 0; colour 10 = planes 1 and 3 in pixel 7.
    set_pixel(kColumnByte * 8, kRow, 5);
    set_pixel(kColumnByte * 8 + 7, kRow, 10);
    const uint8_t expected[4] = {0x80, 0x01, 0x80, 0x01};
    for (uint8_t map = 0; map < 4; ++map) {
        gc(machine::GC_READ_MAP, map);
        EXPECT_EQ(vram_read(kOffset), expected[map]) << "plane " << int(map);
    }
    // Replace with a bit mask of 0 writes the latches back: a byte copy.
    gc(machine::GC_READ_MAP, 0);
    (void)vram_read(kOffset);
    gc(machine::GC_BIT_MASK, 0x00);
    vram_write(kOffset + 1, 0x00);
    EXPECT_EQ(pixel(kColumnByte * 8 + 8, kRow), 5);
    EXPECT_EQ(pixel(kColumnByte * 8 + 15, kRow), 10);
}

TEST_F(VgaTest, CpuDataIsRotatedAndCombinedWhereSetResetIsNotEnabled) {
    struct Case {
        uint8_t enable;  // planes taking set/reset
        uint8_t set_reset;
        uint8_t rotate;  // count and function
        uint8_t latch_colour;
        uint8_t cpu;
        uint8_t expected_first;  // colour of pixel 0
        uint8_t expected_last;   // colour of pixel 7
    };
    const Case cases[] = {
        // Plain CPU data into every plane: bit set -> colour 15.
        {0x00, 0, 0x00, 0, 0x80, 15, 0},
        // Rotate right by one: 0x01 lands in bit 7.
        {0x00, 0, 0x01, 0, 0x01, 15, 0},
        // Rotate by three: 0x08 -> 0x01.
        {0x00, 0, 0x03, 0, 0x08, 0, 15},
        // Planes 0 and 1 from set/reset (colour bits 0 -> 0), planes 2 and 3
        // from the CPU byte.
        {0x03, 0x00, 0x00, 0, 0xFF, 12, 12},
        // OR of CPU data with a latch of colour 3.
        {0x00, 0, machine::kFuncOr, 3, 0x80, 15, 3},
        // AND of CPU data with a latch of colour 6.
        {0x00, 0, machine::kFuncAnd, 6, 0x80, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotate " << int(c.rotate) << " cpu " << int(c.cpu));
        machine::gc_power_on();
        for (int i = 0; i < 8; ++i) set_pixel(kColumnByte * 8 + i, kRow, c.latch_colour);
        gc(machine::GC_ENABLE_SET_RESET, c.enable);
        gc(machine::GC_SET_RESET, c.set_reset);
        gc(machine::GC_DATA_ROTATE, c.rotate);
        (void)vram_read(kOffset);
        vram_write(kOffset, c.cpu);
        EXPECT_EQ(stripe_pixel(0), c.expected_first);
        EXPECT_EQ(stripe_pixel(7), c.expected_last);
    }
}

TEST_F(VgaTest, PortsRegistersAndPowerOn) {
    gc(machine::GC_SET_RESET, 7);
    gc(machine::GC_ENABLE_SET_RESET, 0x0F);
    gc(machine::GC_DATA_ROTATE, machine::kFuncXor | 2);
    gc(machine::GC_READ_MAP, 3);
    gc(machine::GC_BIT_MASK, 0x42);
    EXPECT_EQ(gc_register(machine::GC_SET_RESET), 7);
    EXPECT_EQ(gc_register(machine::GC_DATA_ROTATE), machine::kFuncXor | 2);
    out_port(machine::kGcIndexPort, machine::GC_BIT_MASK);
    EXPECT_EQ(machine::in_port(machine::kGcDataPort), 0x42);
    // Other ports are accepted and ignored.
    out_port(0x3C4, 2);
    out_port(0x3C5, 1);
    EXPECT_EQ(machine::in_port(0x3C5), 0xFF);
    EXPECT_EQ(gc_register(machine::GC_BIT_MASK), 0x42);
    // An index beyond the controller's registers writes nothing.
    gc(12, 0x99);
    EXPECT_EQ(gc_register(12), 0xFF);

    machine::gc_power_on();
    EXPECT_EQ(gc_register(machine::GC_SET_RESET), 0);
    EXPECT_EQ(gc_register(machine::GC_ENABLE_SET_RESET), 0);
    EXPECT_EQ(gc_register(machine::GC_DATA_ROTATE), 0);
    EXPECT_EQ(gc_register(machine::GC_READ_MAP), 0);
    EXPECT_EQ(gc_register(machine::GC_MODE), 0);
    EXPECT_EQ(gc_register(machine::GC_BIT_MASK), 0xFF);
}

TEST_F(VgaTest, OffsetsBeyondThePlanesAreIgnored) {
    gc(machine::GC_SET_RESET, 15);
    gc(machine::GC_ENABLE_SET_RESET, 0x0F);
    const uint64_t before = machine::vram_generation();
    for (uint32_t offset : {uint32_t{machine::kPlaneBytes}, uint32_t{machine::kPlaneBytes + 1},
                            uint32_t{0xFFFFFFFF}}) {
        vram_write(offset, 0xFF);
        EXPECT_EQ(vram_read(offset), 0);
    }
    EXPECT_EQ(machine::vram_generation(), before);
    std::vector<uint8_t> shot(machine::kScreenWidth * machine::kScreenHeight, 1);
    machine::snapshot(shot.data());
    for (uint8_t colour : shot) ASSERT_EQ(colour, 0);
    // The last byte of the planes is still writable.
    vram_write(machine::kPlaneBytes - 1, 0xFF);
    EXPECT_EQ(pixel(639, 349), 15);
    EXPECT_EQ(pixel(632, 349), 15);
    EXPECT_EQ(pixel(631, 349), 0);
}

TEST_F(VgaTest, DirectPixelsSnapshotAndPlanesAgree) {
    set_pixel(0, 0, 9);
    set_pixel(639, 349, 6);
    set_pixel(-1, 0, 15);  // off the screen: ignored
    set_pixel(0, 350, 15);
    set_pixel(640, 10, 15);
    EXPECT_EQ(pixel(0, 0), 9);
    EXPECT_EQ(pixel(639, 349), 6);
    EXPECT_EQ(pixel(-1, 0), 0);
    EXPECT_EQ(pixel(640, 0), 0);
    std::vector<uint8_t> shot(machine::kScreenWidth * machine::kScreenHeight, 0);
    machine::snapshot(shot.data());
    EXPECT_EQ(shot[0], 9);
    EXPECT_EQ(shot.back(), 6);
    int painted = 0;
    for (uint8_t colour : shot) painted += colour != 0;
    EXPECT_EQ(painted, 2);
    // Colour 9 is planes 0 and 3; bit 7 of the first byte.
    EXPECT_EQ(machine::plane(0)[0], 0x80);
    EXPECT_EQ(machine::plane(1)[0], 0x00);
    EXPECT_EQ(machine::plane(3)[0], 0x80);
    EXPECT_EQ(machine::plane(4), nullptr);
    machine::clear_screen();
    EXPECT_EQ(pixel(0, 0), 0);
}

TEST_F(VgaTest, InterruptMaskingNests) {
    EXPECT_TRUE(machine::interrupts_enabled());
    machine::disable_interrupts();
    machine::disable_interrupts();
    machine::enable_interrupts();
    EXPECT_FALSE(machine::interrupts_enabled());
    machine::enable_interrupts();
    EXPECT_TRUE(machine::interrupts_enabled());
    machine::enable_interrupts();  // an extra enable does not bank up
    machine::disable_interrupts();
    EXPECT_FALSE(machine::interrupts_enabled());
}

}  // namespace
