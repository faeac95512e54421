// The printer viewer's decoder on arbitrary streams.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> stream(data, data + size);
    print2png::Decoded d = print2png::decode_stream(stream);
    // A stream read as pages gives whole pages of a sane size; a refused one
    // says why.
    if (d.ok) {
        for (const print2png::Page& p : d.pages) {
            if (p.width <= 0 || p.height <= 0 || p.width > print2png::kMaxPageDots ||
                p.height > print2png::kMaxPageDots ||
                p.dots.size() != static_cast<size_t>(p.width) * static_cast<size_t>(p.height)) {
                __builtin_trap();
            }
        }
    } else if (d.error.empty()) {
        __builtin_trap();
    }
    return 0;
}
