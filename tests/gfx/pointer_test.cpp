// The mouse pointer: the wait loops' poll, the driver calls and the pointer
// hit test.

#include "gfx/pointer.h"

#include <gtest/gtest.h>

#include "core/state.h"
#include "machine/machine.h"
#include "support/context.h"
#include "support/harness.h"

namespace {

// A script that keeps the headless host waiting, so that the test can feed
// the mouse itself.
constexpr const char* kHold = "wait 100000\n";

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
