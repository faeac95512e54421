/*
 * Plays the user in the data tests: each idle call turns the newest box into one string in
 * messages and one key in the console buffer, between start_with and finish.
 */
#include "box_reader.h"

#include "core/state.h"
#include "gfx/window.h"
#include "machine/console.h"
#include "support/harness.h"
#include "support/screen.h"

namespace vdata {

namespace {

constexpr int MESSAGE_COLOUR = 14;
constexpr uint8_t ENTER = 13;

std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

}  // namespace

void BoxReader::idle() {
    // A key still in the buffer means the last Enter has not been taken yet; going on would record
    // the same box twice.
    if (machine::console_buffered() != 0) return;
    // The chain starts at the graph window; the box opened last is its end.
    const window* top = save_stack;
    while (top != nullptr && top->next != nullptr) top = top->next;
    // Without a window nothing is recorded, but Enter is still typed.
    if (top != nullptr) {
        std::string text = trimmed(vtest::window_text(top, 0, MESSAGE_COLOUR));
        const std::string more = trimmed(vtest::window_text(top, 1, MESSAGE_COLOUR));
        // A one-row message gets no trailing blank.
        if (!more.empty()) text += " " + more;
        messages.push_back(text);
    }
    machine::console_push_key(ENTER);
}

void start_with(BoxReader* reader) {
    vtest::boot("", false);
    vtest::start();
    // Installed last, so boxes shown during start-up are not recorded.
    machine::install_host(reader);
}

void finish() {
    machine::install_host(&vtest::host());
}

std::string bad_line(long long line) {
    return "Domain data has incorrect format or is missing from input file line " +
           std::to_string(line) + ".";
}

const char* const NO_VALID_DATA = "No valid data found in input file.";

}  // namespace vdata
