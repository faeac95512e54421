// The drawing library: shapes land where they should, stay inside their
// boxes, and nothing off the screen does any harm.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "machine/machine.h"
#include "machine/machine_test.h"

namespace {

using machine::Shape;

constexpr int kW = machine::kScreenWidth;
constexpr int kH = machine::kScreenHeight;

// The tests draw with the origin where the system puts it.
constexpr int kOriginX = 319;
constexpr int kOriginY = 174;

class DisplayTest : public machine_test::MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        ASSERT_NE(machine::set_video_mode(machine::kModeEga16), 0);
        machine::set_logical_origin(kOriginX, kOriginY);
    }
};

std::vector<uint8_t> screen() {
    std::vector<uint8_t> shot(static_cast<size_t>(kW) * kH);
    machine::snapshot(shot.data());
    return shot;
}

// Logical pixel colour (0 off the screen).
int at(int x, int y) {
    return machine::pixel(x + kOriginX, y + kOriginY);
}

struct Extent {
    int count = 0;
    int left = 1 << 20, top = 1 << 20, right = -(1 << 20), bottom = -(1 << 20);
};

// Pixels of a colour, in logical coordinates.
Extent extent_of(int colour) {
    Extent e;
    for (int sy = 0; sy < kH; ++sy) {
        for (int sx = 0; sx < kW; ++sx) {
            if (machine::pixel(sx, sy) != colour) continue;
            ++e.count;
            e.left = std::min(e.left, sx - kOriginX);
            e.right = std::max(e.right, sx - kOriginX);
            e.top = std::min(e.top, sy - kOriginY);
            e.bottom = std::max(e.bottom, sy - kOriginY);
        }
    }
    return e;
}

TEST_F(DisplayTest, LinesDrawBothEndsAndStayInTheirBox) {
    struct Case {
        int x1, y1, x2, y2;
        int pixels;  // the longer of the two spans, plus one
    };
    const Case cases[] = {
        {-50, 0, 50, 0, 101},     // horizontal
        {50, 0, -50, 0, 101},     // horizontal, drawn leftwards
        {0, -40, 0, 40, 81},      // vertical
        {-30, -30, 30, 30, 61},   // diagonal
        {30, -30, -30, 30, 61},   // the other diagonal
        {-100, -7, 100, 9, 201},  // shallow
        {3, 100, -2, -60, 161},   // steep, drawn upwards
        {5, 5, 5, 5, 1},          // a single point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
        machine::clear_screen();
        machine::set_colour(14);
        machine::move_to(static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1));
        machine::line_to(static_cast<int16_t>(c.x2), static_cast<int16_t>(c.y2));
        EXPECT_EQ(at(c.x1, c.y1), 14);
        EXPECT_EQ(at(c.x2, c.y2), 14);
        const Extent e = extent_of(14);
        EXPECT_EQ(e.count, c.pixels);
        EXPECT_EQ(e.left, std::min(c.x1, c.x2));
        EXPECT_EQ(e.right, std::max(c.x1, c.x2));
        EXPECT_EQ(e.top, std::min(c.y1, c.y2));
        EXPECT_EQ(e.bottom, std::max(c.y1, c.y2));
    }
}

TEST_F(DisplayTest, LineToMovesTheCurrentPositionSoPolylinesJoin) {
    machine::set_colour(2);
    machine::move_to(-10, -10);
    machine::line_to(10, -10);
    machine::line_to(10, 10);
    machine::line_to(-10, 10);
    machine::line_to(-10, -10);
    const Extent e = extent_of(2);
    EXPECT_EQ(e.count, 80);  // a closed square of side 21
    EXPECT_EQ(e.left, -10);
    EXPECT_EQ(e.bottom, 10);
}

