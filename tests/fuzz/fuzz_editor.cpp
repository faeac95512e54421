// The dialogs' field editor on arbitrary key sequences.  The first byte picks
// the dialog; the rest are typed as keys (a 0 byte introduces an extended
// key, as the console delivers them); the host ends the dialog with Escape
// once they are used up.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_host.h"
#include "ui/dialog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vfuzz::FuzzHost host(27);
    vfuzz::boot_once(&host);
    if (size == 0) return 0;
    auto id = static_cast<int16_t>(data[0] % 8);
    machine::console_reset();
    for (size_t i = 1; i < size; ++i) machine::console_push_key(data[i]);
    dialog* d = do_dialog(id);
    if (d == nullptr || d->id != id) __builtin_trap();
    // Every field text stays a terminated text of at most the characters it
    // holds (80, or a whole path for the file name).
    for (const char* text : field_text) {
        if (std::memchr(text, 0, field_text_limit(text) + 1) == nullptr) __builtin_trap();
    }
    if (save_stack != graph_window) __builtin_trap();
    return 0;
}
