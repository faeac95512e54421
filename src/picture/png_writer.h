// A small PNG writer for builds without libpng (the browser's).
//
// The picture data go into stored deflate blocks (no compression: zlib is
// not at hand either), in the fewest bits a pixel that hold the picture
// exactly: a picture of at most 16 colours (a screen) as four-bit palette
// indices, about 112 KB for a 640 x 350 screen, and a picture of black and
// white only (a printed page) as one-bit grey.  Every PNG reader takes such
// files.  In that build it is the encode_png of screen_png.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/screen_png.h"

namespace vhost {

enum class PngColour : uint8_t { Grey = 0, Rgb = 2, Palette = 3 };

struct PngHeader {
    int width = 0;
    int height = 0;
    int bit_depth = 8;  // 1, 2, 4 or 8
    PngColour colour = PngColour::Grey;
    std::vector<Rgb> palette;  // Palette only: at most 2^bit_depth entries
};

// The bytes of a PNG file of `header.height` rows of packed samples, each
// row `row_bytes` long (the samples of a row from its most significant bit
// on, as PNG packs them; RGB only in 8 bits).  Empty for a header that PNG
// does not allow.
std::vector<uint8_t> encode_stored_png(const PngHeader& header, const uint8_t* rows,
                                       size_t row_bytes);

// As encode_png of screen_png.h (pixels of 1 byte, grey, or 3, RGB), in the
// smallest of the forms above that holds the picture.  False for a size or
// a channel count it does not take, or when memory runs out.
bool encode_small_png(const uint8_t* pixels, int width, int height, int channels,
                      std::vector<uint8_t>* png);

}  // namespace vhost
