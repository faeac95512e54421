// The EGA default palette and screenshots of the 640 x 350 screen as PNG
// files, written and read back in exactly that palette.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vhost {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// The 16 colours of the EGA default palette, by colour index.
extern const std::array<Rgb, 16> kEgaPalette;

// Colour index of an RGB value of the palette, or -1 for any other colour.
int palette_index(Rgb rgb);

// Encodes `width` x `height` pixels of `channels` bytes each (1: grey, 3:
// RGB), row by row, as an 8-bit PNG in memory.  False when memory runs out.
bool encode_png(const uint8_t* pixels, int width, int height, int channels,
                std::vector<uint8_t>* png);
// Encodes the pixels as above and writes the picture through a temporary
// file (machine/output_file.h), so that a picture that cannot be written
// leaves what stood at the path as it was.  False with the reason in
// *reason.
bool write_png(const std::string& path, const uint8_t* pixels, int width, int height, int channels,
               std::string* reason = nullptr);

// Writes `width` x `height` colour indices (row by row, each 0..15; higher
// values use their low four bits) as an 8-bit RGB PNG.  False (with the
// reason in *reason) when the file cannot be written.
bool write_indexed_png(const std::string& path, const uint8_t* indices, int width, int height,
                       std::string* reason = nullptr);

// Writes the machine's screen as it stands in display memory (no pointer).
bool write_screen_png(const std::string& path, std::string* reason = nullptr);

// Reads a PNG back into colour indices.  False (with a reason in *error)
// when the file cannot be read or holds a colour outside the palette.
bool read_indexed_png(const std::string& path, std::vector<uint8_t>* indices, int* width,
                      int* height, std::string* error = nullptr);

}  // namespace vhost
