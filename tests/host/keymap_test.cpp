// How the window host turns keys and window positions into what the
// machine receives; no display is needed for these.

#include "host/sdl/keymap.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/context.h"

namespace {

using vhost::KeyAction;
using vhost::KeyStroke;

// Checks the window host's conversions with tables of inputs and expected results. On the input
// side, key symbols with their modifiers become console keystrokes or host actions, while typed
// text is turned into bytes by a separate function. On the display side, window sizes become the
// rectangle that holds the 640 x 350 picture, and the size of the usable display gives a scale for
// the first window. The last test feeds rectangles from letterbox into window_to_screen, so its
// results depend on both functions.
class WindowKeys : public vtest::Context {};

TEST_F(WindowKeys, KeysBecomeConsoleKeysOrHostActions) {
    struct Case {
        const char* what;
        SDL_Keycode sym;
        uint16_t mod;
        KeyAction action;
        // The flag marks an extended key, whose number is then a scan code; without it the number
        // is the character itself. Cases with another action than Console leave this empty, as it
        // is not compared.
        KeyStroke key;
    };
    // Ctrl with a letter gives the letter's place in the alphabet, so A is 1 and Z is 26. Keys
    // that type a character give None, because the character arrives as text and would otherwise
    // count twice. That is why keypad 8 is the Up key without Num Lock and None with it.
    const Case cases[] = {
        {"Enter", SDLK_RETURN, KMOD_NONE, KeyAction::Console, {false, 13}},
        {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, KeyAction::Console, {false, 13}},
        {"Escape", SDLK_ESCAPE, KMOD_NONE, KeyAction::Console, {false, 27}},
        {"Backspace", SDLK_BACKSPACE, KMOD_NONE, KeyAction::Console, {false, 8}},
        {"Tab", SDLK_TAB, KMOD_NONE, KeyAction::Console, {false, 9}},
        {"Up", SDLK_UP, KMOD_NONE, KeyAction::Console, {true, 0x48}},
        {"Down", SDLK_DOWN, KMOD_NONE, KeyAction::Console, {true, 0x50}},
        {"Left", SDLK_LEFT, KMOD_NONE, KeyAction::Console, {true, 0x4B}},
        {"Right with Num Lock", SDLK_RIGHT, KMOD_NUM, KeyAction::Console, {true, 0x4D}},
        {"Home", SDLK_HOME, KMOD_NONE, KeyAction::Console, {true, 0x47}},
        {"End", SDLK_END, KMOD_NONE, KeyAction::Console, {true, 0x4F}},
        {"PgUp", SDLK_PAGEUP, KMOD_NONE, KeyAction::Console, {true, 0x49}},
        {"PgDn", SDLK_PAGEDOWN, KMOD_NONE, KeyAction::Console, {true, 0x51}},
        {"Ins", SDLK_INSERT, KMOD_NONE, KeyAction::Console, {true, 0x52}},
        {"Del", SDLK_DELETE, KMOD_NONE, KeyAction::Console, {true, 0x53}},
        {"F1", SDLK_F1, KMOD_NONE, KeyAction::Console, {true, 0x3B}},
        {"F10", SDLK_F10, KMOD_NONE, KeyAction::Console, {true, 0x44}},
        {"keypad 8 without Num Lock", SDLK_KP_8, KMOD_NONE, KeyAction::Console, {true, 0x48}},
        {"keypad 8 with Num Lock types text", SDLK_KP_8, KMOD_NUM, KeyAction::None, {}},
        {"Alt+M", SDLK_m, KMOD_LALT, KeyAction::Console, {true, 0x32}},
        {"Alt+F", SDLK_f, KMOD_RALT, KeyAction::Console, {true, 0x21}},
        {"Ctrl+A", SDLK_a, KMOD_LCTRL, KeyAction::Console, {false, 1}},
        {"Ctrl+Z", SDLK_z, KMOD_RCTRL, KeyAction::Console, {false, 26}},
        {"Ctrl+Alt+A is nothing", SDLK_a, KMOD_LCTRL | KMOD_LALT, KeyAction::None, {}},
        {"a plain letter comes as text", SDLK_a, KMOD_NONE, KeyAction::None, {}},
        {"a shifted letter comes as text", SDLK_a, KMOD_LSHIFT, KeyAction::None, {}},
        {"space comes as text", SDLK_SPACE, KMOD_NONE, KeyAction::None, {}},
        {"F11 is nothing", SDLK_F11, KMOD_NONE, KeyAction::None, {}},
        {"Alt+Enter is the host's", SDLK_RETURN, KMOD_LALT, KeyAction::ToggleFullscreen, {}},
        {"F12 is the host's", SDLK_F12, KMOD_NONE, KeyAction::Screenshot, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh for each case, so that a stroke left by an earlier one cannot satisfy the
        // comparison.
        KeyStroke key{false, 0};
        EXPECT_EQ(vhost::map_key(c.sym, c.mod, &key), c.action);
        if (c.action == KeyAction::Console) {
            EXPECT_EQ(key, c.key);
        }
    }
}

TEST_F(WindowKeys, TextKeepsOnlyPrintableAscii) {
    struct Case {
        std::string text;
        std::vector<uint8_t> bytes;
    };
    // A character outside ASCII is dropped with all its UTF-8 bytes: the three bytes between x and
    // y vanish and the neighbours stay. Tab and Return are dropped here too, since map_key already
    // delivers them as 9 and 13.
    const Case cases[] = {
        {"a", {'a'}},
        {" ", {' '}},
        {"~!", {'~', '!'}},
        {"\xC3\xA9", {}},  // e acute in UTF-8
        {"x\xE2\x82\xACy", {'x', 'y'}},
        {"\t\r", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(vhost::text_bytes(c.text), c.bytes);
    }
}

class WindowView : public vtest::Context {};

TEST_F(WindowView, ThePictureKeepsItsProportionsInAnyWindow) {
    struct Case {
        int w, h;
        vhost::Viewport view;
    };
    // The tighter side sets the scale and the spare room is halved. For 1920 x 700 the height
    // allows twice, the picture is 1280 wide, and half of the spare 640 puts it at x 320. In a 1 x
    // 1 window the height stays at 1 instead of rounding down to nothing, and a window without
    // width gives an empty rectangle.
    const Case cases[] = {
        {1280, 700, {0, 0, 1280, 700}},     // twice the screen
        {640, 350, {0, 0, 640, 350}},       // the screen itself
        {1920, 700, {320, 0, 1280, 700}},   // wide: bars left and right
        {1280, 1000, {0, 150, 1280, 700}},  // tall: bars above and below
        {641, 350, {0, 0, 640, 350}},       // odd spare pixel stays on the right
        {1, 1, {0, 0, 1, 1}},
        {0, 700, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        vhost::Viewport v = vhost::letterbox(c.w, c.h);
        EXPECT_EQ(v.x, c.view.x);
        EXPECT_EQ(v.y, c.view.y);
        EXPECT_EQ(v.w, c.view.w);
        EXPECT_EQ(v.h, c.view.h);
    }
}

TEST_F(WindowView, WholeNumberScalesCentreThePicture) {
    struct Case {
        int w, h;
        vhost::Viewport view;
    };
    // The scale is the smaller of the two whole quotients. For 2000 x 1400 these are 3 and 4, so
    // the picture is 1920 x 1050 at (40, 175). Below one the picture shrinks in proportion
    // instead: 600 wide gives 600 * 350 / 640 = 328 high, and half of the remaining 72 rows puts
    // it at y 36.
    const Case cases[] = {
        {1280, 700, {0, 0, 1280, 700}},       // twice
        {1279, 700, {319, 175, 640, 350}},    // a pixel short of twice: once
        {1920, 1080, {0, 15, 1920, 1050}},    // three times, bars above and below
        {2000, 1400, {40, 175, 1920, 1050}},  // four times would be too wide
        {3840, 2160, {0, 30, 3840, 2100}},    // six times
        {640, 350, {0, 0, 640, 350}},
        {600, 400, {0, 36, 600, 328}},  // not even once: shrunk to fit
        {0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const vhost::Viewport v = vhost::whole_scale(c.w, c.h);
        // Compared as one vector, so a failure prints both rectangles whole.
        EXPECT_EQ(std::vector<int>({v.x, v.y, v.w, v.h}),
                  std::vector<int>({c.view.x, c.view.y, c.view.w, c.view.h}));
    }
}

TEST_F(WindowView, TheFirstWindowFollowsTheDisplaysSize) {
    struct Case {
        int usable_w, usable_h;
        int scale;
    };
    // A scale that would fill the usable width or height exactly is not taken: 2560 x 1400 holds
    // four times to the pixel, yet the answer is 3. The result stays between 1 and 64, even for a
    // display of no size or one where 156 times would fit.
    const Case cases[] = {
        {1024, 738, 1},   // a small laptop
        {1600, 1200, 2},  // the test display
        {1920, 1050, 2},  // full HD with a panel: three times would fill it all
        {2560, 1400, 3},  // a wide desktop monitor
        {3840, 2110, 5},  // 4K in pixels
        {1920, 1080, 2},  // 4K at a scale of two, in points
        {640, 350, 1},    // too small for any: still once
        {0, 0, 1},        // no figures at all
        {100000, 100000, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.usable_w) + "x" + std::to_string(c.usable_h));
        EXPECT_EQ(vhost::first_window_scale(c.usable_w, c.usable_h), c.scale);
    }
}

TEST_F(WindowView, WindowPointsMapBackToScreenPixels) {
    const vhost::Viewport twice = vhost::letterbox(1280, 700);
    // Here the picture covers x 320 to 1599, with a bar of 320 pixels on either side.
    const vhost::Viewport barred = vhost::letterbox(1920, 700);
    struct Case {
        const char* what;
        vhost::Viewport view;
        int wx, wy, sx, sy;
    };
    // Points outside the picture are clamped to its nearest edge, each axis on its own: (1700, 10)
    // lies in the right bar, so x becomes 639 while y is still 10 / 2 = 5.
    const Case cases[] = {
        {"top-left", twice, 0, 0, 0, 0},
        {"both window pixels of a screen pixel", twice, 1, 1, 0, 0},
        {"the next screen pixel", twice, 2, 3, 1, 1},
        {"bottom-right", twice, 1279, 699, 639, 349},
        {"beyond the window", twice, 5000, -40, 639, 0},
        {"in the left bar", barred, 100, 350, 0, 175},
        {"in the right bar", barred, 1700, 10, 639, 5},
        {"first pixel of the picture", barred, 320, 0, 0, 0},
        {"last pixel of the picture", barred, 1599, 699, 639, 349},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No screen pixel has the coordinate -1, so an output that was never written fails the
        // check.
        int sx = -1;
        int sy = -1;
        vhost::window_to_screen(c.view, c.wx, c.wy, &sx, &sy);
        EXPECT_EQ(sx, c.sx);
        EXPECT_EQ(sy, c.sy);
    }
}

}  // namespace
