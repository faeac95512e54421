// The drawing library of the emulated PC.
//
// Contents: mode and configuration; pages and logical origin; drawing state;
// lines; rectangles; ellipses; pixels; flood fill; images; the BIOS pixel
// read.
//
// Every shape is computed in 32-bit (or 64-bit) integers from 16-bit logical
// coordinates, converted to screen pixels, and clipped pixel by pixel or span
// by span against the 640 x 350 screen, so no coordinate can reach memory
// outside display memory, however far off the screen it lies.

#include "machine/display.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "machine/vga.h"
#include "machine/vga_internal.h"

namespace machine {

namespace {

constexpr int16_t kDefaultColour = 15;
constexpr int16_t kTextRows = 25;
constexpr int kImageHeaderBytes = 4;

struct DisplayState {
    int16_t mode = kModeDefault;
    bool mode_available = true;
    int origin_x = 0;
    int origin_y = 0;
    int16_t colour = kDefaultColour;
    int cur_x = 0;  // logical
    int cur_y = 0;
};

DisplayState g_display;

inline bool on_screen(int sx, int sy) {
    return sx >= 0 && sy >= 0 && sx < kScreenWidth && sy < kScreenHeight;
}

inline uint8_t draw_colour() {
    return static_cast<uint8_t>(g_display.colour & 0x0F);
}

// Plots a logical point in the current colour when it lies on the screen.
inline void plot(int x, int y) {
    const int sx = x + g_display.origin_x;
    const int sy = y + g_display.origin_y;
    if (on_screen(sx, sy)) set_pixel_unchecked(sx, sy, draw_colour());
}

// Fills the logical span x1..x2 (x1 <= x2) of row y, clipped to the screen.
void span(int x1, int x2, int y) {
    const int sy = y + g_display.origin_y;
    if (sy < 0 || sy >= kScreenHeight) return;
    const int sx1 = std::max(x1 + g_display.origin_x, 0);
    const int sx2 = std::min(x2 + g_display.origin_x, kScreenWidth - 1);
    if (sx1 > sx2) return;
    fill_span_unchecked(sx1, sx2, sy, draw_colour());
}

void line(int x1, int y1, int x2, int y2) {
    // Bresenham over the whole line; off-screen pixels are skipped, so the
    // pixels that are drawn are exactly those of the unclipped line.
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int step_x = x1 < x2 ? 1 : -1;
    const int step_y = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    int x = x1;
    int y = y1;
    for (;;) {
        plot(x, y);
        if (x == x2 && y == y2) break;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += step_x;
        }
        if (twice <= dx) {
            error += dx;
            y += step_y;
        }
    }
}

// The ellipse inscribed in the box (x1, y1)-(x2, y2), x1 <= x2, y1 <= y2.
//
// The midpoint algorithm walks one quadrant of an ellipse with the integer
// half-axes a = w / 2, b = h / 2.  For a box of even width the four quadrants
// share their centre column; for an odd width the right half is shifted one
// pixel to the right of the left half, so the curve reaches x1 and x2
// exactly (the same for the height).  reach[y] is the outermost x offset of
// the curve on row offset y; the outline plots the walked points, the
// filled shape fills every row out to its reach, so a filled ellipse covers
// exactly its outline and what lies inside it.
void ellipse_shape(Shape shape, int x1, int y1, int x2, int y2) {
    const int64_t a = (static_cast<int64_t>(x2) - x1) / 2;
    const int64_t b = (static_cast<int64_t>(y2) - y1) / 2;
    const int left_centre = x1 + static_cast<int>(a);
    const int right_centre = x2 - static_cast<int>(a);
    const int top_centre = y1 + static_cast<int>(b);
    const int bottom_centre = y2 - static_cast<int>(b);

    if (a == 0 || b == 0) {
        // A box one or two pixels thin: the ellipse degenerates into the box.
        for (int y = y1; y <= y2; ++y) span(x1, x2, y);
        return;
    }

    std::vector<int> reach(static_cast<size_t>(b) + 1, -1);
    auto point = [&](int64_t px, int64_t py) {
        const int ix = static_cast<int>(px);
        const int iy = static_cast<int>(py);
        if (ix > reach[static_cast<size_t>(iy)]) reach[static_cast<size_t>(iy)] = ix;
        if (shape == Shape::Outline) {
            plot(right_centre + ix, bottom_centre + iy);
            plot(left_centre - ix, bottom_centre + iy);
            plot(right_centre + ix, top_centre - iy);
            plot(left_centre - ix, top_centre - iy);
        }
    };

    const int64_t a2 = a * a;
    const int64_t b2 = b * b;
    int64_t x = 0;
    int64_t y = b;
    // Region 1: the slope is shallower than -1; step x, sometimes y.  The
    // decision values are scaled by 4 to stay in integers.
    int64_t d1 = 4 * b2 - 4 * a2 * b + a2;
    while (b2 * x <= a2 * y) {
        point(x, y);
        if (d1 < 0) {
            d1 += 4 * b2 * (2 * x + 3);
        } else {
            d1 += 4 * b2 * (2 * x + 3) + 4 * a2 * (2 - 2 * y);
            --y;
        }
        ++x;
    }
    // Region 2: the slope is steeper; step y, sometimes x.
    // The terms are grouped so that no partial sum leaves 64 bits, even for a
    // box 65535 pixels wide.
    int64_t d2 = (b2 * ((2 * x + 1) * (2 * x + 1)) - 4 * a2 * b2) + 4 * a2 * ((y - 1) * (y - 1));
    while (y >= 0) {
        point(x, y);
        if (d2 > 0) {
            d2 += 4 * a2 * (3 - 2 * y);
        } else {
            d2 += 4 * b2 * (2 * x + 2) + 4 * a2 * (3 - 2 * y);
            ++x;
        }
        --y;
    }

    // A very flat ellipse can leave region 1 on its last row before the
    // curve has reached the side of the box; the middle row then runs on to
    // the side, so the curve always touches all four sides.
    for (int64_t px = reach[0] + 1; px <= a; ++px) point(px, 0);

    if (shape == Shape::Filled) {
        for (int64_t row = 0; row <= b; ++row) {
            const int r = reach[static_cast<size_t>(row)];
            if (r < 0) continue;
            span(left_centre - r, right_centre + r, bottom_centre + static_cast<int>(row));
            span(left_centre - r, right_centre + r, top_centre - static_cast<int>(row));
        }
    }
}

struct Box {
    int x1, y1, x2, y2;
};

Box normalised(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    return Box{std::min<int>(x1, x2), std::min<int>(y1, y2), std::max<int>(x1, x2),
               std::max<int>(y1, y2)};
}

// Width and height of an image fit the 16-bit fields of its header.
constexpr int64_t kMaxImageSide = 0xFFFF;

bool image_dimensions(const Box& box, int64_t* width, int64_t* height) {
    *width = static_cast<int64_t>(box.x2) - box.x1 + 1;
    *height = static_cast<int64_t>(box.y2) - box.y1 + 1;
    if (*width > kMaxImageSide || *height > kMaxImageSide) return false;
    return *width * *height + kImageHeaderBytes <= INT32_MAX;
}

}  // namespace

