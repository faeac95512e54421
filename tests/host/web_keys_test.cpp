// The browser host's keys: for the same key presses, the DOM events give
// the console the same PC keys as the window host's SDL events do (its key
// events and its text input taken together).

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "host/sdl/keymap.h"
#include "host/web/dom_keys.h"
#include "machine/host.h"

namespace {

using vhost::DomKeyAction;
using vhost::KeyStroke;

// One key press described twice, once as the browser reports it and once as SDL does. Both halves
// must describe the same press, or the comparison means nothing. There is no field for the
// expected result, because window_host_result works it out from the SDL half.
struct Press {
    const char* what;
    // The DOM's view: KeyboardEvent.key, .code and the modifiers.
    const char* key;
    // The physical key, needed where .key does not tell enough. Keypad 8 without Num Lock has the
    // key "ArrowUp" but the code "Numpad8", and Alt+Q may give another character as its key, so
    // that only "KeyQ" still names the letter.
    const char* code;
    // DOM_ flags joined by OR. AltGr can arrive with the Ctrl and Alt flags set as well, as two
    // rows below have it.
    int dom_mods;
    // SDL's view: the key symbol and modifiers, and the text input event
    // the press gives (empty for none).
    SDL_Keycode sym;
    // SDL has separate bits for the left and right keys; KMOD_ALT and KMOD_CTRL cover both sides.
    // Num Lock is a bit here too, while the DOM half shows it only through .key.
    uint16_t sdl_mods;
    // UTF-8, so one character may be several bytes: e acute is the two bytes C3 A9.
    const char* text;
};

// What the window host hands the console for a press (or the host action
// it keeps), as the DOM mapping reports it.
DomKeyAction window_host_result(const Press& p, KeyStroke* stroke) {
    KeyStroke key{false, 0};
    // The key event is tried first, and a key that map_key takes never gets to the text below, so
    // one press gives at most one stroke. The caller's stroke is written only when the result is
    // Console.
    switch (vhost::map_key(p.sym, p.sdl_mods, &key)) {
        case vhost::KeyAction::Console:
            *stroke = key;
            return DomKeyAction::Console;
        case vhost::KeyAction::ToggleFullscreen:
            return DomKeyAction::ToggleFullscreen;
        case vhost::KeyAction::Screenshot:
            return DomKeyAction::Screenshot;
        // None does not end the press: a plain letter gives nothing as a key event and is typed by
        // its text event instead.
        case vhost::KeyAction::None:
            break;
    }
    // The text input event, which the host drops with Alt or Ctrl held
    // unless the mode (AltGr) key is.
    const bool combo = (p.sdl_mods & (KMOD_ALT | KMOD_CTRL)) != 0;
    // The text "7" of Alt+7 stops here if map_key has not taken the key, since KMOD_LALT is set
    // without KMOD_MODE. AltGr+Q carries KMOD_MODE alone, so combo is false and its "@" goes on.
    if (combo && (p.sdl_mods & KMOD_MODE) == 0) return DomKeyAction::None;
    const std::vector<uint8_t> bytes = vhost::text_bytes(p.text);
    // A KeyStroke holds one code, so only text that comes to exactly one byte can be a stroke. A
    // press with no text, such as a dead key, ends here as None.
    if (bytes.size() != 1) return DomKeyAction::None;
    *stroke = {false, bytes[0]};
    return DomKeyAction::Console;
}

// The window host's own mapping is the reference, so a change in map_key or text_bytes also
// changes what map_dom_key must return. A failing row shows that the two hosts disagree, not which
// of them is right.
TEST(WebKeys, TheSameKeysAsTheWindow) {
    using vhost::DOM_ALT;
    using vhost::DOM_ALT_GRAPH;
    using vhost::DOM_CTRL;
    using vhost::DOM_SHIFT;
    // A new row needs all its fields to fit together. Keypad 8 with Num Lock has the key "8",
    // KMOD_NUM and the text "8"; without it the key is "ArrowUp", the modifiers KMOD_NONE and the
    // text empty.
    const Press presses[] = {
        {"Enter", "Enter", "Enter", 0, SDLK_RETURN, KMOD_NONE, ""},
        {"keypad Enter", "Enter", "NumpadEnter", 0, SDLK_KP_ENTER, KMOD_NUM, ""},
        {"Ctrl+Enter", "Enter", "Enter", DOM_CTRL, SDLK_RETURN, KMOD_LCTRL, ""},
        {"Alt+Enter", "Enter", "Enter", DOM_ALT, SDLK_RETURN, KMOD_LALT, ""},
        {"Escape", "Escape", "Escape", 0, SDLK_ESCAPE, KMOD_NONE, ""},
        {"Backspace", "Backspace", "Backspace", 0, SDLK_BACKSPACE, KMOD_NONE, ""},
        {"Tab", "Tab", "Tab", 0, SDLK_TAB, KMOD_NONE, ""},
        {"Shift+Tab", "Tab", "Tab", DOM_SHIFT, SDLK_TAB, KMOD_LSHIFT, ""},
        {"Up", "ArrowUp", "ArrowUp", 0, SDLK_UP, KMOD_NONE, ""},
        {"Down", "ArrowDown", "ArrowDown", 0, SDLK_DOWN, KMOD_NONE, ""},
        {"Left", "ArrowLeft", "ArrowLeft", 0, SDLK_LEFT, KMOD_NONE, ""},
        {"Shift+Right", "ArrowRight", "ArrowRight", DOM_SHIFT, SDLK_RIGHT, KMOD_LSHIFT, ""},
        {"Home", "Home", "Home", 0, SDLK_HOME, KMOD_NONE, ""},
        {"End", "End", "End", 0, SDLK_END, KMOD_NONE, ""},
        {"PgUp", "PageUp", "PageUp", 0, SDLK_PAGEUP, KMOD_NONE, ""},
        {"PgDn", "PageDown", "PageDown", 0, SDLK_PAGEDOWN, KMOD_NONE, ""},
        {"Ins", "Insert", "Insert", 0, SDLK_INSERT, KMOD_NONE, ""},
        {"Del", "Delete", "Delete", 0, SDLK_DELETE, KMOD_NONE, ""},
        {"F1", "F1", "F1", 0, SDLK_F1, KMOD_NONE, ""},
        {"F5", "F5", "F5", 0, SDLK_F5, KMOD_NONE, ""},
        {"F10", "F10", "F10", 0, SDLK_F10, KMOD_NONE, ""},
        {"F11", "F11", "F11", 0, SDLK_F11, KMOD_NONE, ""},
        {"F12", "F12", "F12", 0, SDLK_F12, KMOD_NONE, ""},
        // The keypad: navigation without Num Lock, digits with it.
        {"keypad 8, no Num Lock", "ArrowUp", "Numpad8", 0, SDLK_KP_8, KMOD_NONE, ""},
        {"keypad 1, no Num Lock", "End", "Numpad1", 0, SDLK_KP_1, KMOD_NONE, ""},
        {"keypad 0, no Num Lock", "Insert", "Numpad0", 0, SDLK_KP_0, KMOD_NONE, ""},
        {"keypad point, no Num Lock", "Delete", "NumpadDecimal", 0, SDLK_KP_PERIOD, KMOD_NONE, ""},
        {"keypad 5, no Num Lock", "Clear", "Numpad5", 0, SDLK_KP_5, KMOD_NONE, ""},
        {"keypad 8, Num Lock", "8", "Numpad8", 0, SDLK_KP_8, KMOD_NUM, "8"},
        {"keypad point, Num Lock", ".", "NumpadDecimal", 0, SDLK_KP_PERIOD, KMOD_NUM, "."},
        {"keypad minus", "-", "NumpadSubtract", 0, SDLK_KP_MINUS, KMOD_NUM, "-"},
        // Letters, digits and signs type themselves.
        {"a", "a", "KeyA", 0, SDLK_a, KMOD_NONE, "a"},
        {"Shift+a", "A", "KeyA", DOM_SHIFT, SDLK_a, KMOD_LSHIFT, "A"},
        {"space", " ", "Space", 0, SDLK_SPACE, KMOD_NONE, " "},
        {"digit 7", "7", "Digit7", 0, SDLK_7, KMOD_NONE, "7"},
        {"Shift+5", "%", "Digit5", DOM_SHIFT, SDLK_5, KMOD_LSHIFT, "%"},
        {"tilde", "~", "Backquote", DOM_SHIFT, SDLK_BACKQUOTE, KMOD_LSHIFT, "~"},
        {"e acute is dropped", "\xC3\xA9", "Digit2", 0, SDLK_2, KMOD_NONE, "\xC3\xA9"},
        {"a dead key", "Dead", "BracketLeft", 0, SDLK_LEFTBRACKET, KMOD_NONE, ""},
        // Alt and Ctrl with letters.
        {"Alt+M", "m", "KeyM", DOM_ALT, SDLK_m, KMOD_LALT, ""},
        {"Alt+Shift+F", "F", "KeyF", DOM_ALT | DOM_SHIFT, SDLK_f, KMOD_RALT | KMOD_LSHIFT, ""},
        {"Alt+Q typing another character", "\xC5\x93", "KeyQ", DOM_ALT, SDLK_q, KMOD_LALT, ""},
        {"Ctrl+A", "a", "KeyA", DOM_CTRL, SDLK_a, KMOD_LCTRL, ""},
        {"Ctrl+Z", "z", "KeyZ", DOM_CTRL, SDLK_z, KMOD_RCTRL, ""},
        {"Ctrl+Alt+A", "a", "KeyA", DOM_CTRL | DOM_ALT, SDLK_a, KMOD_LCTRL | KMOD_LALT, ""},
        {"Alt+7", "7", "Digit7", DOM_ALT, SDLK_7, KMOD_LALT, "7"},
        {"Ctrl+5", "5", "Digit5", DOM_CTRL, SDLK_5, KMOD_LCTRL, "5"},
        // AltGr types its character.
        {"AltGr+Q", "@", "KeyQ", DOM_ALT_GRAPH, SDLK_q, KMOD_MODE, "@"},
        {"AltGr+E reported as Ctrl+Alt", "\xE2\x82\xAC", "KeyE", DOM_CTRL | DOM_ALT | DOM_ALT_GRAPH,
         SDLK_e, KMOD_MODE, "\xE2\x82\xAC"},
        {"AltGr+7 reported as Ctrl+Alt", "{", "Digit7", DOM_CTRL | DOM_ALT | DOM_ALT_GRAPH, SDLK_7,
         KMOD_MODE, "{"},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.what);
        KeyStroke want{false, 0};
        const DomKeyAction expected = window_host_result(p, &want);
        KeyStroke got{false, 0};
        const DomKeyAction action = vhost::map_dom_key(p.key, p.code, p.dom_mods, &got);
        // Compared as integers, so that a failure prints plain numbers for the two actions.
        EXPECT_EQ(static_cast<int>(action), static_cast<int>(expected));
        // A stroke has meaning only with Console. For the other actions map_dom_key may leave
        // anything in it.
        if (expected == DomKeyAction::Console) {
            EXPECT_EQ(got.extended, want.extended);
            EXPECT_EQ(got.code, want.code);
        }
    }
}

