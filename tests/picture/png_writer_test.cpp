// The small PNG writer of the browser build: what it writes, libpng reads
// back pixel for pixel (libpng checks every chunk's CRC and zlib the
// Adler-32 of the data), for odd sizes, for pictures of many stored blocks,
// for screens of the EGA palette, for printed pages of black and white and
// for pictures that need all eight bits of grey or of RGB.

#include "picture/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "machine/output_file.h"
#include "picture/screen_png.h"

namespace {

namespace fs = std::filesystem;

class PngWriter : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("veldrix-png-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Encodes with the small writer and writes the file; its path.
    std::string write(const std::vector<uint8_t>& pixels, int w, int h, int channels) {
        std::vector<uint8_t> png;
        EXPECT_TRUE(vhost::encode_small_png(pixels.data(), w, h, channels, &png));
        const std::string path = (dir_ / "picture.png").string();
        std::string reason;
        EXPECT_TRUE(machine::write_file(path, png.data(), png.size(), &reason)) << reason;
        last_size_ = png.size();
        return path;
    }
    size_t last_size_ = 0;

  private:
    fs::path dir_;
};

std::vector<uint8_t> random_bytes(size_t n, unsigned seed, unsigned range) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v) b = static_cast<uint8_t>(gen() % range);
    return v;
}

// Reads a PNG through libpng in 1 (grey) or 3 (RGB) bytes a pixel.
std::vector<uint8_t> read_back(const std::string& file, int channels, int* width, int* height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, file.c_str()) == 0) return {};
    image.format = channels == 1 ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return {};
    }
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return pixels;
}

struct Size {
    int w, h;
};

TEST_F(PngWriter, ScreensReadBackInThePalette) {
    // One pixel; an odd width, whose last byte holds one pixel; the screen,
    // whose 112 KB need two stored blocks; a picture of many blocks.
    for (const Size s : {Size{1, 1}, Size{3, 2}, Size{639, 5}, Size{640, 350}, Size{1001, 700}}) {
        const auto count = static_cast<size_t>(s.w) * static_cast<size_t>(s.h);
        const std::vector<uint8_t> indices = random_bytes(count, static_cast<unsigned>(s.w), 16);
        std::vector<uint8_t> rgb(count * 3);
        for (size_t i = 0; i < count; ++i) {
            const vhost::Rgb& c = vhost::kEgaPalette[indices[i]];
            rgb[i * 3] = c.r;
            rgb[i * 3 + 1] = c.g;
            rgb[i * 3 + 2] = c.b;
        }
        const std::string file = write(rgb, s.w, s.h, 3);
        std::vector<uint8_t> back;
        int w = 0;
        int h = 0;
        std::string error;
        ASSERT_TRUE(vhost::read_indexed_png(file, &back, &w, &h, &error)) << error;
        ASSERT_EQ(w, s.w);
        ASSERT_EQ(h, s.h);
        EXPECT_EQ(back, indices) << s.w << " x " << s.h;
        // Four bits a pixel, not eight.
        EXPECT_LT(last_size_, count * 6 / 10 + 400);
    }
}

TEST_F(PngWriter, PagesReadBackBlackOnWhite) {
    // A LaserJet page (44 bytes a row), a width that is no whole byte, an
    // Epson page, one dot.
    for (const Size s : {Size{352, 640}, Size{9, 3}, Size{350, 640}, Size{1, 1}}) {
        const auto count = static_cast<size_t>(s.w) * static_cast<size_t>(s.h);
        std::vector<uint8_t> grey = random_bytes(count, 7u + static_cast<unsigned>(s.w), 2);
        for (uint8_t& v : grey) v = v != 0 ? 255 : 0;
        const std::string file = write(grey, s.w, s.h, 1);
        int w = 0;
        int h = 0;
        EXPECT_EQ(read_back(file, 1, &w, &h), grey) << s.w << " x " << s.h;
        EXPECT_EQ(w, s.w);
        EXPECT_EQ(h, s.h);
        // One bit a dot, not eight.
        EXPECT_LT(last_size_, count / 6 + 400);
    }
}

TEST_F(PngWriter, OtherPicturesKeepEveryBit) {
    // Seventeen colours need RGB; a third grey level needs eight bits.
    std::vector<uint8_t> rgb = random_bytes(17 * 5 * 3, 3, 256);
    std::vector<uint8_t> grey = random_bytes(33 * 4, 4, 3);
    for (uint8_t& v : grey) v = static_cast<uint8_t>(v * 127);
    int w = 0;
    int h = 0;
    EXPECT_EQ(read_back(write(rgb, 17, 5, 3), 3, &w, &h), rgb);
    EXPECT_EQ(read_back(write(grey, 33, 4, 1), 1, &w, &h), grey);
}

TEST_F(PngWriter, RefusesWhatPngCannotHold) {
    const uint8_t pixel[3] = {1, 2, 3};
    std::vector<uint8_t> png;
    EXPECT_FALSE(vhost::encode_small_png(pixel, 0, 1, 3, &png));
    EXPECT_FALSE(vhost::encode_small_png(pixel, 1, -1, 1, &png));
    EXPECT_FALSE(vhost::encode_small_png(pixel, 1, 1, 2, &png));
    vhost::PngHeader header;
    header.width = 1;
    header.height = 1;
    header.bit_depth = 3;
    EXPECT_TRUE(vhost::encode_stored_png(header, pixel, 1).empty());
    header.bit_depth = 1;
    header.colour = vhost::PngColour::Palette;  // without a palette
    EXPECT_TRUE(vhost::encode_stored_png(header, pixel, 1).empty());
    header.colour = vhost::PngColour::Rgb;  // RGB in one bit
    EXPECT_TRUE(vhost::encode_stored_png(header, pixel, 1).empty());
    header.colour = vhost::PngColour::Grey;
    EXPECT_TRUE(vhost::encode_stored_png(header, pixel, 0).empty());  // rows too short
}

}  // namespace