// --- mode and configuration ---------------------------------------------

int16_t set_video_mode(int16_t mode) {
    if (mode == kModeEga16) {
        if (!g_display.mode_available) return 0;
        clear_screen();
        gc_power_on();
        g_display.mode = kModeEga16;
        g_display.origin_x = 0;
        g_display.origin_y = 0;
        g_display.colour = kDefaultColour;
        g_display.cur_x = 0;
        g_display.cur_y = 0;
        return kTextRows;
    }
    if (mode == kModeDefault) {
        // Back to the text mode the program was started from.  Display
        // memory is left alone: the last picture stays readable for the
        // hosts' final screenshot.
        g_display.mode = kModeDefault;
        return kTextRows;
    }
    return 0;
}

int16_t video_mode() {
    return g_display.mode;
}

void get_video_config(VideoConfig* config) {
    if (config == nullptr) return;
    if (g_display.mode == kModeEga16) {
        *config = VideoConfig{kScreenWidth, kScreenHeight, 80, kTextRows, 16, 4, 1, kModeEga16};
    } else {
        // The text mode: no pixels.
        *config = VideoConfig{0, 0, 80, kTextRows, 16, 0, 1, kModeDefault};
    }
}

void set_mode_available(bool available) {
    g_display.mode_available = available;
}

