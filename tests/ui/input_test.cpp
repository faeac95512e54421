// Keyboard and mouse input: the main loop's events with and without a mouse.

#include "ui/input.h"

#include <gtest/gtest.h>

#include "core/state.h"
#include "machine/machine.h"
#include "support/context.h"
#include "support/harness.h"

namespace {

// A script that keeps the headless host waiting, so that the test can feed
// the console and the mouse itself.
constexpr const char* kHold = "wait 100000\n";

// The flag decides what code means: a scan code when extended is set, the character itself
// otherwise. The same byte can therefore stand for two keys, as 0x48 does for Up and for a plain
// H.
struct Key {
    bool extended;
    uint8_t code;
};

// An extended key puts two bytes into the console buffer and a plain key one, so the form matters
// as much as the code.
void push(const Key& k) {
    if (k.extended) {
        machine::console_push_extended(k.code);
    } else {
        machine::console_push_key(k.code);
    }
}

class GetEvent : public vtest::Context {};

TEST_F(GetEvent, WithoutAMouseKeysDecide) {
    struct Case {
        const char* what;
        Key key;
        int16_t event;
        uint8_t key_after;
    };
    // An extended Up and a plain H both hand back 0x48 and both give EV_TRACK, so there the byte
    // alone decides. Alt+M and a plain 2 also share a byte, 0x32, but must give different events,
    // so for them the extended form has to be told apart.
    const Case cases[] = {
        {"Enter", {false, 13}, EV_SELECT, 13},
        {"Home", {true, machine::SC_HOME}, EV_TRACK, 0x47},
        {"Up", {true, machine::SC_UP}, EV_TRACK, 0x48},
        {"Left", {true, machine::SC_LEFT}, EV_TRACK, 0x4B},
        {"Right", {true, machine::SC_RIGHT}, EV_TRACK, 0x4D},
        {"Down", {true, machine::SC_DOWN}, EV_TRACK, 0x50},
        {"Alt+M", {true, machine::SC_ALT_M}, EV_MENU_KEY, 0x32},
        {"a plain 2 has the byte of Alt+M", {false, '2'}, EV_IGNORE, '2'},
        {"plain H acts as Up", {false, 'H'}, EV_TRACK, 'H'},
        {"plain G acts as Home", {false, 'G'}, EV_TRACK, 'G'},
        {"plain K acts as Left", {false, 'K'}, EV_TRACK, 'K'},
        {"plain M acts as Right", {false, 'M'}, EV_TRACK, 'M'},
        {"plain P acts as Down", {false, 'P'}, EV_TRACK, 'P'},
        {"lower-case h", {false, 'h'}, EV_IGNORE, 'h'},
        {"Escape", {false, 27}, EV_IGNORE, 27},
        {"Space", {false, ' '}, EV_IGNORE, ' '},
        {"End", {true, machine::SC_END}, EV_IGNORE, 0x4F},
        {"PgUp", {true, machine::SC_PGUP}, EV_IGNORE, 0x49},
        {"F1", {true, machine::SC_F1}, EV_IGNORE, 0x3B},
    };
    // One boot serves the whole table, so each case must leave the buffer empty; a leftover byte
    // would be taken for the next case's key.
    vtest::boot(kHold, false);
    vtest::init();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        push(c.key);
        // No case expects 0xAA, so a call that failed to write the key would show.
        uint8_t key = 0xAA;
        EXPECT_EQ(get_event(&key), c.event);
        EXPECT_EQ(key, c.key_after);
        EXPECT_EQ(machine::console_buffered(), 0) << "both bytes of an extended key are read";
    }
}

TEST_F(GetEvent, WithoutAMouseWaitsForTheKey) {
    // The key comes only after some input queries; get_event must not
    // return before it.
    vtest::boot("wait 30\nkey Enter\n", false);
    vtest::init();
    // Taken after init, so that time spent in start-up does not count towards the 30 ms the script
    // waits before its key.
    const uint64_t before = vtest::virtual_ms();
    uint8_t key = 0;
    EXPECT_EQ(get_event(&key), EV_SELECT);
    EXPECT_EQ(key, 13);
    EXPECT_GE(vtest::virtual_ms() - before, 30u);
}

TEST_F(GetEvent, WithAMouseTheButtonDecides) {
    struct Case {
        const char* what;
        bool has_key;
        Key key;
        bool button;
        int16_t event;
        uint8_t key_after;
    };
    // A held button wins over the key, then Alt+M gives EV_MENU_KEY, and the remaining cases
    // track. A waiting key is still read and handed back in each case. With no key waiting the
    // call returns at once and leaves the caller's byte alone, which is why 0xAA is expected
    // there.
    const Case cases[] = {
        {"no key, no button", false, {}, false, EV_TRACK, 0xAA},
        {"a button held", false, {}, true, EV_SELECT, 0xAA},
        {"Alt+M", true, {true, machine::SC_ALT_M}, false, EV_MENU_KEY, 0x32},
        {"Alt+M with a button held", true, {true, machine::SC_ALT_M}, true, EV_SELECT, 0x32},
        {"Enter selects nothing", true, {false, 13}, false, EV_TRACK, 13},
        {"an arrow moves nothing", true, {true, machine::SC_DOWN}, false, EV_TRACK, 0x50},
        {"a plain 2 is no Alt+M", true, {false, '2'}, false, EV_TRACK, '2'},
        {"Enter with a button held", true, {false, 13}, true, EV_SELECT, 13},
    };
    vtest::boot(kHold, true);
    vtest::init();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.has_key) push(c.key);
        machine::mouse_host_move(200, 100);
        machine::mouse_host_button(c.button);
        uint8_t key = 0xAA;
        EXPECT_EQ(get_event(&key), c.event);
        EXPECT_EQ(key, c.key_after);
        EXPECT_EQ(machine::console_buffered(), 0);
        // The pointer is kept in screen pixels here.
        EXPECT_EQ(pointer_x, 200);
        EXPECT_EQ(pointer_y, 100);
    }
    // A held button selects on every poll while it is held.
    machine::mouse_host_button(true);
    for (int i = 0; i < 3; ++i) {
        uint8_t key = 0;
        EXPECT_EQ(get_event(&key), EV_SELECT);
    }
    // Releasing the button ends the selecting at the very next poll; no earlier press is kept for
    // later.
    machine::mouse_host_button(false);
    uint8_t key = 0;
    EXPECT_EQ(get_event(&key), EV_TRACK);
}

TEST_F(GetEvent, TellsTheHostItWaitsOnEveryCall) {
    for (bool mouse : {true, false}) {
        SCOPED_TRACE(mouse ? "with a mouse" : "without a mouse");
        vtest::boot(kHold, mouse);
        vtest::init();
        // The count is compared as a difference, because start-up may already have idled.
        const uint64_t idles = vtest::host().idle_calls();
        for (int i = 0; i < 4; ++i) {
            // Without a mouse get_event waits for a key, so each call is given one to return on.
            machine::console_push_key('x');
            uint8_t key = 0;
            get_event(&key);
        }
        EXPECT_EQ(vtest::host().idle_calls() - idles, 4u);
    }
}

}  // namespace
