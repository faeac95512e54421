// The console: the key buffer, extended keys, and the text output with its
// bells.

#include <gtest/gtest.h>

#include <string>

#include "machine/machine.h"
#include "machine/machine_test.h"

namespace {

using ConsoleTest = machine_test::MachineTest;

// Pushes keys into the console's buffer and reads them back one byte at a time, then checks what
// the text output sends to standard error. The host's query and wait counters show whether a call
// found its byte in the buffer or had to turn to the host. Callbacks on that host push keys in the
// middle of a call, which stands in for a user typing.
TEST_F(ConsoleTest, ExtendedKeysArriveAsZeroThenTheScanCode) {
    machine::console_push_key('a');
    machine::console_push_extended(machine::SC_UP);
    machine::console_push_key(13);
    machine::console_push_extended(machine::alt_letter_scan_code('m'));
    // A plain key takes one byte and an extended key two, so 1 + 2 + 1 + 2 = 6.
    EXPECT_EQ(machine::console_buffered(), 6);
    const uint8_t expected[] = {'a', 0, 0x48, 13, 0, 0x32};
    for (uint8_t byte : expected) {
        ASSERT_TRUE(machine::console_key_waiting());
        EXPECT_EQ(machine::console_read_key(), byte);
    }
    EXPECT_FALSE(machine::console_key_waiting());
    EXPECT_EQ(host().waits, 0);  // nothing was waited for
}

TEST_F(ConsoleTest, AltLetterScanCodes) {
    struct Case {
        char letter;
        uint8_t code;
    };
    // Both cases of a letter share a code and anything else gives 0. '@' and '[' sit just before
    // 'A' and just after 'Z', so they catch a range check that is off by one.
    const Case cases[] = {
        {'Q', 0x10}, {'P', 0x19}, {'A', 0x1E}, {'L', 0x26}, {'Z', 0x2C},
        {'M', 0x32}, {'m', 0x32}, {'f', 0x21}, {'e', 0x12}, {'x', 0x2D},
        {'1', 0},    {'@', 0},    {'[', 0},    {' ', 0},    {'\0', 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(machine::alt_letter_scan_code(c.letter), c.code) << "letter " << int(c.letter);
    }
    EXPECT_EQ(machine::alt_letter_scan_code('M'), machine::SC_ALT_M);
}

TEST_F(ConsoleTest, KeyWaitingIsAnInputQuery) {
    // The counter already includes the query in progress, and a key pushed here is seen by that
    // same query, so the third call returns true.
    host().on_query([this] {
        if (host().queries == 3) machine::console_push_key('x');
    });
    EXPECT_FALSE(machine::console_key_waiting());
    EXPECT_FALSE(machine::console_key_waiting());
    EXPECT_TRUE(machine::console_key_waiting());
    EXPECT_EQ(host().queries, 3);
    EXPECT_EQ(machine::console_read_key(), 'x');
}

TEST_F(ConsoleTest, ReadingWithNothingBufferedWaitsThroughTheHost) {
    host().on_wait([this] {
        if (host().waits == 4) machine::console_push_extended(machine::SC_F1);
    });
    EXPECT_EQ(machine::console_read_key(), 0);
    EXPECT_EQ(host().waits, 4);
    // The scan code was buffered together with the zero, so this read adds no wait.
    EXPECT_EQ(machine::console_read_key(), machine::SC_F1);
    EXPECT_EQ(host().waits, 4);
}

TEST_F(ConsoleTest, ReadingOnAHostThatNeverDeliversEnds) {
    // The null host gives up after its patience and ends the program.
    machine::install_host(nullptr);
    try {
        (void)machine::console_read_key();
        // Without this, a read that returned would pass the test unnoticed.
        FAIL() << "the read returned";
    } catch (const machine::Terminated& end) {
        EXPECT_EQ(end.status, 255);
    }
}

TEST_F(ConsoleTest, WritingPassesTextUnchangedAndRingsEveryBell) {
    testing::internal::CaptureStderr();
    machine::console_write("\n\aEGA graphics mode not supported.");
    machine::console_write("\a\a\r\n");
    machine::console_write("");
    machine::console_write(nullptr);
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, "\n\aEGA graphics mode not supported.\a\a\r\n");
    // One bell in the first text and two in the second; the empty and null writes add none.
    EXPECT_EQ(machine::console_bell_count(), 3u);
    EXPECT_EQ(host().bells, 3);
    machine::console_reset();
    EXPECT_EQ(machine::console_bell_count(), 0u);
}

TEST_F(ConsoleTest, ResetEmptiesTheBuffer) {
    machine::console_push_key('q');
    machine::console_push_extended(machine::SC_DEL);
    machine::console_reset();
    EXPECT_EQ(machine::console_buffered(), 0);
    EXPECT_FALSE(machine::console_key_waiting());
}

}  // namespace
