// How the browser host turns DOM keyboard events into console keys: the
// same PC keys as the window host gives for the same key presses.
//
// Plain C++ without the browser, so that the native tests hold it against
// the window host's mapping.
#pragma once

#include <string_view>

#include "host/headless/script.h"

namespace vhost {

// The modifier state of a KeyboardEvent, as bits.
enum DomModifier : int {
    DOM_SHIFT = 1,
    DOM_CTRL = 2,
    DOM_ALT = 4,
    DOM_META = 8,
    DOM_ALT_GRAPH = 16,  // getModifierState("AltGraph")
};

enum class DomKeyAction {
    None,              // nothing for the console: the browser may have it
    Console,           // a console key
    ToggleFullscreen,  // Alt+Enter, kept by the page
    Screenshot,        // F12, kept by the page
};

// The action of a keydown event with its `key` and `code` attributes and
// its modifiers.  Printable characters (KeyboardEvent.key of one character
// from 32 to 126) type themselves unless Ctrl or Alt is held without
// AltGraph; other characters are dropped, as the window host drops them.
// Nothing with Meta held reaches the console: those are the browser's.
DomKeyAction map_dom_key(std::string_view key, std::string_view code, int modifiers,
                         KeyStroke* stroke);

// What the page takes of a keydown event: the host actions (Alt+Enter, F12)
// and only the console keys the system reads (typed characters, Enter,
// Escape, Backspace, the arrows, Delete, Home, Alt+M).  Every other key
// (Tab and Shift+Tab, which move the focus off the screen, F1 to F11,
// PgUp, PgDn, End, Insert, Ctrl and Alt with a letter: reload, zoom, paste)
// is None and stays the browser's.
DomKeyAction page_key(std::string_view key, std::string_view code, int modifiers,
                      KeyStroke* stroke);

}  // namespace vhost
