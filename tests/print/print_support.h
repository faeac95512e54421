// What the print tests share: a patterned screen to print, the page a printer makes of a stream,
// and the picture the viewer writes.
//
// The page of a stream is worked out here from the printers' own rules, not
// from the dump's code: a LaserJet raster row of 44 bytes is 352 dots, bit 7
// of each byte first; an Epson ESC K pass is one column byte per dot column,
// bit 7 the top pin, and passes stand 8 dots apart.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gfx/window.h"
#include "machine/display.h"
#include "machine/printer.h"
#include "support/harness.h"
#include "support/screen.h"

namespace print_test {

// Paints every screen pixel with colour(x, y).
inline void paint_screen(const std::function<int(int, int)>& colour) {
    for (int y = 0; y < 350; ++y) {
        for (int x = 0; x < 640; ++x) {
            machine::set_colour(static_cast<int16_t>(colour(x, y)));
            machine::set_pixel_logical(lx(static_cast<int16_t>(x)), ly(static_cast<int16_t>(y)));
        }
    }
}

// A screen in which every colour stands in lines and blocks of different
// widths, so that a dot out of place anywhere shows.
inline int busy_pattern(int x, int y) {
    return ((x / 3) * 7 + (y / 2) * 5 + ((x * y) >> 6)) % 16;
}

// Ink of a screen snapshot (640 x 350, row by row) under the ink rule:
// black (0) and light red (12) stay blank paper.
inline bool ink(const std::vector<uint8_t>& screen, int x, int y) {
    const uint8_t c = screen[static_cast<size_t>(y) * 640 + x];
    return c != 0 && c != 12;
}

// A printed page: dots[y][x], true for ink.
struct Page {
    int width = 0;
    int height = 0;
    std::vector<std::vector<bool>> dots;
    bool at(int x, int y) const { return dots[static_cast<size_t>(y)][static_cast<size_t>(x)]; }
};

// The page a printer makes of the screen, turned by a quarter turn: the
// LaserJet prints column 639 as its first row, each row from screen row 0;
// the Epson prints column 0 as its top pin line, each line from row 349.
inline Page expected_laserjet_page(const std::vector<uint8_t>& screen, int rows) {
    Page p;
    p.width = 352;
    p.height = 640;
    p.dots.assign(640, std::vector<bool>(352, false));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 350; ++c) p.dots[r][c] = ink(screen, 639 - r, c);
    }
    return p;
}

inline Page expected_epson_page(const std::vector<uint8_t>& screen, int bands) {
    Page p;
    p.width = 350;
    p.height = 640;
    p.dots.assign(640, std::vector<bool>(350, false));
    for (int r = 0; r < bands * 8; ++r) {
        for (int c = 0; c < 350; ++c) p.dots[r][c] = ink(screen, r, 349 - c);
    }
    return p;
}

// ---- the byte structure of the two streams ------------------------------------

const std::string kLaserJetInit =
    "\x1b"
    "E\x1b&l1O\x1b&l1E\x1b*t75R\x1b&a688H\x1b&a1200V\x1b*r1A";
const std::string kLaserJetRowHeader = "\x1b*b44W";
const std::string kLaserJetEnd =
    "\x1b*rB\x1b"
    "E";
const std::string kEpsonInit = "\x1b\x33\x18";
const std::string kEpsonBandHeader = "\x1bK\x5e\x01";
const std::string kFormFeed = "\x0c";

constexpr size_t kLaserJetUnit = 6 + 44;
constexpr size_t kEpsonUnit = 4 + 350 + 2;

// Checks that the stream is the LaserJet init, whole rows and the end, and
// gives the page its rows print; -1 rows when the structure is wrong.
inline int laserjet_rows(const std::string& s, Page* page) {
    const size_t body_start = kLaserJetInit.size();
    if (s.size() < body_start + kLaserJetEnd.size()) return -1;
    if (s.compare(0, body_start, kLaserJetInit) != 0) return -1;
    if (s.compare(s.size() - kLaserJetEnd.size(), kLaserJetEnd.size(), kLaserJetEnd) != 0) {
        return -1;
    }
    const size_t body = s.size() - body_start - kLaserJetEnd.size();
    if (body % kLaserJetUnit != 0) return -1;
    const int rows = static_cast<int>(body / kLaserJetUnit);
    page->width = 352;
    page->height = 640;
    page->dots.assign(640, std::vector<bool>(352, false));
    for (int r = 0; r < rows; ++r) {
        const size_t at = body_start + static_cast<size_t>(r) * kLaserJetUnit;
        if (s.compare(at, kLaserJetRowHeader.size(), kLaserJetRowHeader) != 0) return -1;
        for (int k = 0; k < 44; ++k) {
            const auto byte = static_cast<uint8_t>(s[at + 6 + static_cast<size_t>(k)]);
            for (int bit = 0; bit < 8; ++bit) page->dots[r][k * 8 + bit] = (byte >> (7 - bit)) & 1;
        }
    }
    return rows;
}

inline int epson_bands(const std::string& s, Page* page) {
    const size_t body_start = kEpsonInit.size();
    if (s.size() < body_start + 1) return -1;
    if (s.compare(0, body_start, kEpsonInit) != 0) return -1;
    if (s.back() != '\x0c') return -1;
    const size_t body = s.size() - body_start - 1;
    if (body % kEpsonUnit != 0) return -1;
    const int bands = static_cast<int>(body / kEpsonUnit);
    page->width = 350;
    page->height = 640;
    page->dots.assign(640, std::vector<bool>(350, false));
    for (int b = 0; b < bands; ++b) {
        const size_t at = body_start + static_cast<size_t>(b) * kEpsonUnit;
        if (s.compare(at, kEpsonBandHeader.size(), kEpsonBandHeader) != 0) return -1;
        if (s[at + 4 + 350] != '\n' || s[at + 4 + 351] != '\r') return -1;
        for (int c = 0; c < 350; ++c) {
            const auto byte = static_cast<uint8_t>(s[at + 4 + static_cast<size_t>(c)]);
            for (int pin = 0; pin < 8; ++pin) page->dots[b * 8 + pin][c] = (byte >> (7 - pin)) & 1;
        }
    }
    return bands;
}

// Number of dots in which two pages differ (every dot when the sizes do).
inline long page_differences(const Page& a, const Page& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    long n = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) n += a.at(x, y) != b.at(x, y) ? 1 : 0;
    }
    return n;
}

// ---- the viewer's picture ----------------------------------------------------------

// Reads a PNG as grey levels; false when it cannot be read.  Black is a dot.
inline bool read_picture(const std::string& path, Page* page, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        *error = image.message;
        return false;
    }
    image.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr) == 0) {
        *error = image.message;
        png_image_free(&image);
        return false;
    }
    page->width = static_cast<int>(image.width);
    page->height = static_cast<int>(image.height);
    page->dots.assign(static_cast<size_t>(page->height),
                      std::vector<bool>(static_cast<size_t>(page->width), false));
    for (int y = 0; y < page->height; ++y) {
        for (int x = 0; x < page->width; ++x) {
            const uint8_t g = grey[static_cast<size_t>(y) * page->width + x];
            if (g != 0 && g != 255) {
                *error = "a grey level that is neither black nor white";
                return false;
            }
            page->dots[y][x] = g == 0;
        }
    }
    return true;
}

}  // namespace print_test