// --- pages and origin -----------------------------------------------------

int16_t set_active_page(int16_t page) {
    return page == 0 ? 0 : -1;
}

int16_t set_visual_page(int16_t page) {
    return page == 0 ? 0 : -1;
}

void set_logical_origin(int16_t screen_x, int16_t screen_y) {
    g_display.origin_x = screen_x;
    g_display.origin_y = screen_y;
}

LogicalPoint physical_to_logical(int16_t screen_x, int16_t screen_y) {
    // The difference is reduced to 16 bits as the library's words were.
    return LogicalPoint{static_cast<int16_t>(screen_x - g_display.origin_x),
                        static_cast<int16_t>(screen_y - g_display.origin_y)};
}

LogicalPoint logical_to_physical(int16_t x, int16_t y) {
    return LogicalPoint{static_cast<int16_t>(x + g_display.origin_x),
                        static_cast<int16_t>(y + g_display.origin_y)};
}

// --- drawing state --------------------------------------------------------

void set_colour(int16_t colour) {
    g_display.colour = colour;
}

int16_t current_colour() {
    return g_display.colour;
}

// Only solid patterns exist in this library; the calls keep the shape of
// the system's drawing sequences.
void set_solid_fill() {}

void set_solid_line() {}

// --- lines ----------------------------------------------------------------

void move_to(int16_t x, int16_t y) {
    g_display.cur_x = x;
    g_display.cur_y = y;
}

void line_to(int16_t x, int16_t y) {
    line(g_display.cur_x, g_display.cur_y, x, y);
    g_display.cur_x = x;
    g_display.cur_y = y;
}

// --- rectangles and ellipses ----------------------------------------------

int16_t rectangle(Shape shape, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const Box box = normalised(x1, y1, x2, y2);
    if (shape == Shape::Filled) {
        for (int y = box.y1; y <= box.y2; ++y) span(box.x1, box.x2, y);
    } else {
        span(box.x1, box.x2, box.y1);
        span(box.x1, box.x2, box.y2);
        for (int y = box.y1 + 1; y < box.y2; ++y) {
            plot(box.x1, y);
            plot(box.x2, y);
        }
    }
    return 1;
}

int16_t ellipse(Shape shape, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const Box box = normalised(x1, y1, x2, y2);
    ellipse_shape(shape, box.x1, box.y1, box.x2, box.y2);
    return 1;
}

// --- pixels -----------------------------------------------------------------

void set_pixel_logical(int16_t x, int16_t y) {
    plot(x, y);
}

int16_t get_pixel_logical(int16_t x, int16_t y) {
    const int sx = x + g_display.origin_x;
    const int sy = y + g_display.origin_y;
    if (!on_screen(sx, sy)) return -1;
    return pixel_unchecked(sx, sy);
}

// --- flood fill -------------------------------------------------------------

