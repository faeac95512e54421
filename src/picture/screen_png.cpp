// Screenshots through libpng's simplified interface, which keeps no time
// stamp or other varying data in the file, so that the same screen always
// gives the same bytes.  Pictures are encoded in memory and written by the
// machine's output files: libpng's own file writer removes the path it was
// given when a write fails, whatever stood there.  A build without libpng
// (the browser's) encodes them with the small writer of png_writer.cpp.

#include "picture/screen_png.h"

#ifndef VELDRIX_NO_LIBPNG
#include <png.h>
#endif

#include <cstring>
#include <new>

#include "machine/host.h"

namespace vhost {

// Turns arrays of colour indices into PNG files and back, with this table as the one link between
// an index and its colour. A screenshot passes from display memory through the palette to RGB
// bytes, is encoded wholly in memory and only then handed to the output file. Reading goes the
// other way and accepts exact palette colours only. The sixteen entries differ from one another,
// so an index written out comes back as the same index; a duplicate entry would break that.
const std::array<Rgb, 16> kEgaPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// Exact comparison with no nearest match: AA 55 00 gives 6, while AA AA 00, though close to it,
// gives -1.
int palette_index(Rgb rgb) {
    for (size_t i = 0; i < kEgaPalette.size(); ++i) {
        if (kEgaPalette[i] == rgb) return static_cast<int>(i);
    }
    return -1;
}

#ifndef VELDRIX_NO_LIBPNG
bool encode_png(const uint8_t* pixels, int width, int height, int channels,
                std::vector<uint8_t>* png) {
    if (width <= 0 || height <= 0 || (channels != 1 && channels != 3)) return false;
    png_image image;
    // libpng expects a zeroed structure with only the version set; the cleared fields also make
    // png_image_free harmless when nothing has been allocated yet.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = channels == 1 ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
    try {
        png_alloc_size_t size = 0;
        // A first pass with no output buffer only works out the size, so that the second can write
        // into a vector of that length. The row stride of 0 means rows packed without padding.
        if (png_image_write_get_memory_size(image, size, 0, pixels, 0, nullptr) == 0) {
            png_image_free(&image);
            return false;
        }
        png->resize(size);
        const int ok = png_image_write_to_memory(&image, png->data(), &size, 0, pixels, 0, nullptr);
        png_image_free(&image);
        // The second pass stores the number of bytes it wrote in size, and the vector is cut to
        // match it.
        png->resize(size);
        return ok != 0;
    } catch (const std::bad_alloc&) {
        png_image_free(&image);
        return false;
    }
}
#endif

bool write_png(const std::string& path, const uint8_t* pixels, int width, int height, int channels,
               std::string* reason) {
    std::vector<uint8_t> png;
    if (!encode_png(pixels, width, height, channels, &png)) {
        if (reason != nullptr) *reason = "the picture cannot be made (out of memory)";
        return false;
    }
    return machine::write_file(path, png.data(), png.size(), reason);
}

bool write_indexed_png(const std::string& path, const uint8_t* indices, int width, int height,
                       std::string* reason) {
    if (width <= 0 || height <= 0) return false;
    try {
        // Both factors are widened before multiplying: 50000 x 50000 is 2,500,000,000, which a
        // 32-bit int cannot hold.
        size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        std::vector<uint8_t> rgb(count * 3);
        for (size_t i = 0; i < count; ++i) {
            // The mask keeps the lookup inside the table: 0x17 is drawn as colour 7.
            const Rgb& c = kEgaPalette[indices[i] & 0x0F];
            rgb[i * 3] = c.r;
            rgb[i * 3 + 1] = c.g;
            rgb[i * 3 + 2] = c.b;
        }
        return write_png(path, rgb.data(), width, height, 3, reason);
    } catch (const std::bad_alloc&) {
        if (reason != nullptr) *reason = "out of memory";
        return false;
    }
}

bool write_screen_png(const std::string& path, std::string* reason) {
    try {
        // One byte per pixel, the layout that write_indexed_png reads.
        std::vector<uint8_t> indices(static_cast<size_t>(machine::kScreenWidth) *
                                     machine::kScreenHeight);
        machine::snapshot(indices.data());
        return write_indexed_png(path, indices.data(), machine::kScreenWidth,
                                 machine::kScreenHeight, reason);
    } catch (const std::bad_alloc&) {
        if (reason != nullptr) *reason = "out of memory";
        return false;
    }
}

#ifndef VELDRIX_NO_LIBPNG
bool read_indexed_png(const std::string& path, std::vector<uint8_t>* indices, int* width,
                      int* height, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = why;
        return false;
    };
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return fail(path + ": " + image.message);
    }
    // Asking for RGB makes libpng convert whatever pixel format the file has, so the loop below
    // can count on three bytes per pixel.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        std::string why = path + ": " + image.message;
        png_image_free(&image);
        return fail(why);
    }
    size_t count = static_cast<size_t>(image.width) * image.height;
    // Indices are collected in a local vector and handed over only after the last pixel has
    // matched, so a failure leaves the caller's indices, width and height untouched.
    std::vector<uint8_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        int index = palette_index({rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]});
        if (index < 0) {
            // The number counts pixels row by row from 0: in a picture 640 wide, pixel 1285 is
            // column 5 of row 2.
            return fail(path + ": a colour outside the EGA palette at pixel " + std::to_string(i));
        }
        out[i] = static_cast<uint8_t>(index);
    }
    *indices = std::move(out);
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return true;
}
#endif

}  // namespace vhost
