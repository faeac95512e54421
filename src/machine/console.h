// The console of the emulated PC: a key buffer and a text output.
//
// Keys arrive as bytes; an extended key (arrows, Home, function keys, Alt
// combinations) is two bytes, 0 and the PC scan code.  Text written to the
// console goes to the host's standard error as it stands, bells included;
// in a window the bell also beeps.
#pragma once

#include <cstdint>

namespace machine {

// PC scan codes of the extended keys the system knows.
enum ScanCode : uint8_t {
    SC_F1 = 0x3B,
    SC_F10 = 0x44,
    SC_HOME = 0x47,
    SC_UP = 0x48,
    SC_PGUP = 0x49,
    SC_LEFT = 0x4B,
    SC_RIGHT = 0x4D,
    SC_END = 0x4F,
    SC_DOWN = 0x50,
    SC_PGDN = 0x51,
    SC_INS = 0x52,
    SC_DEL = 0x53,
    SC_ALT_M = 0x32,
};

// Scan code of Alt+letter ('A'..'Z', either case); 0 for anything else.
uint8_t alt_letter_scan_code(char letter);

// True when a key byte is waiting.  Counts as an input query for the host.
bool console_key_waiting();
// Reads one byte without echo, waiting (through the host) until one comes.
uint8_t console_read_key();
// Writes text to the console; each bell character (7) also rings the host.
void console_write(const char* text);
// Number of bells written since start (for tests).
uint64_t console_bell_count();

// --- host side ---------------------------------------------------------
void console_push_key(uint8_t byte);
void console_push_extended(uint8_t scan_code);
int console_buffered();  // bytes waiting
void console_reset();    // empties the buffer and the bell count

}  // namespace machine