TEST_F(DisplayTest, LinesFarOffTheScreenAreClippedPixelByPixel) {
    machine::set_colour(15);
    // Through the screen from corner to corner of the 16-bit range.
    machine::move_to(-32768, -32768);
    machine::line_to(32767, 32767);
    // The on-screen part is the diagonal through the origin.
    EXPECT_EQ(at(0, 0), 15);
    EXPECT_EQ(at(100, 100), 15);
    EXPECT_EQ(at(-174, -174), 15);
    EXPECT_EQ(extent_of(15).count, kH);
    // Wholly off the screen: nothing.
    machine::clear_screen();
    machine::move_to(-32768, 32767);
    machine::line_to(32767, 32767);
    machine::line_to(32767, -32768);
    EXPECT_EQ(extent_of(15).count, 0);
}

TEST_F(DisplayTest, RectanglesStayInsideTheirBox) {
    struct Case {
        int x1, y1, x2, y2;
    };
    const Case cases[] = {
        {-20, -10, 20, 10}, {20, 10, -20, -10},  // corners in either order
        {0, 0, 0, 0},       {-5, 3, 5, 3},      {7, -4, 7, 4}, {-1, -1, 0, 0},
    };
    for (const Shape shape : {Shape::Outline, Shape::Filled}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (shape == Shape::Filled ? "filled " : "outline ")
                                            << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
            machine::clear_screen();
            machine::set_colour(4);
            EXPECT_NE(
                machine::rectangle(shape, static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1),
                                   static_cast<int16_t>(c.x2), static_cast<int16_t>(c.y2)),
                0);
            const int left = std::min(c.x1, c.x2), right = std::max(c.x1, c.x2);
            const int top = std::min(c.y1, c.y2), bottom = std::max(c.y1, c.y2);
            const int w = right - left + 1, h = bottom - top + 1;
            const Extent e = extent_of(4);
            EXPECT_EQ(e.left, left);
            EXPECT_EQ(e.right, right);
            EXPECT_EQ(e.top, top);
            EXPECT_EQ(e.bottom, bottom);
            const int border = (w <= 2 || h <= 2) ? w * h : 2 * w + 2 * h - 4;
            EXPECT_EQ(e.count, shape == Shape::Filled ? w * h : border);
        }
    }
}

TEST_F(DisplayTest, RectanglesPartlyOrWhollyOffTheScreenAreClipped) {
    machine::set_colour(3);
    // The whole screen and more.
    EXPECT_NE(machine::rectangle(Shape::Filled, -32768, -32768, 32767, 32767), 0);
    EXPECT_EQ(extent_of(3).count, kW * kH);
    machine::clear_screen();
    // Overhanging the top-left corner: only the right and bottom sides show.
    EXPECT_NE(machine::rectangle(Shape::Outline, -400, -200, -300, -160), 0);
    EXPECT_EQ(at(-300, -170), 3);  // the right side
    EXPECT_EQ(at(-310, -160), 3);  // the bottom side
    EXPECT_EQ(at(-310, -170), 0);  // inside
    EXPECT_EQ(extent_of(3).count, 20 + 15 - 1);
    machine::clear_screen();
    EXPECT_NE(machine::rectangle(Shape::Filled, 400, 300, 500, 400), 0);
    EXPECT_EQ(extent_of(3).count, 0);
}

