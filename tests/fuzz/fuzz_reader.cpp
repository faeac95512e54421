// The data file reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "data/columns.h"
#include "data/rawlist.h"
#include "data/reader.h"
#include "data/tokens.h"
#include "fuzz_host.h"
#include "machine/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vfuzz::FuzzHost host(13);
    vfuzz::boot_once(&host);
    // A first byte of 0xC0 or more reads a spreadsheet column: its low bits
    // choose the column and the delimiter (or none, to find it), the rest
    // of the input is the file.
    if (size > 0 && data[0] >= 0xC0) {
        static const char delimiters[] = {0, ',', '\t', ' '};
        set_data_column((data[0] & 0x0F) + 1, nullptr, delimiters[(data[0] >> 4) & 3]);
        ++data;
        --size;
    } else {
        set_data_column(0, nullptr, 0);
    }
    // Read as a file (in pieces) and as a pipe (from the front): the same
    // list, to the bit.
    machine::File* file = machine::file_open_memory(data, size);
    raw_node* head = nullptr;
    int16_t ok = parse_data_stream(file, &head);
    machine::file_close(file);
    machine::File* pipe = machine::file_open_memory_stream(data, size);
    raw_node* piped = nullptr;
    if (parse_data_stream(pipe, &piped) != ok) __builtin_trap();
    machine::file_close(pipe);
    // The list is ascending, and holds a value exactly when the result says so.
    if ((ok != 0) != (head != nullptr)) __builtin_trap();
    const raw_node* other = piped;
    for (raw_node* n = head; n != nullptr; n = n->next, other = other->next) {
        if (n->next != nullptr && n->next->value < n->value) __builtin_trap();
        if (other == nullptr || std::memcmp(&other->value, &n->value, sizeof n->value) != 0) {
            __builtin_trap();
        }
    }
    if (other != nullptr) __builtin_trap();
    free_raw_list(&head);
    free_raw_list(&piped);
    if (save_stack != graph_window) __builtin_trap();
    // A line the short form takes, sixteen bytes at once, reads as the line
    // rule reads it, to the same place and the same bits.
    std::vector<char> padded(16 + size);
    if (size > 0) std::memcpy(padded.data() + 16, data, size);
    const char* const text = padded.data() + 16;
    const char* const end = text + size;
    for (const char* p = text; p < end;) {
        double fast = 0.0;
        const char* const next = data_reading::short_line(p, padded.data(), end, &fast);
        double slow = 0.0;
        int16_t got = 0;
        const char* const after = data_reading::scan_line(p, end, &slow, &got);
        if (next != nullptr &&
            (next != after || got == 0 || std::memcmp(&fast, &slow, sizeof fast) != 0)) {
            __builtin_trap();
        }
        p = after;
    }
    return 0;
}
