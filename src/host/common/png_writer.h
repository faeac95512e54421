// A small PNG writer for builds without libpng (the browser's).
//
// The picture data go into stored deflate blocks (no compression: zlib is
// not at hand either), so a 640 x 350 screen in four bits a pixel takes
// about 112 KB.  Every PNG reader takes such files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/common/screen_png.h"

namespace vhost {

enum class PngColour : uint8_t { Grey = 0, Palette = 3 };

struct PngHeader {
    int width = 0;
    int height = 0;
    int bit_depth = 8;  // 1, 2, 4 or 8
    PngColour colour = PngColour::Grey;
    std::vector<Rgb> palette;  // Palette only: at most 2^bit_depth entries
};

// The bytes of a PNG file of `header.height` rows of packed samples, each
// row `row_bytes` long (the samples of a row from its most significant bit
// on, as PNG packs them).  Empty for a header PNG does not allow.
std::vector<uint8_t> encode_png(const PngHeader& header, const uint8_t* rows, size_t row_bytes);

// Colour indices (low four bits of each byte) as a PNG of the EGA palette.
std::vector<uint8_t> encode_indexed_png(const uint8_t* indices, int width, int height);

// Printer dots (non-zero for ink) as a black-on-white PNG of one bit a dot.
std::vector<uint8_t> encode_dots_png(const uint8_t* dots, int width, int height);

// Writes bytes to a file through a temporary file beside it and a rename,
// so that the path holds the old file or the whole new one.  False when it
// cannot be written.
bool write_whole_file(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace vhost
