#include "host/web/dom_keys.h"

#include "machine/console.h"

namespace vhost {

namespace {

struct NamedKey {
    std::string_view name;
    KeyStroke stroke;
};

// Keys by their KeyboardEvent.key names.  The keypad with Num Lock off
// reports the navigation names too, so it navigates as in the window.
constexpr NamedKey kNamedKeys[] = {
    {"Escape", {false, 27}},
    {"Esc", {false, 27}},
    {"Backspace", {false, 8}},
    {"Tab", {false, 9}},
    {"ArrowUp", {true, machine::SC_UP}},
    {"ArrowDown", {true, machine::SC_DOWN}},
    {"ArrowLeft", {true, machine::SC_LEFT}},
    {"ArrowRight", {true, machine::SC_RIGHT}},
    {"Up", {true, machine::SC_UP}},
    {"Down", {true, machine::SC_DOWN}},
    {"Left", {true, machine::SC_LEFT}},
    {"Right", {true, machine::SC_RIGHT}},
    {"Home", {true, machine::SC_HOME}},
    {"End", {true, machine::SC_END}},
    {"PageUp", {true, machine::SC_PGUP}},
    {"PageDown", {true, machine::SC_PGDN}},
    {"Insert", {true, machine::SC_INS}},
    {"Delete", {true, machine::SC_DEL}},
    {"Del", {true, machine::SC_DEL}},
};

// The letter of a key for Alt and Ctrl combinations: KeyboardEvent.key when
// it is a letter (the layout's letter, as the window's key symbol is),
// else the letter of the physical key (Alt on some systems types other
// characters).  0 for no letter.
char letter_of(std::string_view key, std::string_view code) {
    if (key.size() == 1) {
        char c = key[0];
        if (c >= 'a' && c <= 'z') return c;
        if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    }
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
        return static_cast<char>(code[3] - 'A' + 'a');
    }
    return 0;
}

// F1..F12 as a number, 0 for other keys.
int function_key(std::string_view key) {
    if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return 0;
    int n = 0;
    for (char c : key.substr(1)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 12 && key[1] != '0' ? n : 0;
}

}  // namespace

DomKeyAction map_dom_key(std::string_view key, std::string_view code, int modifiers,
                         KeyStroke* stroke) {
    const bool alt = (modifiers & DOM_ALT) != 0;
    const bool ctrl = (modifiers & DOM_CTRL) != 0;
    const bool alt_graph = (modifiers & DOM_ALT_GRAPH) != 0;
    // The Meta (Command, Windows) key's combinations belong to the browser
    // and the desktop.
    if ((modifiers & DOM_META) != 0) return DomKeyAction::None;
    if (key == "Enter") {
        if (alt) return DomKeyAction::ToggleFullscreen;
        *stroke = {false, 13};
        return DomKeyAction::Console;
    }
    if (const int f = function_key(key); f != 0) {
        if (f == 12) return DomKeyAction::Screenshot;
        if (f > 10) return DomKeyAction::None;
        *stroke = {true, static_cast<uint8_t>(machine::SC_F1 + (f - 1))};
        return DomKeyAction::Console;
    }
    for (const NamedKey& named : kNamedKeys) {
        if (key == named.name) {
            *stroke = named.stroke;
            return DomKeyAction::Console;
        }
    }
    // Alt or Ctrl (not both, and not AltGraph, which some systems report as
    // the two together) with a letter.
    if (alt != ctrl && !alt_graph) {
        if (const char letter = letter_of(key, code); letter != 0) {
            if (alt) {
                *stroke = {true, machine::alt_letter_scan_code(letter)};
            } else {
                *stroke = {false, static_cast<uint8_t>(letter - 'a' + 1)};
            }
            return DomKeyAction::Console;
        }
    }
    if (key.size() == 1) {
        const auto c = static_cast<unsigned char>(key[0]);
        if (c >= 32 && c <= 126 && (alt_graph || (!alt && !ctrl))) {
            *stroke = {false, c};
            return DomKeyAction::Console;
        }
    }
    return DomKeyAction::None;
}

DomKeyAction page_key(std::string_view key, std::string_view code, int modifiers,
                      KeyStroke* stroke) {
    KeyStroke mapped{false, 0};
    const DomKeyAction action = map_dom_key(key, code, modifiers, &mapped);
    if (action != DomKeyAction::Console) return action;
    bool read = false;
    if (mapped.extended) {
        switch (mapped.code) {
            case machine::SC_UP:
            case machine::SC_DOWN:
            case machine::SC_LEFT:
            case machine::SC_RIGHT:
            case machine::SC_HOME:
            case machine::SC_DEL:
            case machine::SC_ALT_M:
                read = true;
                break;
            default:
                break;
        }
    } else {
        read = mapped.code == 8 || mapped.code == 13 || mapped.code == 27 ||
               (mapped.code >= 32 && mapped.code <= 126);
    }
    if (!read) return DomKeyAction::None;
    *stroke = mapped;
    return DomKeyAction::Console;
}

}  // namespace vhost