// An ellipse in a box: nothing outside the box, an outline that touches all
// four sides, and a filled shape whose edge pixels are the outline's.
TEST_F(DisplayTest, EllipsesStayInsideTheirBoxAndTouchAllFourSides) {
    struct Case {
        int x1, y1, x2, y2;
    };
    const Case cases[] = {
        {-50, -20, 50, 20},  // wide, odd sizes (101 x 41)
        {-50, -20, 49, 19},  // even sizes
        {-10, -60, 11, 60},  // tall
        {0, 0, 30, 30},      // a circle
        {30, 30, 0, 0},      // corners reversed
        {-60, -8, 7, 0},     // the Cancel button's shape
        {0, 0, 2, 2},        // tiny
        {0, 0, 1, 9},        // two columns
        {-50, -1, 50, 1},    // very flat: three rows
        {0, 0, 40, 3},       // flat, even height
        {-1, -50, 1, 50},    // very tall: three columns
        {0, 0, 9, 0},        // one row
        {4, 4, 4, 4},        // a point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
        const int left = std::min(c.x1, c.x2), right = std::max(c.x1, c.x2);
        const int top = std::min(c.y1, c.y2), bottom = std::max(c.y1, c.y2);
        const auto draw = [&](Shape shape, int16_t colour) {
            machine::set_colour(colour);
            EXPECT_NE(
                machine::ellipse(shape, static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1),
                                 static_cast<int16_t>(c.x2), static_cast<int16_t>(c.y2)),
                0);
        };

        machine::clear_screen();
        draw(Shape::Outline, 12);
        const Extent outline = extent_of(12);
        EXPECT_EQ(outline.left, left);
        EXPECT_EQ(outline.right, right);
        EXPECT_EQ(outline.top, top);
        EXPECT_EQ(outline.bottom, bottom);
        const std::vector<uint8_t> outline_shot = screen();

        machine::clear_screen();
        draw(Shape::Filled, 9);
        const Extent filled = extent_of(9);
        EXPECT_EQ(filled.left, left);
        EXPECT_EQ(filled.right, right);
        EXPECT_EQ(filled.top, top);
        EXPECT_EQ(filled.bottom, bottom);
        const std::vector<uint8_t> filled_shot = screen();

        // Every outline pixel is filled, and in every row and column the
        // outermost filled pixels are outline pixels, with no gap between.
        for (size_t i = 0; i < outline_shot.size(); ++i) {
            if (outline_shot[i] == 12) {
                ASSERT_EQ(filled_shot[i], 9) << "pixel " << i;
            }
        }
        for (int sy = 0; sy < kH; ++sy) {
            int first = -1, last = -1, count = 0;
            for (int sx = 0; sx < kW; ++sx) {
                if (filled_shot[static_cast<size_t>(sy) * kW + sx] != 9) continue;
                if (first < 0) first = sx;
                last = sx;
                ++count;
            }
            if (first < 0) continue;
            EXPECT_EQ(count, last - first + 1) << "row " << sy;
            EXPECT_EQ(outline_shot[static_cast<size_t>(sy) * kW + first], 12) << "row " << sy;
            EXPECT_EQ(outline_shot[static_cast<size_t>(sy) * kW + last], 12) << "row " << sy;
        }
        for (int sx = 0; sx < kW; ++sx) {
            int first = -1, last = -1;
            for (int sy = 0; sy < kH; ++sy) {
                if (filled_shot[static_cast<size_t>(sy) * kW + sx] != 9) continue;
                if (first < 0) first = sy;
                last = sy;
            }
            if (first < 0) continue;
            EXPECT_EQ(outline_shot[static_cast<size_t>(first) * kW + sx], 12) << "column " << sx;
            EXPECT_EQ(outline_shot[static_cast<size_t>(last) * kW + sx], 12) << "column " << sx;
        }
    }
}

TEST_F(DisplayTest, EllipseOutlineHoldsAFloodFillInside) {
    // The Cancel button flash: fill the inside of the oval up to its frame.
    struct Case {
        int x1, y1, x2, y2;
    };
    const Case cases[] = {{-60, -8, 0, 8}, {-100, -30, 100, 30}, {-5, -80, 5, 80}, {0, 0, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
        machine::clear_screen();
        machine::set_colour(4);
        machine::ellipse(Shape::Filled, static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1),
                         static_cast<int16_t>(c.x2), static_cast<int16_t>(c.y2));
        machine::set_colour(15);
        machine::ellipse(Shape::Outline, static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1),
                         static_cast<int16_t>(c.x2), static_cast<int16_t>(c.y2));
        const int outline_pixels = extent_of(15).count;
        EXPECT_NE(machine::flood_fill(static_cast<int16_t>((c.x1 + c.x2) / 2),
                                      static_cast<int16_t>((c.y1 + c.y2) / 2), 15),
                  0);
        // The red inside turned white, nothing outside the box changed.
        EXPECT_EQ(extent_of(4).count, 0);
        const Extent white = extent_of(15);
        EXPECT_GT(white.count, outline_pixels);
        EXPECT_EQ(white.left, c.x1);
        EXPECT_EQ(white.right, c.x2);
        EXPECT_EQ(white.top, c.y1);
        EXPECT_EQ(white.bottom, c.y2);
        EXPECT_EQ(at(c.x1, c.y1), 0);  // the box's corners lie outside the oval
    }
}

