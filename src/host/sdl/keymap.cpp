/*
 * Translates SDL input into console keys and works out where the 640 x 350 picture sits in an
 * output. A key press goes through map_key, while printable text goes through text_bytes, so a
 * plain letter yields a keystroke by the second route only. letterbox and whole_scale place the
 * picture, and window_to_screen inverts that placement, so it must be given the same view the
 * picture was drawn with. The functions share no state: each result depends on the arguments
 * alone.
 */
#include "host/sdl/keymap.h"

#include <SDL.h>

#include <algorithm>

#include "machine/host.h"

namespace vhost {

namespace {

bool extended(uint8_t scan, KeyStroke* key) {
    *key = {true, scan};
    return true;
}

// Navigation keys, from the main block or from the keypad with Num Lock
// off (with it on, the keypad types digits through text input).
bool navigation(SDL_Keycode sym, uint16_t mod, KeyStroke* key) {
    // Num Lock matters for the keypad codes only; the main block's keys are matched first and work
    // in either state.
    bool keypad_nav = (mod & KMOD_NUM) == 0;
    switch (sym) {
        case SDLK_UP:
            return extended(machine::SC_UP, key);
        case SDLK_DOWN:
            return extended(machine::SC_DOWN, key);
        case SDLK_LEFT:
            return extended(machine::SC_LEFT, key);
        case SDLK_RIGHT:
            return extended(machine::SC_RIGHT, key);
        case SDLK_HOME:
            return extended(machine::SC_HOME, key);
        case SDLK_END:
            return extended(machine::SC_END, key);
        case SDLK_PAGEUP:
            return extended(machine::SC_PGUP, key);
        case SDLK_PAGEDOWN:
            return extended(machine::SC_PGDN, key);
        case SDLK_INSERT:
            return extended(machine::SC_INS, key);
        case SDLK_DELETE:
            return extended(machine::SC_DEL, key);
        default:
            break;
    }
    if (!keypad_nav) return false;
    switch (sym) {
        case SDLK_KP_8:
            return extended(machine::SC_UP, key);
        case SDLK_KP_2:
            return extended(machine::SC_DOWN, key);
        case SDLK_KP_4:
            return extended(machine::SC_LEFT, key);
        case SDLK_KP_6:
            return extended(machine::SC_RIGHT, key);
        case SDLK_KP_7:
            return extended(machine::SC_HOME, key);
        case SDLK_KP_1:
            return extended(machine::SC_END, key);
        case SDLK_KP_9:
            return extended(machine::SC_PGUP, key);
        case SDLK_KP_3:
            return extended(machine::SC_PGDN, key);
        case SDLK_KP_0:
            return extended(machine::SC_INS, key);
        case SDLK_KP_PERIOD:
            return extended(machine::SC_DEL, key);
        default:
            return false;
    }
}

}  // namespace

// Writes *key only when the result is Console; for any other action the caller's keystroke stays
// untouched.
KeyAction map_key(int32_t sym, uint16_t mod, KeyStroke* key) {
    bool alt = (mod & KMOD_ALT) != 0;
    bool ctrl = (mod & KMOD_CTRL) != 0;
    if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) {
        if (alt) return KeyAction::ToggleFullscreen;
        *key = {false, 13};
        return KeyAction::Console;
    }
    if (sym == SDLK_F12) return KeyAction::Screenshot;
    // SDL numbers F1 to F10 consecutively, so the offset carries over to the scan codes: F5 gives
    // SC_F1 + 4. F11 matches nothing here and ends as None.
    if (sym >= SDLK_F1 && sym <= SDLK_F10) {
        *key = {true, static_cast<uint8_t>(machine::SC_F1 + (sym - SDLK_F1))};
        return KeyAction::Console;
    }
    // These keys have to be mapped here, since text_bytes drops codes below 32.
    switch (sym) {
        case SDLK_ESCAPE:
            *key = {false, 27};
            return KeyAction::Console;
        case SDLK_BACKSPACE:
            *key = {false, 8};
            return KeyAction::Console;
        case SDLK_TAB:
            *key = {false, 9};
            return KeyAction::Console;
        default:
            break;
    }
    if (navigation(sym, mod, key)) return KeyAction::Console;
    // Exactly one of Alt and Ctrl must be held: with neither, the letter arrives as text, and with
    // both it is no command. Ctrl+C gives 2 + 1 = 3.
    if (sym >= SDLK_a && sym <= SDLK_z && alt != ctrl) {
        char letter = static_cast<char>('a' + (sym - SDLK_a));
        if (alt) {
            *key = {true, machine::alt_letter_scan_code(letter)};
        } else {
            *key = {false, static_cast<uint8_t>(sym - SDLK_a + 1)};
        }
        return KeyAction::Console;
    }
    return KeyAction::None;
}

