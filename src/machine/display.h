// The drawing library of the emulated PC, for the 640 x 350 16-colour mode.
//
// Positions are logical coordinates (screen pixel minus the logical origin)
// unless a name says "screen".  Rectangles include both corners.  Everything
// drawn lands in the same display memory as vga.h describes, so text written
// through the graphics controller and shapes drawn here mix freely.
#pragma once

#include <cstdint>

namespace machine {

constexpr int16_t kModeDefault = -1;  // back to the mode active before start
constexpr int16_t kModeEga16 = 16;    // 640 x 350, 16 colours

// Display configuration record; the system uses only the first two fields.
struct VideoConfig {
    int16_t num_xpixels;
    int16_t num_ypixels;
    int16_t num_text_cols;
    int16_t num_text_rows;
    int16_t num_colors;
    int16_t bits_per_pixel;
    int16_t num_video_pages;
    int16_t mode;
};

struct LogicalPoint {
    int16_t x;
    int16_t y;
};

enum class Shape : int16_t { Outline = 0, Filled = 1 };

// Sets the display mode.  kModeEga16 enters graphics mode (blank screen,
// controller in its power-on state); kModeDefault leaves it.  Returns the
// number of text rows of the new mode (non-zero) or 0 when the mode cannot be
// set (see set_mode_available).
int16_t set_video_mode(int16_t mode);
int16_t video_mode();
void get_video_config(VideoConfig* config);

// Pages: only page 0 exists; other pages give a negative result.
int16_t set_active_page(int16_t page);
int16_t set_visual_page(int16_t page);

// Logical origin (a screen pixel) and conversions.
void set_logical_origin(int16_t screen_x, int16_t screen_y);
LogicalPoint physical_to_logical(int16_t screen_x, int16_t screen_y);
LogicalPoint logical_to_physical(int16_t x, int16_t y);

// Drawing state.
void set_colour(int16_t colour);
int16_t current_colour();
void set_solid_fill();
void set_solid_line();

// Lines: move_to sets the current position; line_to draws from it to the
// point, both ends included, and makes the point the current position.
void move_to(int16_t x, int16_t y);
void line_to(int16_t x, int16_t y);

// Rectangle and ellipse in the box of two corners.  rectangle returns 0 when
// refused (never for on-screen or off-screen boxes: off-screen parts are
// clipped), else non-zero.
int16_t rectangle(Shape shape, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
int16_t ellipse(Shape shape, int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// One pixel in the current colour; reading a pixel gives its colour, or -1
// off the screen.
void set_pixel_logical(int16_t x, int16_t y);
int16_t get_pixel_logical(int16_t x, int16_t y);

// Flood fill from a point in the current colour, spreading through 4-connected
// pixels until pixels of the boundary colour (or the screen edge).  Starting
// on a boundary-coloured pixel paints nothing.  Returns 0 when the fill fails
// (start off the screen or on the boundary), else non-zero.
int16_t flood_fill(int16_t x, int16_t y, int16_t boundary);

// Images of rectangles.  image_size gives the bytes needed for the image of
// the rectangle (a small header with its width and height, then one byte per
// pixel); get_image copies the rectangle into such a buffer; put_image puts a
// buffer back with its top-left corner at the point, replacing what is there.
int32_t image_size(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void get_image(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer);
void put_image(int16_t x, int16_t y, const uint8_t* buffer);

// The video BIOS read-pixel service (interrupt 10h, service 0Dh): the colour
// of a screen pixel of the given page.  Off-screen pixels and other pages
// read 0.
uint8_t bios_read_pixel(int16_t page, int16_t screen_x, int16_t screen_y);

// Test hook: when false, set_video_mode(kModeEga16) fails (a display that
// cannot enter the mode).  True by default.
void set_mode_available(bool available);

}  // namespace machine