TEST_F(DisplayTest, HugeEllipsesAreClippedWithoutHarm) {
    machine::set_colour(6);
    EXPECT_NE(machine::ellipse(Shape::Filled, -32768, -32768, 32767, 32767), 0);
    // The screen lies well inside the circle.
    EXPECT_EQ(extent_of(6).count, kW * kH);
    machine::clear_screen();
    EXPECT_NE(machine::ellipse(Shape::Outline, -32768, -32768, 32767, 32767), 0);
    EXPECT_EQ(extent_of(6).count, 0);
    // An outline whose left end crosses the screen.
    EXPECT_NE(machine::ellipse(Shape::Outline, -100, -20000, 30000, 20000), 0);
    EXPECT_EQ(at(-100, 0), 6);
    EXPECT_EQ(at(-100, -1), 6);
}

TEST_F(DisplayTest, FloodFillStopsAtItsBoundaryAndTheScreenEdge) {
    machine::set_colour(4);
    machine::rectangle(Shape::Outline, -20, -10, 20, 10);
    machine::set_pixel_logical(100, 100);  // a boundary pixel elsewhere
    machine::set_colour(14);
    EXPECT_NE(machine::flood_fill(0, 0, 4), 0);
    EXPECT_EQ(extent_of(14).count, 39 * 19);
    EXPECT_EQ(at(-19, -9), 14);
    EXPECT_EQ(at(19, 9), 14);
    EXPECT_EQ(at(-20, 0), 4);
    EXPECT_EQ(at(-21, 0), 0);
    EXPECT_EQ(at(100, 100), 4);

    // From outside the box the fill runs to the screen edges around it.
    machine::set_colour(1);
    EXPECT_NE(machine::flood_fill(-300, -150, 4), 0);
    EXPECT_EQ(extent_of(1).count, kW * kH - 41 * 21 - 1);
    EXPECT_EQ(extent_of(14).count, 39 * 19);
}

TEST_F(DisplayTest, FloodFillIsFourConnected) {
    // A diagonal line is a closed wall for a fill that moves only across
    // sides: the triangle below it stays unfilled.
    machine::set_colour(4);
    machine::move_to(-319, -174);
    machine::line_to(-319 + 349, 175);
    machine::set_colour(2);
    EXPECT_NE(machine::flood_fill(300, -170, 4), 0);
    EXPECT_EQ(at(-318, -170), 0);
    EXPECT_EQ(at(-319, 175), 0);
    EXPECT_EQ(at(300, 170), 2);
}

TEST_F(DisplayTest, FloodFillRefusesAStartOnTheBoundaryOrOffTheScreen) {
    machine::set_colour(7);
    machine::rectangle(Shape::Outline, -20, -10, 20, 10);
    const std::vector<uint8_t> before = screen();
    machine::set_colour(13);
    struct Case {
        int x, y, boundary;
    };
    const Case cases[] = {
        {-20, 0, 7},   // on the side
        {5, 5, 0},     // inside, but the inside is the boundary colour
        {-320, 0, 7},  // off the left edge
        {0, 176, 7},   // off the bottom edge
        {321, 0, 7},   // off the right edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(machine::flood_fill(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y),
                                      static_cast<int16_t>(c.boundary)),
                  0);
        EXPECT_EQ(screen(), before);
    }
}

