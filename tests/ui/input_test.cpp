// Keyboard and mouse input: the main loop's events with and without a mouse,
// the wait loops' poll, the driver calls and the pointer hit test.

#include "ui/input.h"

#include <gtest/gtest.h>

#include "core/state.h"
#include "machine/machine.h"
#include "support/harness.h"
#include "support/context.h"

namespace {

// A script that keeps the headless host waiting, so that the test can feed
// the console and the mouse itself.
constexpr const char* kHold = "wait 100000\n";

struct Key {
    bool extended;
    uint8_t code;
};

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
    vtest::boot(kHold, false);
    vtest::init();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        push(c.key);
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
    machine::mouse_host_button(false);
    uint8_t key = 0;
    EXPECT_EQ(get_event(&key), EV_TRACK);
}

TEST_F(GetEvent, TellsTheHostItWaitsOnEveryCall) {
    for (bool mouse : {true, false}) {
        SCOPED_TRACE(mouse ? "with a mouse" : "without a mouse");
        vtest::boot(kHold, mouse);
        vtest::init();
        const uint64_t idles = vtest::host().idle_calls();
        for (int i = 0; i < 4; ++i) {
            machine::console_push_key('x');
            uint8_t key = 0;
            get_event(&key);
        }
        EXPECT_EQ(vtest::host().idle_calls() - idles, 4u);
    }
}

class PollMouse : public vtest::Context {};

TEST_F(PollMouse, GivesLogicalCoordinates) {
    struct Case {
        bool mouse;
        int x, y;
        bool button;
        int16_t result;
        int16_t px, py;
    };
    const Case cases[] = {
        {true, 319, 174, false, 0, 0, 0},
        {true, 0, 0, true, 255, -319, -174},
        {true, 639, 349, true, 255, 320, 175},
        {true, 100, 50, false, 0, -219, -124},
        // Without a driver the words keep the values just set (all 0).
        {false, 100, 50, true, 0, -319, -174},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.mouse ? "mouse " : "no mouse ") << c.x << "," << c.y);
        vtest::boot(kHold, c.mouse);
        vtest::init();
        machine::mouse_host_move(c.x, c.y);
        machine::mouse_host_button(c.button);
        EXPECT_EQ(poll_mouse(), c.result);
        EXPECT_EQ(pointer_x, c.px);
        EXPECT_EQ(pointer_y, c.py);
        EXPECT_EQ(mouse_args.func, 3);
    }
}

class MouseCall : public vtest::Context {};

TEST_F(MouseCall, WithoutADriverTouchesNothing) {
    vtest::boot(kHold, false);
    vtest::init();
    EXPECT_EQ(mouse_present, 0);
    mouse_args = {3, 8, 9, 10};
    EXPECT_EQ(mouse_call(), 255);
    EXPECT_EQ(mouse_args.func, 3);
    EXPECT_EQ(mouse_args.buttons, 8);
    EXPECT_EQ(mouse_args.hpos, 9);
    EXPECT_EQ(mouse_args.vpos, 10);
}

TEST_F(MouseCall, PassesTheFourWordsBothWays) {
    vtest::boot(kHold, true);
    vtest::init();
    // Function 4 sets the position; function 3 reads it back.
    mouse_args = {4, 0, 123, 45};
    EXPECT_EQ(mouse_call(), 255);
    EXPECT_EQ(machine::mouse_x(), 123);
    EXPECT_EQ(machine::mouse_y(), 45);
    mouse_args = {3, 0, 0, 0};
    mouse_call();
    EXPECT_EQ(mouse_args.hpos, 123);
    EXPECT_EQ(mouse_args.vpos, 45);
}

class MouseDetect : public vtest::Context {};

TEST_F(MouseDetect, FollowsTheDriversAnswer) {
    for (bool mouse : {true, false}) {
        vtest::boot(kHold, mouse);
        mouse_present = mouse ? 0 : 255;
        mouse_detect();
        EXPECT_EQ(mouse_present, mouse ? 255 : 0);
    }
}

class MouseHideShow : public vtest::Context {};

TEST_F(MouseHideShow, Nest) {
    vtest::boot(kHold, true);
    vtest::init();
    // The driver's pointer starts hidden after the reset; one show reveals it.
    mouse_show();
    ASSERT_TRUE(machine::pointer_visible());
    mouse_hide();
    mouse_hide();
    EXPECT_FALSE(machine::pointer_visible());
    mouse_show();
    EXPECT_FALSE(machine::pointer_visible()) << "one hide is still unmatched";
    mouse_show();
    EXPECT_TRUE(machine::pointer_visible());
}

class MouseInRect : public vtest::Context {};

TEST_F(MouseInRect, AllFourEdgesBelong) {
    struct Case {
        int16_t x, y;
        screen_rect rect;
        int16_t expected;
    };
    const Case cases[] = {
        {10, 10, {0, 0, 20, 20}, 255},
        {0, 0, {0, 0, 20, 20}, 255},
        {20, 20, {0, 0, 20, 20}, 255},
        {21, 10, {0, 0, 20, 20}, 0},
        {10, 21, {0, 0, 20, 20}, 0},
        {-1, 10, {0, 0, 20, 20}, 0},
        {10, -1, {0, 0, 20, 20}, 0},
        {5, 7, {5, 0, 5, 20}, 255},  // zero width
        {6, 7, {5, 0, 5, 20}, 0},
        {5, 9, {0, 9, 20, 9}, 255},               // zero height
        {-207, -74, {-207, -74, 201, -42}, 255},  // logical coordinates
        {-208, -74, {-207, -74, 201, -42}, 0},
        {3, 3, {10, 10, 0, 0}, 0},  // reversed: contains nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        pointer_x = c.x;
        pointer_y = c.y;
        EXPECT_EQ(mouse_in_rect(&c.rect), c.expected);
    }
    EXPECT_EQ(mouse_in_rect(nullptr), 0);
}

}  // namespace