std::vector<uint8_t> text_bytes(std::string_view utf8) {
    std::vector<uint8_t> bytes;
    for (char c : utf8) {
        auto b = static_cast<unsigned char>(c);
        // Every byte of a multi-byte UTF-8 character is 128 or more, so such a character vanishes
        // whole and leaves no stray bytes.
        if (b >= 32 && b <= 126) bytes.push_back(b);
    }
    return bytes;
}

Viewport letterbox(int out_w, int out_h) {
    Viewport v;
    if (out_w <= 0 || out_h <= 0) return v;
    // Compare the proportions in 64-bit integers: out_w / out_h against
    // 640 / 350.
    int64_t wide = static_cast<int64_t>(out_w) * machine::kScreenHeight;
    int64_t tall = static_cast<int64_t>(out_h) * machine::kScreenWidth;
    // An output of 1280 x 1000 gives 448000 against 640000, so the width limits: the picture is
    // 1280 x 700 with bars of 150 above and below.
    if (wide >= tall) {
        v.h = out_h;
        v.w = static_cast<int>(static_cast<int64_t>(out_h) * machine::kScreenWidth /
                               machine::kScreenHeight);
    } else {
        v.w = out_w;
        v.h = static_cast<int>(static_cast<int64_t>(out_w) * machine::kScreenHeight /
                               machine::kScreenWidth);
    }
    // Division can round a side down to 0 in a tiny output (1 x 100 gives height 0);
    // window_to_screen divides by both sides.
    v.w = std::max(v.w, 1);
    v.h = std::max(v.h, 1);
    v.x = (out_w - v.w) / 2;
    v.y = (out_h - v.h) / 2;
    return v;
}

Viewport whole_scale(int out_w, int out_h) {
    const int scale = std::min(std::max(out_w, 0) / machine::kScreenWidth,
                               std::max(out_h, 0) / machine::kScreenHeight);
    // Also taken for empty or negative sizes, for which letterbox returns an all-zero view.
    if (scale < 1) return letterbox(out_w, out_h);
    Viewport v;
    v.w = machine::kScreenWidth * scale;
    v.h = machine::kScreenHeight * scale;
    v.x = (out_w - v.w) / 2;
    v.y = (out_h - v.h) / 2;
    return v;
}

int first_window_scale(int usable_w, int usable_h) {
    const int64_t w = static_cast<int64_t>(std::max(usable_w, 0)) * 9 / 10;
    const int64_t h = static_cast<int64_t>(std::max(usable_h, 0)) * 9 / 10;
    const int64_t scale = std::min(w / machine::kScreenWidth, h / machine::kScreenHeight);
    // The lower bound wins over the nine tenths on a small display. For 1920 x 1040 the limits are
    // 1728 x 936, which gives scale 2.
    return static_cast<int>(std::clamp<int64_t>(scale, 1, 64));
}

void window_to_screen(const Viewport& view, int wx, int wy, int* sx, int* sy) {
    if (view.w <= 0 || view.h <= 0) {
        *sx = 0;
        *sy = 0;
        return;
    }
    int64_t dx = static_cast<int64_t>(wx) - view.x;
    int64_t dy = static_cast<int64_t>(wy) - view.y;
    int64_t x = dx * machine::kScreenWidth / view.w;
    int64_t y = dy * machine::kScreenHeight / view.h;
    if (dx < 0) x = 0;
    if (dy < 0) y = 0;
    *sx = static_cast<int>(std::clamp<int64_t>(x, 0, machine::kScreenWidth - 1));
    *sy = static_cast<int>(std::clamp<int64_t>(y, 0, machine::kScreenHeight - 1));
}

}  // namespace vhost