TEST_F(DisplayTest, FloodFillInTheBoundaryColourFillsTheInside) {
    // The filled rectangle of the world primitives: sides and fill share the
    // colour; a fill colour already present inside must not stall the fill.
    machine::set_colour(15);
    machine::rectangle(Shape::Outline, 0, 0, 30, 20);
    machine::set_colour(11);
    machine::rectangle(Shape::Filled, 5, 5, 9, 9);
    machine::set_colour(15);
    EXPECT_NE(machine::flood_fill(15, 10, 15), 0);
    EXPECT_EQ(extent_of(15).count, 31 * 21);
    machine::clear_screen();
    machine::set_colour(15);
    machine::rectangle(Shape::Outline, 0, 0, 30, 20);
    machine::set_colour(11);
    machine::rectangle(Shape::Filled, 5, 5, 9, 9);
    EXPECT_NE(machine::flood_fill(15, 10, 15), 0);
    EXPECT_EQ(extent_of(11).count, 29 * 19);
}

TEST_F(DisplayTest, AnImagePutBackRestoresTheScreenExactly) {
    // A pattern under the box, then something drawn over it.
    for (int y = -30; y <= 30; ++y) {
        for (int x = -40; x <= 40; ++x) {
            machine::set_colour(static_cast<int16_t>((x * 7 + y * 3) & 15));
            machine::set_pixel_logical(static_cast<int16_t>(x), static_cast<int16_t>(y));
        }
    }
    const std::vector<uint8_t> before = screen();
    const int32_t size = machine::image_size(-25, -20, 25, 20);
    EXPECT_EQ(size, 4 + 51 * 41);
    std::vector<uint8_t> image(static_cast<size_t>(size) + 16, 0xEE);
    machine::get_image(25, 20, -25, -20, image.data());  // corners in either order
    for (size_t i = static_cast<size_t>(size); i < image.size(); ++i) {
        ASSERT_EQ(image[i], 0xEE) << "written past the image size";
    }
    machine::set_colour(1);
    machine::rectangle(Shape::Filled, -25, -20, 25, 20);
    machine::set_colour(15);
    machine::ellipse(Shape::Outline, -25, -20, 25, 20);
    EXPECT_NE(screen(), before);
    machine::put_image(-25, -20, image.data());
    EXPECT_EQ(screen(), before);
}

TEST_F(DisplayTest, ImagesPartlyOffTheScreenAreClipped) {
    machine::set_colour(5);
    machine::rectangle(Shape::Filled, -10, -10, 9, 9);
    const int32_t size = machine::image_size(-10, -10, 9, 9);
    std::vector<uint8_t> image(static_cast<size_t>(size));
    machine::get_image(-10, -10, 9, 9, image.data());
    machine::clear_screen();

    struct Case {
        int x, y;      // logical top-left of the put
        int expected;  // pixels of colour 5 on the screen afterwards
    };
    const Case cases[] = {
        {-329, -184, 10 * 10},                         // hangs off the top-left corner
        {311, 0, 10 * 20},                             // hangs off the right edge
        {0, 165, 20 * 11},                             // hangs off the bottom edge
        {-32768, -32768, 0},                           // far away
        {32760, 32760, 0},     {-319, -174, 20 * 20},  // exactly in the corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        machine::clear_screen();
        machine::put_image(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), image.data());
        EXPECT_EQ(extent_of(5).count, c.expected);
    }

    // An image taken partly off the screen puts its on-screen part back.
    machine::clear_screen();
    machine::set_colour(8);
    machine::rectangle(Shape::Filled, 300, -174, 320, -160);
    std::vector<uint8_t> edge(static_cast<size_t>(machine::image_size(300, -180, 330, -160)));
    machine::get_image(300, -180, 330, -160, edge.data());
    const std::vector<uint8_t> before = screen();
    machine::clear_screen();
    machine::put_image(300, -180, edge.data());
    EXPECT_EQ(screen(), before);
}

