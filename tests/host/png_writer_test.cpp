// The small PNG writer of the browser build: what it writes, libpng reads
// back pixel for pixel (libpng checks every chunk's CRC and zlib the
// Adler-32 of the data), for odd sizes, for pictures of many stored blocks,
// for screens in the EGA palette and for printed pages of one bit a dot.

#include "host/common/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "host/common/screen_png.h"

namespace {

namespace fs = std::filesystem;

class PngWriter : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("veldrix-png-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

std::vector<uint8_t> random_bytes(size_t n, unsigned seed, unsigned range) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v) b = static_cast<uint8_t>(gen() % range);
    return v;
}

// Reads a PNG as 8-bit grey through libpng.
bool read_grey(const std::string& file, std::vector<uint8_t>* grey, int* width, int* height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, file.c_str()) == 0) return false;
    image.format = PNG_FORMAT_GRAY;
    grey->resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, grey->data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return false;
    }
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return true;
}

TEST_F(PngWriter, ScreensReadBackInThePalette) {
    struct Size {
        int w, h;
    };
    // One pixel; an odd width, whose last byte holds one pixel; the screen,
    // whose 112 KB need two stored blocks; a picture of many blocks.
    for (const Size s : {Size{1, 1}, Size{3, 2}, Size{639, 5}, Size{640, 350}, Size{1001, 700}}) {
        const auto count = static_cast<size_t>(s.w) * static_cast<size_t>(s.h);
        // High bits set as well: only the low four count.
        std::vector<uint8_t> indices = random_bytes(count, static_cast<unsigned>(s.w), 256);
        const std::string file = path("screen.png");
        ASSERT_TRUE(
            vhost::write_whole_file(file, vhost::encode_indexed_png(indices.data(), s.w, s.h)));
        std::vector<uint8_t> back;
        int w = 0;
        int h = 0;
        std::string error;
        ASSERT_TRUE(vhost::read_indexed_png(file, &back, &w, &h, &error)) << error;
        ASSERT_EQ(w, s.w);
        ASSERT_EQ(h, s.h);
        for (uint8_t& i : indices) i &= 0x0F;
        EXPECT_EQ(back, indices) << s.w << " x " << s.h;
    }
}

TEST_F(PngWriter, PagesReadBackBlackOnWhite) {
    struct Size {
        int w, h;
    };
    // A LaserJet page (44 bytes a row), a width that is no whole byte, an
    // Epson page.
    for (const Size s : {Size{352, 640}, Size{9, 3}, Size{350, 640}, Size{1, 1}}) {
        const auto count = static_cast<size_t>(s.w) * static_cast<size_t>(s.h);
        const std::vector<uint8_t> dots = random_bytes(count, 7u + static_cast<unsigned>(s.w), 3);
        const std::string file = path("page.png");
        ASSERT_TRUE(vhost::write_whole_file(file, vhost::encode_dots_png(dots.data(), s.w, s.h)));
        std::vector<uint8_t> grey;
        int w = 0;
        int h = 0;
        ASSERT_TRUE(read_grey(file, &grey, &w, &h));
        ASSERT_EQ(w, s.w);
        ASSERT_EQ(h, s.h);
        int wrong = 0;
        for (size_t i = 0; i < count; ++i) wrong += grey[i] != (dots[i] != 0 ? 0 : 255);
        EXPECT_EQ(wrong, 0) << s.w << " x " << s.h;
    }
}

TEST_F(PngWriter, RefusesWhatPngCannotHold) {
    const uint8_t pixel = 1;
    EXPECT_TRUE(vhost::encode_indexed_png(&pixel, 0, 1).empty());
    EXPECT_TRUE(vhost::encode_dots_png(&pixel, 1, -1).empty());
    vhost::PngHeader header;
    header.width = 1;
    header.height = 1;
    header.bit_depth = 3;
    EXPECT_TRUE(vhost::encode_png(header, &pixel, 1).empty());
    header.bit_depth = 1;
    header.colour = vhost::PngColour::Palette;  // without a palette
    EXPECT_TRUE(vhost::encode_png(header, &pixel, 1).empty());
    header.colour = vhost::PngColour::Grey;
    EXPECT_TRUE(vhost::encode_png(header, &pixel, 0).empty());  // rows too short
}

TEST_F(PngWriter, AFailedWriteLeavesThePathAsItWas) {
    const std::vector<uint8_t> bytes = {1, 2, 3};
    // No such folder.
    EXPECT_FALSE(vhost::write_whole_file(path("missing/shot.png"), bytes));
    // A folder in the way: the rename fails, the folder stays and no
    // temporary file is left beside it.
    fs::create_directory(path("taken"));
    EXPECT_FALSE(vhost::write_whole_file(path("taken"), bytes));
    EXPECT_TRUE(fs::is_directory(path("taken")));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
    // A file is replaced whole.
    ASSERT_TRUE(vhost::write_whole_file(path("f"), bytes));
    ASSERT_TRUE(vhost::write_whole_file(path("f"), {9}));
    std::ifstream in(path("f"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "\x09");
}

}  // namespace
