// The mouse driver as the system reaches it through interrupt 33h.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "machine/machine.h"
#include "machine/machine_test.h"

namespace {

using machine::MouseRegisters;
using MouseTest = machine_test::MachineTest;

// Calls the driver with ax as the function number and returns the registers as it left them.
// Registers that a test does not name go in as zero.
MouseRegisters call(uint16_t function, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    MouseRegisters regs{function, bx, cx, dx};
    machine::mouse_interrupt(regs);
    return regs;
}

// The pointer is moved and shown first so that the reset has something to undo. It must end hidden
// and in the middle of the 640 x 350 screen, at (320, 175).
TEST_F(MouseTest, ResetAnswersInstalledAndHidesThePointer) {
    machine::mouse_host_move(10, 20);
    call(1);
    EXPECT_TRUE(machine::pointer_visible());
    const MouseRegisters regs = call(0);
    // By the interrupt's convention ax = 0xFFFF says that a driver is present, and bx gives its
    // number of buttons.
    EXPECT_EQ(regs.ax, 0xFFFF);
    EXPECT_EQ(regs.bx, 3);
    EXPECT_EQ(machine::hide_counter(), -1);
    EXPECT_FALSE(machine::pointer_visible());
    EXPECT_EQ(machine::mouse_x(), 320);
    EXPECT_EQ(machine::mouse_y(), 175);
}

// The pointer is visible only while the counter is 0. A hide takes one off without a floor in
// these steps, and a show adds one but stops at 0, so two hides need two shows.
TEST_F(MouseTest, HidesAndShowsNest) {
    // Each step is a driver function; the counter and visibility after it.
    struct Step {
        uint16_t function;
        int counter;
        bool visible;
    };
    // The rows are one sequence on the same driver: each expected counter builds on the row
    // before, so they cannot be reordered or run alone.
    const Step steps[] = {
        {0, -1, false},                  // reset: hidden
        {1, 0, true},                    // first show
        {1, 0, true},                    // an extra show never goes above visible
        {2, -1, false},                  // hide
        {2, -2, false},                  // hide again
        {1, -1, false},                  // one show is not enough
        {1, 0, true},                    // the second matches
        {1, 0, true},   {2, -1, false},  // and one hide hides again
    };
    for (const Step& step : steps) {
        call(step.function);
        EXPECT_EQ(machine::hide_counter(), step.counter);
        EXPECT_EQ(machine::pointer_visible(), step.visible);
    }
}

TEST_F(MouseTest, WithoutADriverEveryFunctionLeavesTheRegistersAlone) {
    machine::mouse_install(false);
    EXPECT_FALSE(machine::mouse_installed());
    // Host events are fed in as well, to show that without a driver they do not reach the caller's
    // registers either.
    machine::mouse_host_move(100, 100);
    machine::mouse_host_button(true);
    for (uint16_t function = 0; function <= 4; ++function) {
        // Each register gets a different value, so a driver that clears, sets or swaps them is
        // noticed.
        MouseRegisters regs{function, 0x1111, 0x2222, 0x3333};
        machine::mouse_interrupt(regs);
        EXPECT_EQ(regs.ax, function);
        EXPECT_EQ(regs.bx, 0x1111);
        EXPECT_EQ(regs.cx, 0x2222);
        EXPECT_EQ(regs.dx, 0x3333);
    }
    EXPECT_FALSE(machine::pointer_visible());
    // Function 3 is among those called and would ask the host if a driver were installed; here it
    // must not get that far.
    EXPECT_EQ(host().queries, 0);
}

TEST_F(MouseTest, ReadingAsksTheHostFirstAndReportsWhatItSet) {
    // The callback runs inside the call of function 3, before the registers are filled, so the
    // same call already returns what the host has just set.
    host().on_query([] {
        machine::mouse_host_move(123, 45);
        machine::mouse_host_button(true);
    });
    const MouseRegisters regs = call(3);
    EXPECT_EQ(host().queries, 1);
    EXPECT_EQ(regs.bx, 1);
    EXPECT_EQ(regs.cx, 123);
    EXPECT_EQ(regs.dx, 45);
}

TEST_F(MouseTest, APressIsSeenOnlyOnceFunctionThreeReportsIt) {
    machine::mouse_host_button(true);
    EXPECT_FALSE(machine::mouse_press_seen());
    // Showing and hiding also go through the interrupt, but they do not report the button and so
    // must not mark the press as seen.
    call(1);
    call(2);
    EXPECT_FALSE(machine::mouse_press_seen());
    call(3);
    EXPECT_TRUE(machine::mouse_press_seen());
    // Still held: still seen.  Released and pressed again: a new press.
    machine::mouse_host_button(true);
    EXPECT_TRUE(machine::mouse_press_seen());
    machine::mouse_host_button(false);
    // This read takes the release out of the queue. Without it the next read would answer 0 for
    // that release and not yet report the new press.
    EXPECT_EQ(call(3).bx, 0);
    machine::mouse_host_button(true);
    EXPECT_FALSE(machine::mouse_press_seen());
    EXPECT_EQ(call(3).bx, 1);
    EXPECT_TRUE(machine::mouse_press_seen());
}

TEST_F(MouseTest, EveryPressAndReleaseIsSeenByARead) {
    // What the host reports between two reads, and what the reads after it
    // say: the button and the position of each change, then the level.
    struct Read {
        uint16_t buttons;
        uint16_t x, y;
    };
    struct Case {
        const char* what;
        // Runs to the end before the first read, so the changes have to wait in the queue.
        std::function<void()> host_events;
        // Read in order, one call of function 3 each. Once the changes are used up, a read gives
        // the present button and position.
        std::vector<Read> reads;
    };
    const Case cases[] = {
        {"a click between two reads",
         [] {
             machine::mouse_host_move(30, 40);
             machine::mouse_host_button(true);
             machine::mouse_host_button(false);
         },
         {{1, 30, 40}, {0, 30, 40}, {0, 30, 40}}},
        {"a click, then the pointer moves on",
         [] {
             machine::mouse_host_move(30, 40);
             machine::mouse_host_button(true);
             machine::mouse_host_move(35, 45);
             machine::mouse_host_button(false);
             // A move alone queues no change: (300, 200) appears only in the third read, after the
             // press at (30, 40) and the release at (35, 45).
             machine::mouse_host_move(300, 200);
         },
         {{1, 30, 40}, {0, 35, 45}, {0, 300, 200}}},
        {"a double click",
         [] {
             machine::mouse_host_move(10, 10);
             for (int i = 0; i < 2; ++i) {
                 machine::mouse_host_button(true);
                 machine::mouse_host_button(false);
             }
         },
         {{1, 10, 10}, {0, 10, 10}, {1, 10, 10}, {0, 10, 10}, {0, 10, 10}}},
        {"a press held",
         [] {
             machine::mouse_host_move(5, 6);
             machine::mouse_host_button(true);
             machine::mouse_host_button(true);
         },
         {{1, 5, 6}, {1, 5, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The driver is installed anew for each row, and each row moves the pointer before its
        // first press, so no expected position comes from the row before.
        machine::mouse_install(true);
        c.host_events();
        for (const Read& expected : c.reads) {
            const MouseRegisters regs = call(3);
            EXPECT_EQ(regs.bx, expected.buttons);
            EXPECT_EQ(regs.cx, expected.x);
            EXPECT_EQ(regs.dx, expected.y);
        }
    }
}

TEST_F(MouseTest, ABusySystemGetsTheLastChangesAndTheButtonAsItStands) {
    // A thousand clicks while the system reads nothing, then a press.
    for (int i = 0; i < 1000; ++i) {
        machine::mouse_host_button(true);
        machine::mouse_host_button(false);
    }
    // This makes 2,001 changes in all, the last of them a press that is still held.
    machine::mouse_host_button(true);
    EXPECT_TRUE(machine::mouse_button_down());
    EXPECT_TRUE(machine::mouse_changes_waiting());
    // Reads until the queue is used up (two reads alike).
    std::vector<uint16_t> seen;
    // The limit of 100 only keeps a faulty queue from looping for ever; it lies well above the 20
    // reads allowed below.
    for (int i = 0; i < 100; ++i) {
        seen.push_back(call(3).bx);
        // Waiting changes alternate between press and release, so two equal answers mean that the
        // second one is the button's level and not a change.
        if (seen.size() >= 2 && seen[seen.size() - 1] == seen[seen.size() - 2]) break;
    }
    ASSERT_GE(seen.size(), 2u);
    // So few reads for 2,001 changes mean that older ones were dropped. What is kept must still
    // start with a press, as a release without its press would make no sense to the reader.
    EXPECT_LE(seen.size(), 20u) << "the queue is bounded";
    EXPECT_EQ(seen.front(), 1) << "a press comes first";
    EXPECT_EQ(seen.back(), 1) << "the button stands pressed";
    EXPECT_FALSE(machine::mouse_changes_waiting());
    // The last pair is left out because it is equal by design: the final press, then the level.
    for (size_t i = 1; i + 1 < seen.size(); ++i) {
        EXPECT_NE(seen[i], seen[i - 1]) << "each read takes one change";
    }
}

TEST_F(MouseTest, SettingThePositionMovesTheChangesNotYetRead) {
    machine::mouse_host_move(30, 40);
    machine::mouse_host_button(true);
    // Function 4 also rewrites the position stored with the waiting press. Otherwise the next read
    // would throw the pointer back to (30, 40).
    call(4, 0, 600, 300);
    const MouseRegisters regs = call(3);
    EXPECT_EQ(regs.bx, 1);
    EXPECT_EQ(regs.cx, 600);
    EXPECT_EQ(regs.dx, 300);
}

// Valid positions run from 0 to 639 and from 0 to 349. Both ways in, the host's move and function
// 4, must clamp to that range.
TEST_F(MouseTest, PositionsAreClampedToTheScreen) {
    struct Case {
        int x, y;
        int expected_x, expected_y;
    };
    const Case cases[] = {
        {0, 0, 0, 0},   {639, 349, 639, 349}, {640, 350, 639, 349},
        {-5, -1, 0, 0}, {392, 122, 392, 122}, {100000, -100000, 639, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        machine::mouse_host_move(c.x, c.y);
        EXPECT_EQ(machine::mouse_x(), c.expected_x);
        EXPECT_EQ(machine::mouse_y(), c.expected_y);
        // Function 4 takes the words as signed positions.
        const MouseRegisters regs =
            call(4, 0, static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y));
        (void)regs;
        // Only values that fit a signed word can be checked through function 4. 100000 is cut to
        // 34464, which as a signed word is -31072 and would clamp to 0 instead of 639.
        if (c.x >= -32768 && c.x <= 32767 && c.y >= -32768 && c.y <= 32767) {
            EXPECT_EQ(machine::mouse_x(), c.expected_x);
            EXPECT_EQ(machine::mouse_y(), c.expected_y);
            const MouseRegisters read = call(3);
            EXPECT_EQ(read.cx, c.expected_x);
            EXPECT_EQ(read.dx, c.expected_y);
        }
    }
}

// Function 7 is one this driver does not serve. All four registers must come back as they went in,
// and the pointer keeps its hidden state.
TEST_F(MouseTest, UnknownFunctionsChangeNothing) {
    const MouseRegisters regs = call(7, 1, 2, 3);
    EXPECT_EQ(regs.ax, 7);
    EXPECT_EQ(regs.bx, 1);
    EXPECT_EQ(regs.cx, 2);
    EXPECT_EQ(regs.dx, 3);
    EXPECT_EQ(machine::hide_counter(), -1);
}

}  // namespace
