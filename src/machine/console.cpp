// The console of the emulated PC: the keyboard buffer and the text output.

#include "machine/console.h"

#include <cstdio>
#include <cstring>
#include <deque>

#include "machine/host.h"

namespace machine {

namespace {

std::deque<uint8_t> g_keys;
uint64_t g_bells = 0;

constexpr uint8_t kBell = 7;

}  // namespace

uint8_t alt_letter_scan_code(char letter) {
    // The letter keys of the PC keyboard, in the order of their scan codes:
    // the top row from 10h, the home row from 1Eh, the bottom row from 2Ch.
    static constexpr struct {
        const char* keys;
        uint8_t first_code;
    } kRows[] = {{"QWERTYUIOP", 0x10}, {"ASDFGHJKL", 0x1E}, {"ZXCVBNM", 0x2C}};
    char upper = letter;
    if (upper >= 'a' && upper <= 'z') upper = static_cast<char>(upper - 'a' + 'A');
    if (upper < 'A' || upper > 'Z') return 0;
    for (const auto& row : kRows) {
        const char* found = std::strchr(row.keys, upper);
        if (found != nullptr) return static_cast<uint8_t>(row.first_code + (found - row.keys));
    }
    return 0;
}

bool console_key_waiting() {
    input_query();
    return !g_keys.empty();
}

uint8_t console_read_key() {
    // A read with nothing buffered is the system waiting for the user.
    while (g_keys.empty()) idle();
    const uint8_t byte = g_keys.front();
    g_keys.pop_front();
    return byte;
}

void console_write(const char* text) {
    if (text == nullptr) return;
    const size_t length = std::strlen(text);
    if (length > 0) std::fwrite(text, 1, length, stderr);
    for (size_t i = 0; i < length; ++i) {
        if (static_cast<uint8_t>(text[i]) == kBell) {
            ++g_bells;
            host().bell();
        }
    }
}

uint64_t console_bell_count() {
    return g_bells;
}

void console_push_key(uint8_t byte) {
    g_keys.push_back(byte);
}

void console_push_extended(uint8_t scan_code) {
    g_keys.push_back(0);
    g_keys.push_back(scan_code);
}

int console_buffered() {
    return static_cast<int>(g_keys.size());
}

void console_reset() {
    g_keys.clear();
    g_bells = 0;
}

}  // namespace machine