// Meta must win over keys that are otherwise taken: Enter and ArrowLeft reach the console without
// it. The code is passed empty, so the refusal cannot depend on the physical key.
TEST(WebKeys, MetaCombinationsStayWithTheBrowser) {
    KeyStroke stroke{false, 0};
    for (const char* key : {"c", "v", "ArrowLeft", "Enter", "F5"}) {
        EXPECT_EQ(vhost::map_dom_key(key, "", vhost::DOM_META, &stroke), DomKeyAction::None) << key;
    }
}

// The page takes only what the system reads; what the browser and the
// page need (moving the focus, reloading, zooming, pasting) stays theirs.
TEST(WebKeys, ThePageTakesOnlyTheKeysTheSystemReads) {
    using vhost::DOM_ALT;
    using vhost::DOM_CTRL;
    using vhost::DOM_SHIFT;
    // Expected results are written out here because page_key is narrower than the mapping tested
    // above, and the window host cannot serve as its reference. F1 shows the difference: the
    // window host sends it to the console, the page leaves it to the browser.
    struct Case {
        const char* key;
        const char* code;
        int mods;
        DomKeyAction action;
        // True when byte is a scan code (the SC_ values), false when it is a character code such
        // as 'a' or 13.
        bool extended;
        uint8_t byte;
    };
    // Keys are chosen singly, not by group: Home is taken but End is not, Delete but not Insert,
    // Alt+M but not Alt+F. A key the system begins to read has to be let through page_key and have
    // its row changed here.
    const Case cases[] = {
        {"a", "KeyA", 0, DomKeyAction::Console, false, 'a'},
        {"~", "Backquote", DOM_SHIFT, DomKeyAction::Console, false, '~'},
        {" ", "Space", 0, DomKeyAction::Console, false, ' '},
        {"Enter", "Enter", 0, DomKeyAction::Console, false, 13},
        {"Escape", "Escape", 0, DomKeyAction::Console, false, 27},
        {"Backspace", "Backspace", 0, DomKeyAction::Console, false, 8},
        {"ArrowUp", "ArrowUp", 0, DomKeyAction::Console, true, machine::SC_UP},
        {"ArrowDown", "ArrowDown", 0, DomKeyAction::Console, true, machine::SC_DOWN},
        {"ArrowLeft", "ArrowLeft", 0, DomKeyAction::Console, true, machine::SC_LEFT},
        {"ArrowRight", "ArrowRight", DOM_SHIFT, DomKeyAction::Console, true, machine::SC_RIGHT},
        {"Home", "Home", 0, DomKeyAction::Console, true, machine::SC_HOME},
        {"Delete", "Delete", 0, DomKeyAction::Console, true, machine::SC_DEL},
        {"m", "KeyM", DOM_ALT, DomKeyAction::Console, true, machine::SC_ALT_M},
        {"Enter", "Enter", DOM_ALT, DomKeyAction::ToggleFullscreen, false, 0},
        {"F12", "F12", 0, DomKeyAction::Screenshot, false, 0},
        {"Tab", "Tab", 0, DomKeyAction::None, false, 0},
        {"Tab", "Tab", DOM_SHIFT, DomKeyAction::None, false, 0},
        {"F1", "F1", 0, DomKeyAction::None, false, 0},
        {"F5", "F5", 0, DomKeyAction::None, false, 0},
        {"F11", "F11", 0, DomKeyAction::None, false, 0},
        {"PageUp", "PageUp", 0, DomKeyAction::None, false, 0},
        {"End", "End", 0, DomKeyAction::None, false, 0},
        {"Insert", "Insert", 0, DomKeyAction::None, false, 0},
        {"r", "KeyR", DOM_CTRL, DomKeyAction::None, false, 0},
        {"v", "KeyV", DOM_CTRL, DomKeyAction::None, false, 0},
        {"=", "Equal", DOM_CTRL, DomKeyAction::None, false, 0},
        {"f", "KeyF", DOM_ALT, DomKeyAction::None, false, 0},
    };
    for (const Case& c : cases) {
        // Tab and Enter each appear with and without a modifier, so the key alone would not
        // identify the row.
        SCOPED_TRACE(std::string(c.key) + " with modifiers " + std::to_string(c.mods));
        KeyStroke got{false, 0};
        const DomKeyAction action = vhost::page_key(c.key, c.code, c.mods, &got);
        EXPECT_EQ(static_cast<int>(action), static_cast<int>(c.action));
        // In the other rows extended and byte are only fillers and are not compared.
        if (c.action == DomKeyAction::Console) {
            EXPECT_EQ(got.extended, c.extended);
            EXPECT_EQ(got.code, c.byte);
        }
    }
}

}  // namespace
