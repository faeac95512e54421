// The console of the emulated PC: a key buffer and a text output.
//
// Keys arrive as bytes; an extended key (arrows, Home, function keys, Alt
// combinations) is two bytes, 0 and the PC scan code.  Text written to the
// console goes to the host's standard error as it stands, bells included;
// in a window the bell also beeps.
#pragma once

#include <cstdint>

// The scan codes and the host's side of the console (pushing keys) are in
// host.h, which the hosts meet the machine through.
#include "machine/host.h"

namespace machine {

// True when a key byte is waiting.  Counts as an input query for the host.
bool console_key_waiting();
// Reads one byte without echo, waiting (through the host) until one comes.
uint8_t console_read_key();
// Writes text to the console; each bell character (7) also rings the host.
void console_write(const char* text);
// Number of bells written since start (for tests).
uint64_t console_bell_count();

}  // namespace machine
