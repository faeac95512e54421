// The keys as the system reads them from the console: a character, or an
// extended key, which arrives as KEY_EXTENDED followed by its scan code.
#pragma once

#include <cstdint>

#include "machine/console.h"

constexpr uint8_t KEY_EXTENDED = 0;
constexpr uint8_t KEY_BACKSPACE = 8;
constexpr uint8_t KEY_ENTER = 13;
constexpr uint8_t KEY_ESCAPE = 27;

// Scan codes of the extended keys the system answers to.
constexpr uint8_t SCAN_ALT_M = machine::SC_ALT_M;
constexpr uint8_t SCAN_HOME = machine::SC_HOME;
constexpr uint8_t SCAN_UP = machine::SC_UP;
constexpr uint8_t SCAN_LEFT = machine::SC_LEFT;
constexpr uint8_t SCAN_RIGHT = machine::SC_RIGHT;
constexpr uint8_t SCAN_DOWN = machine::SC_DOWN;
constexpr uint8_t SCAN_DEL = machine::SC_DEL;