TEST_F(DisplayTest, ImageOfTheWholeScreenIsLargerThanSixtyFourKilobytes) {
    EXPECT_EQ(machine::image_size(-319, -174, 320, 175), 4 + kW * kH);
    EXPECT_GT(machine::image_size(-319, -174, 320, 175), 65536);
    // Sides beyond the image header's 16 bits are refused and nothing is
    // written into the buffer.
    EXPECT_EQ(machine::image_size(-32768, 0, 32767, 0), 0);
    uint8_t guard[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    machine::get_image(-32768, 0, 32767, 0, guard);
    for (uint8_t b : guard) EXPECT_EQ(b, 0xEE);
    machine::put_image(0, 0, nullptr);
}

TEST_F(DisplayTest, PixelsLogicalAndThroughTheBios) {
    machine::set_colour(13);
    machine::set_pixel_logical(0, 0);
    machine::set_pixel_logical(-319, -174);
    machine::set_pixel_logical(-320, 0);  // off the screen
    EXPECT_EQ(machine::get_pixel_logical(0, 0), 13);
    EXPECT_EQ(machine::get_pixel_logical(1, 0), 0);
    EXPECT_EQ(machine::get_pixel_logical(-320, 0), -1);
    EXPECT_EQ(machine::get_pixel_logical(0, 176), -1);
    EXPECT_EQ(machine::bios_read_pixel(0, 319, 174), 13);
    EXPECT_EQ(machine::bios_read_pixel(0, 0, 0), 13);
    EXPECT_EQ(machine::bios_read_pixel(1, 319, 174), 0);  // no other page
    EXPECT_EQ(machine::bios_read_pixel(0, -1, 0), 0);
    EXPECT_EQ(machine::bios_read_pixel(0, 640, 0), 0);
    EXPECT_EQ(machine::bios_read_pixel(0, 0, 350), 0);
}

TEST_F(DisplayTest, OriginConversionsAndTheColourAreKept) {
    const machine::LogicalPoint logical = machine::physical_to_logical(0, 349);
    EXPECT_EQ(logical.x, -319);
    EXPECT_EQ(logical.y, 175);
    const machine::LogicalPoint screen_point = machine::logical_to_physical(-319, 175);
    EXPECT_EQ(screen_point.x, 0);
    EXPECT_EQ(screen_point.y, 349);
    machine::set_colour(7);
    EXPECT_EQ(machine::current_colour(), 7);
    machine::set_solid_fill();
    machine::set_solid_line();
    machine::set_logical_origin(0, 0);
    machine::set_pixel_logical(0, 0);
    EXPECT_EQ(machine::pixel(0, 0), 7);
}

TEST_F(DisplayTest, ModeSetPagesAndConfiguration) {
    machine::VideoConfig config{};
    machine::get_video_config(&config);
    EXPECT_EQ(config.num_xpixels, 640);
    EXPECT_EQ(config.num_ypixels, 350);
    EXPECT_EQ(config.num_colors, 16);
    EXPECT_EQ(machine::video_mode(), machine::kModeEga16);

    EXPECT_EQ(machine::set_active_page(0), 0);
    EXPECT_EQ(machine::set_visual_page(0), 0);
    for (int16_t page : {int16_t{1}, int16_t{2}, int16_t{-1}}) {
        EXPECT_LT(machine::set_active_page(page), 0);
        EXPECT_LT(machine::set_visual_page(page), 0);
    }

    // Entering the mode blanks the screen and powers the controller on.
    machine::set_pixel(10, 10, 12);
    machine::out_port(machine::kGcIndexPort, machine::GC_BIT_MASK);
    machine::out_port(machine::kGcDataPort, 0x0F);
    EXPECT_NE(machine::set_video_mode(machine::kModeEga16), 0);
    EXPECT_EQ(machine::pixel(10, 10), 0);
    EXPECT_EQ(machine::gc_register(machine::GC_BIT_MASK), 0xFF);

    EXPECT_NE(machine::set_video_mode(machine::kModeDefault), 0);
    EXPECT_EQ(machine::video_mode(), machine::kModeDefault);

    // A display that cannot enter the mode.
    machine::set_mode_available(false);
    EXPECT_EQ(machine::set_video_mode(machine::kModeEga16), 0);
    EXPECT_EQ(machine::video_mode(), machine::kModeDefault);
    machine::set_mode_available(true);
    EXPECT_NE(machine::set_video_mode(machine::kModeEga16), 0);
    // Modes the display does not have.
    EXPECT_EQ(machine::set_video_mode(3), 0);
}

}  // namespace
