// The printer viewer's decoder on arbitrary streams, one page at a time as
// the viewer reads them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/printer_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> stream(data, data + size);
    print2png::Decoder decoder(stream);
    print2png::Page p;
    // Every page read is whole and of a sane size; the pages stop at the
    // limit; a refused stream says why.
    while (decoder.next(&p)) {
        if (p.width <= 0 || p.height <= 0 || p.width > print2png::kMaxPageDots ||
            p.height > print2png::kMaxPageDots ||
            p.dots.size() != static_cast<size_t>(p.width) * static_cast<size_t>(p.height)) {
            __builtin_trap();
        }
    }
    if (decoder.pages() > print2png::kDefaultMaxPages) __builtin_trap();
    if (decoder.pages() == 0 && decoder.error().empty()) __builtin_trap();
    return 0;
}