int16_t flood_fill(int16_t x, int16_t y, int16_t boundary) {
    const int sx = x + g_display.origin_x;
    const int sy = y + g_display.origin_y;
    if (!on_screen(sx, sy)) return 0;
    if (pixel_unchecked(sx, sy) == boundary) return 0;

    // Span fill with an explicit stack of seeds: each seed is widened to the
    // run of non-boundary pixels on its row, the run is painted, and the rows
    // above and below are scanned for new runs.  `done` marks painted pixels
    // so that a fill colour different from the boundary cannot loop.
    const uint8_t colour = draw_colour();
    std::vector<uint8_t> done(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
    auto fillable = [&](int px, int py) {
        return done[static_cast<size_t>(py) * kScreenWidth + static_cast<size_t>(px)] == 0 &&
               pixel_unchecked(px, py) != boundary;
    };
    std::vector<std::pair<int, int>> seeds;
    seeds.emplace_back(sx, sy);
    while (!seeds.empty()) {
        const auto [seed_x, seed_y] = seeds.back();
        seeds.pop_back();
        if (!fillable(seed_x, seed_y)) continue;
        int run_left = seed_x;
        int run_right = seed_x;
        while (run_left > 0 && fillable(run_left - 1, seed_y)) --run_left;
        while (run_right < kScreenWidth - 1 && fillable(run_right + 1, seed_y)) ++run_right;
        fill_span_unchecked(run_left, run_right, seed_y, colour);
        std::fill_n(done.begin() + static_cast<std::ptrdiff_t>(seed_y) * kScreenWidth + run_left,
                    run_right - run_left + 1, uint8_t{1});
        for (const int row : {seed_y - 1, seed_y + 1}) {
            if (row < 0 || row >= kScreenHeight) continue;
            bool in_run = false;
            for (int px = run_left; px <= run_right; ++px) {
                if (fillable(px, row)) {
                    if (!in_run) seeds.emplace_back(px, row);
                    in_run = true;
                } else {
                    in_run = false;
                }
            }
        }
    }
    return 1;
}

// --- images -----------------------------------------------------------------
//
// An image is a 4-byte header (width and height, 16 bits each, low byte
// first) followed by one colour byte per pixel, row by row.  Pixels of the
// rectangle that lie off the screen are stored as 0 and never put back.

int32_t image_size(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    int64_t width = 0;
    int64_t height = 0;
    if (!image_dimensions(normalised(x1, y1, x2, y2), &width, &height)) return 0;
    return static_cast<int32_t>(width * height + kImageHeaderBytes);
}

void get_image(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer) {
    if (buffer == nullptr) return;
    const Box box = normalised(x1, y1, x2, y2);
    int64_t width = 0;
    int64_t height = 0;
    if (!image_dimensions(box, &width, &height)) return;
    buffer[0] = static_cast<uint8_t>(width & 0xFF);
    buffer[1] = static_cast<uint8_t>(width >> 8);
    buffer[2] = static_cast<uint8_t>(height & 0xFF);
    buffer[3] = static_cast<uint8_t>(height >> 8);
    uint8_t* out = buffer + kImageHeaderBytes;
    for (int y = box.y1; y <= box.y2; ++y) {
        const int sy = y + g_display.origin_y;
        for (int x = box.x1; x <= box.x2; ++x) {
            const int sx = x + g_display.origin_x;
            *out++ = on_screen(sx, sy) ? pixel_unchecked(sx, sy) : 0;
        }
    }
}

void put_image(int16_t x, int16_t y, const uint8_t* buffer) {
    if (buffer == nullptr) return;
    const int width = buffer[0] | (buffer[1] << 8);
    const int height = buffer[2] | (buffer[3] << 8);
    const uint8_t* row_start = buffer + kImageHeaderBytes;
    for (int row = 0; row < height; ++row, row_start += width) {
        const int sy = y + row + g_display.origin_y;
        if (sy < 0) continue;
        if (sy >= kScreenHeight) break;
        for (int column = 0; column < width; ++column) {
            const int sx = x + column + g_display.origin_x;
            if (sx < 0) continue;
            if (sx >= kScreenWidth) break;
            set_pixel_unchecked(sx, sy, row_start[column] & 0x0F);
        }
    }
}

// --- BIOS -------------------------------------------------------------------

uint8_t bios_read_pixel(int16_t page, int16_t screen_x, int16_t screen_y) {
    if (page != 0) return 0;
    return pixel(screen_x, screen_y);
}

void display_reset() {
    g_display = DisplayState{};
}

}  // namespace machine
