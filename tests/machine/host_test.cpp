// The host line: which host answers, the clock and pauses, the way out, the
// memory figures and the reset of the whole machine.

#include <gtest/gtest.h>

#include <vector>

#include "machine/machine.h"
#include "machine/machine_test.h"

namespace {

using HostTest = machine_test::MachineTest;

// The watch made by the fixture is the first host, so idle and delay_unit show up in its counters.
// After install_host(nullptr) further calls must leave those counters at 2 and 1, which proves
// that they go elsewhere.
TEST_F(HostTest, TheInstalledHostAnswersAndTheNullHostTakesOver) {
    machine::idle();
    machine::idle();
    EXPECT_EQ(host().waits, 2);
    machine::delay_unit();
    EXPECT_EQ(host().delays, 1);

    machine::install_host(nullptr);
    machine::idle();
    EXPECT_EQ(host().waits, 2);
    // The null host's clock is virtual: a delay unit moves it by 9.4 ms.
    uint32_t s0 = 0, s1 = 0;
    uint16_t ms0 = 0, ms1 = 0;
    machine::time_of_day(&s0, &ms0);
    for (int i = 0; i < 100; ++i) machine::delay_unit();
    machine::time_of_day(&s1, &ms1);
    // Signed arithmetic is needed because the millisecond part can fall while the seconds rise:
    // from 0 s 500 ms to 1 s 440 ms gives 1000 - 60 = 940. The hundred units must add up to 100 x
    // 9.4 ms; rounding each one down to 9 ms would give 900.
    const long elapsed = (long(s1) - long(s0)) * 1000 + long(ms1) - long(ms0);
    EXPECT_EQ(elapsed, 940);
    EXPECT_EQ(host().delays, 1);
}

TEST_F(HostTest, TimeOfDaySplitsTheHostClockIntoSecondsAndMilliseconds) {
    struct Case {
        uint64_t ms;
        // A day runs to 86399 seconds, too many for 16 bits, while the milliseconds stop at 999.
        uint32_t seconds;
        uint16_t milliseconds;
    };
    const Case cases[] = {
        {0, 0, 0},
        {999, 0, 999},
        {1000, 1, 0},
        {45296789, 45296, 789},     // 12:34:56.789
        {86399999, 86399, 999},     // the last millisecond of the day
        {86400000 + 1500, 1, 500},  // past midnight it starts again
    };
    for (const Case& c : cases) {
        host().clock(c.ms, 0);
        // No row expects 7, so an output that time_of_day fails to write is caught.
        uint32_t seconds = 7;
        uint16_t milliseconds = 7;
        machine::time_of_day(&seconds, &milliseconds);
        EXPECT_EQ(seconds, c.seconds) << c.ms;
        EXPECT_EQ(milliseconds, c.milliseconds) << c.ms;
    }
}

// Under test, terminate ends in a thrown Terminated that carries the status, so the test can go on
// and look at the host afterwards.
TEST_F(HostTest, TerminateShutsTheHostDownAndEndsThroughTheHook) {
    try {
        machine::terminate(255);
        FAIL() << "terminate returned";
    } catch (const machine::Terminated& end) {
        EXPECT_EQ(end.status, 255);
    }
    EXPECT_EQ(host().shutdowns, 1);
}

TEST_F(HostTest, AQuitRequestEndsTheProgramWhereTheSystemAsksForInput) {
    // A request (as a signal handler makes it) does nothing by itself; the
    // next key test, key read, mouse poll or wait ends the program with
    // status 255, before the host is asked.
    struct Case {
        const char* what;
        void (*ask)();
    };
    const Case cases[] = {
        {"a key test", [] { (void)machine::console_key_waiting(); }},
        {"a key read", [] { (void)machine::console_read_key(); }},
        {"a mouse poll",
         [] {
             machine::MouseRegisters poll{3, 0, 0, 0};
             machine::mouse_interrupt(poll);
         }},
        {"a wait for the user", [] { machine::idle(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One watch serves all the rows, so its counters start again from zero for each way of
        // asking.
        host().queries = 0;
        host().waits = 0;
        host().shutdowns = 0;
        machine::request_quit();
        EXPECT_TRUE(machine::quit_requested());
        EXPECT_EQ(host().shutdowns, 0);
        try {
            c.ask();
            // ADD_FAILURE records the error and lets the other rows run, where FAIL would leave
            // the test.
            ADD_FAILURE() << "the program went on";
        } catch (const machine::Terminated& t) {
            EXPECT_EQ(t.status, 255);
        }
        // Some calls would reach the host as a query and others as a wait, so the sum covers every
        // row with one check.
        EXPECT_EQ(host().queries + host().waits, 0) << "the host was not asked";
        EXPECT_EQ(host().shutdowns, 1);
        // A request left standing would end the next input call that has nothing to do with it.
        EXPECT_FALSE(machine::quit_requested()) << "the request is used up";
    }
}

TEST_F(HostTest, TheNullHostEndsTheProgramWhenNoInputEverComes) {
    machine::install_host(nullptr);
    // Keys in the buffer keep it patient.
    machine::console_push_key('k');
    for (int i = 0; i < 20'000'000; i += 1000) ASSERT_TRUE(machine::console_key_waiting());
    // Taking the only key empties the buffer, which is the state the counting loop below needs.
    EXPECT_EQ(machine::console_read_key(), 'k');
    int queries = 0;
    try {
        // The loop has no exit of its own; only the Terminated thrown by the key test ends it.
        for (;;) {
            (void)machine::console_key_waiting();
            ++queries;
        }
    } catch (const machine::Terminated& end) {
        EXPECT_EQ(end.status, 255);
    }
    // Only a lower bound is checked: a program that polls for a long time without input must not
    // be cut off early.
    EXPECT_GT(queries, 1'000'000);
}

TEST_F(HostTest, MemoryFiguresOfA640KilobyteMachine) {
    EXPECT_EQ(machine::bios_memory_kb(), 640);
    // A paragraph is 16 bytes, so the two bounds allow 19,201 to 40,959 paragraphs.
    const long free_bytes = long(machine::largest_free_paragraphs()) * 16;
    EXPECT_GT(free_bytes, 300L * 1024);
    EXPECT_LT(free_bytes, 640L * 1024);
}

TEST_F(HostTest, AllocationFailsExactlyWhereATestAsks) {
    // After n successes the next allocation fails, and only that one.
    for (long successes : {0L, 1L, 3L}) {
        SCOPED_TRACE(successes);
        machine::mem_fail_after(successes);
        std::vector<void*> blocks;
        for (long i = 0; i < successes; ++i) {
            blocks.push_back(machine::mem_alloc(64));
            EXPECT_NE(blocks.back(), nullptr);
        }
        EXPECT_EQ(machine::mem_alloc(64), nullptr);
        void* after = machine::mem_alloc(64);
        EXPECT_NE(after, nullptr);
        blocks.push_back(after);
        // Each round gives back all it took, the block allocated after the failure included.
        for (void* block : blocks) machine::mem_release(block);
    }
    // A negative count asks for no failure, so the allocations below must succeed.
    machine::mem_fail_after(-1);
    // The count is taken as a baseline, since blocks from elsewhere may be live; only the
    // difference matters.
    const long live = machine::mem_live_blocks();
    // A block larger than 64 KB, as a saved screen image needs.
    void* big = machine::mem_alloc(4 + 640 * 350);
    ASSERT_NE(big, nullptr);
    // A request for zero bytes still yields a block of its own, which counts as live and has to be
    // released.
    void* empty = machine::mem_alloc(0);
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(machine::mem_live_blocks(), live + 2);
    machine::mem_release(big);
    machine::mem_release(empty);
    // Releasing null does nothing: the count drops by two for three calls.
    machine::mem_release(nullptr);
    EXPECT_EQ(machine::mem_live_blocks(), live);
}

TEST_F(HostTest, HeapCheckIsGoodUnlessATestDamagesIt) {
    EXPECT_TRUE(machine::heap_ok());
    machine::mem_set_heap_damaged(true);
    EXPECT_FALSE(machine::heap_ok());
    // The reset must clear the damage mark, or it would carry over into later tests, which rely on
    // the fixture's resets.
    machine::machine_reset(true);
    EXPECT_TRUE(machine::heap_ok());
}

// The first half puts the devices into states that differ from the start; the checks after the
// reset then look for traces of them.
TEST_F(HostTest, MachineResetReturnsEveryDeviceToItsStartingState) {
    ASSERT_NE(machine::set_video_mode(machine::kModeEga16), 0);
    machine::set_logical_origin(319, 174);
    machine::set_colour(3);
    machine::move_to(10, 10);
    machine::set_pixel(5, 5, 9);
    // The index port selects the register that the next write to the data port changes, so these
    // two writes must stay in this order.
    machine::out_port(machine::kGcIndexPort, machine::GC_BIT_MASK);
    machine::out_port(machine::kGcDataPort, 0x01);
    machine::disable_interrupts();
    machine::MouseRegisters show{1, 0, 0, 0};
    machine::mouse_interrupt(show);
    machine::console_push_key('z');
    machine::console_write("\a");
    machine::printer_capture(true);
    machine::printer_put(1);
    // Were this to survive the reset, the mem_alloc(8) below would return null.
    machine::mem_fail_after(0);
    machine::set_mode_available(false);

    // The argument decides whether a mouse driver is there afterwards: false leaves none, true
    // installs one, as the last check shows.
    machine::machine_reset(false);

    EXPECT_EQ(machine::pixel(5, 5), 0);
    EXPECT_EQ(machine::gc_register(machine::GC_BIT_MASK), 0xFF);
    EXPECT_TRUE(machine::interrupts_enabled());
    EXPECT_EQ(machine::video_mode(), machine::kModeDefault);
    EXPECT_EQ(machine::current_colour(), 15);
    EXPECT_EQ(machine::physical_to_logical(0, 0).x, 0);
    // Had the position stayed at (10, 10), the line would run down the diagonal and also set pixel
    // (1, 1).
    machine::line_to(0, 0);  // from the reset position (0, 0): one pixel
    EXPECT_EQ(machine::pixel(0, 0), 15);
    EXPECT_EQ(machine::pixel(1, 1), 0);
    EXPECT_FALSE(machine::mouse_installed());
    EXPECT_EQ(machine::hide_counter(), -1);
    EXPECT_EQ(machine::console_buffered(), 0);
    EXPECT_EQ(machine::console_bell_count(), 0u);
    EXPECT_EQ(machine::printer_captured(), "");
    void* block = machine::mem_alloc(8);
    EXPECT_NE(block, nullptr);
    machine::mem_release(block);
    EXPECT_NE(machine::set_video_mode(machine::kModeEga16), 0);

    machine::machine_reset(true);
    EXPECT_TRUE(machine::mouse_installed());
}

}  // namespace
