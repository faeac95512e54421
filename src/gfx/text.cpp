// Text output: the text cursor of a window, the two line writers (into a
// window and at a screen position) with their shared line breaking, the
// glyph placement in world units, and the graphics-controller routines that
// put glyphs and exclusive-or runs into display memory.
//
//   win_setcursor / win_getcursor   the cursor of a text window
//   eputs_window / eputs_screen     line breaking, centring, codes 7 and 10
//   win_char                        one glyph at a world point of a window
//   ega_glyph                       one glyph at a logical point
//   ega_setwrite / ega_xorspan      colour and function; a combined run
//   ega_reset                       the controller's default write state
//   win_editcursor                  the underline cursor of an edit field

#include "gfx/text.h"

#include "core/colours.h"
#include "core/state.h"
#include "gfx/pointer.h"
#include "gfx/window.h"
#include "gfx/world.h"
#include "machine/vga.h"

namespace {

constexpr uint8_t BELL = 7;
constexpr uint8_t LINE_FEED = 10;
constexpr int MAX_SCREEN_WIDTH = 80;

// The write function last loaded by ega_setwrite.  The glyph writer needs the
// logical functions AND and OR for itself and puts this one back afterwards,
// so that a span drawn after a glyph still combines as the caller asked.
uint8_t loaded_function = machine::kFuncReplace;

void gc_write(uint8_t index, uint8_t value) {
    machine::out_port(machine::kGcIndexPort, index);
    machine::out_port(machine::kGcDataPort, value);
}

// One line of a text, as the line breaking makes it.
struct text_line {
    const char* start;
    int length;
};

// Makes the next line of `text` from *p with the length limit `limit` (at
// least 1); false when the text has ended.  Blanks at a break are skipped,
// and so a line may come out empty when only blanks follow the last break.
bool next_line(const char* text, const char** p, int limit, text_line* line) {
    const char* q = *p;
    if (*q == '\0') return false;
    if (q != text) {
        while (*q == ' ') ++q;
    }
    const char* s = q;
    const char* e = s;
    while (*e != '\0' && e - s < limit) ++e;
    const char* end = e;
    if (*e != '\0' && *e != ' ') {
        // Break at the last blank after the line's first character; a word
        // longer than the line is cut at the limit instead.
        const char* b = e - 1;
        while (b > s && *b != ' ') --b;
        if (b > s) end = b;
    }
    line->start = s;
    line->length = static_cast<int>(end - s);
    *p = end;
    return true;
}

int centring_blanks(int room, int length) {
    return length > room ? 0 : (room - length) / 2;
}

// Writes the colour into the pixels of one display-memory byte that `mask`
// selects and leaves the others as they are: with set/reset on all four
// planes, first AND then OR the colour under the mask, reloading the latches
// before each write.
void put_masked(uint32_t offset, uint8_t mask) {
    if (mask == 0) return;
    gc_write(machine::GC_BIT_MASK, mask);
    gc_write(machine::GC_DATA_ROTATE, machine::kFuncAnd);
    (void)machine::vram_read(offset);
    machine::vram_write(offset, 0xFF);
    gc_write(machine::GC_DATA_ROTATE, machine::kFuncOr);
    (void)machine::vram_read(offset);
    machine::vram_write(offset, 0xFF);
}

// Combines one display-memory byte with the loaded colour and function under
// `mask`; the read loads the latches with what the screen holds.
void combine_masked(uint32_t offset, uint8_t mask) {
    gc_write(machine::GC_BIT_MASK, mask);
    (void)machine::vram_read(offset);
    machine::vram_write(offset, 0xFF);
}

uint32_t byte_offset(int row, int byte_col) {
    return static_cast<uint32_t>(row * machine::kBytesPerRow + byte_col);
}

}  // namespace

int16_t win_setcursor(window* w, uint16_t col, uint16_t row) {
    if (w == nullptr) return 255;
    if (col <= w->max_col) w->cur_col = col;
    if (row <= w->max_row) w->cur_row = row;
    return 255;
}

int16_t win_getcursor(window* w, uint16_t* col, uint16_t* row) {
    if (w == nullptr) return 255;
    if (col != nullptr) *col = w->cur_col;
    if (row != nullptr) *row = w->cur_row;
    return 255;
}

int16_t eputs_window(window* w, const char* text, int16_t colour, int16_t centre) {
    if (w == nullptr) return no_window("eputs_window()");
    if (w->style == WS_PLAIN) return 255;
    if (text == nullptr) text = "";

    mouse_hide();
    const int limit = static_cast<int>(w->max_col) + 1;
    auto row_y = [w]() {
        uint16_t rows_below = static_cast<uint16_t>(w->max_row - w->cur_row);
        return static_cast<double>(rows_below) * 8.0 * w->y_per_px;
    };
    auto put = [w](uint8_t code, double y, int16_t c) {
        win_char(w, code, static_cast<double>(w->cur_col) * 8.0 * w->x_per_px, y, c);
        ++w->cur_col;
    };

    const char* p = text;
    text_line line{};
    while (next_line(text, &p, limit, &line)) {
        ega_setwrite(colour, machine::kFuncXor);
        double y = row_y();
        int pad = centre == 255 ? centring_blanks(limit, line.length) : 0;
        for (int i = 0; i < pad; ++i) put(' ', y, colour);
        for (int i = 0; i < line.length; ++i) {
            uint8_t code = static_cast<uint8_t>(line.start[i]);
            if (code == BELL) {
                bell();
            } else if (code == LINE_FEED) {
                w->cur_col = 0;
                ++w->cur_row;
                y = row_y();
            } else {
                put(code, y, colour);
            }
        }
        ++w->cur_row;
        w->cur_col = 0;
    }
    ega_reset();
    mouse_show();
    return 255;
}

uint16_t text_rows(const char* text, int16_t columns) {
    if (text == nullptr) return 1;
    const int limit = columns < 1 ? 1 : columns;
    uint16_t rows = 0;
    const char* p = text;
    text_line line{};
    while (next_line(text, &p, limit, &line)) {
        if (rows < UINT16_MAX) ++rows;
        for (int i = 0; i < line.length; ++i) {
            if (line.start[i] == LINE_FEED && rows < UINT16_MAX) ++rows;
        }
    }
    return rows == 0 ? 1 : rows;
}

int16_t win_char(window* w, uint8_t code, double x, double y, int16_t colour) {
    (void)colour;  // the caller has loaded it with ega_setwrite
    if (w == nullptr) return no_window("win_char()");
    int16_t px = 0;
    int16_t py = 0;
    if (world_to_pixel(w, x, y, &px, &py) == 0) return 255;
    // Only glyphs wholly inside the window's margins are drawn; in a text
    // window that admits exactly its columns and rows.
    if (py < w->top + 4 || py > w->bottom - 4) return 255;
    if (px < w->left + 4 || px > w->right - 4) return 255;
    ega_glyph(code, px, py);
    return 255;
}

int16_t eputs_screen(const char* text, int16_t x, int16_t y, int16_t width, int16_t colour,
                     int16_t centre) {
    if (text == nullptr) text = "";
    // The line length limit is one more than the width; a width outside 0 to
    // 80 would leave no room to break lines or would pass the screen.
    int w = width < 0 ? 0 : (width > MAX_SCREEN_WIDTH ? MAX_SCREEN_WIDTH : width);
    const int limit = w + 1;

    mouse_hide();
    int gx = x;
    int gy = y;
    auto put = [&gx, &gy](uint8_t code) {
        if (gx >= INT16_MIN && gx <= INT16_MAX && gy >= INT16_MIN && gy <= INT16_MAX) {
            ega_glyph(code, static_cast<int16_t>(gx), static_cast<int16_t>(gy));
        }
        gx += 8;
    };

    const char* p = text;
    text_line line{};
    while (next_line(text, &p, limit, &line)) {
        ega_setwrite(colour, machine::kFuncXor);
        gx = x;
        int pad = centre == 255 ? centring_blanks(w, line.length) : 0;
        for (int i = 0; i < pad; ++i) put(' ');
        for (int i = 0; i < line.length; ++i) {
            uint8_t code = static_cast<uint8_t>(line.start[i]);
            if (code == BELL) {
                bell();
            } else if (code == LINE_FEED) {
                gx = x;
                gy += 8;
            } else {
                put(code);
            }
        }
        gy += 8;
    }
    ega_reset();
    mouse_show();
    return 255;
}

int16_t ega_glyph(uint8_t code, int16_t x, int16_t y) {
    const int gx = x + ORIGIN_X - 4;
    const int gy = y + ORIGIN_Y - 3;
    // Floor division, so that a glyph hanging over the left edge keeps the
    // columns that lie on the screen.
    const int byte_col = gx >= 0 ? gx / 8 : -((7 - gx) / 8);
    const int shift = gx - 8 * byte_col;
    const uint8_t* rows = &font8x8[8 * code];

    machine::disable_interrupts();
    for (int r = 0; r < 8; ++r) {
        const int row = gy + r;
        if (row < 0 || row >= machine::kScreenHeight) continue;
        const unsigned b = rows[r];
        if (byte_col >= 0 && byte_col < machine::kBytesPerRow) {
            put_masked(byte_offset(row, byte_col), static_cast<uint8_t>(b >> shift));
        }
        if (shift != 0 && byte_col + 1 >= 0 && byte_col + 1 < machine::kBytesPerRow) {
            put_masked(byte_offset(row, byte_col + 1),
                       static_cast<uint8_t>((b << (8 - shift)) & 0xFFu));
        }
    }
    gc_write(machine::GC_BIT_MASK, 0xFF);
    gc_write(machine::GC_DATA_ROTATE, loaded_function);
    machine::enable_interrupts();
    return 255;
}

void ega_setwrite(int16_t colour, uint8_t function) {
    machine::disable_interrupts();
    gc_write(machine::GC_SET_RESET, static_cast<uint8_t>(colour & 0x0F));
    gc_write(machine::GC_ENABLE_SET_RESET, 0x0F);
    gc_write(machine::GC_DATA_ROTATE, function);
    loaded_function = function;
    machine::enable_interrupts();
}

void ega_xorspan(int16_t x1, int16_t x2, int16_t y) {
    // Only the part of the run on the screen is touched.
    if (y < 0 || y >= machine::kScreenHeight) return;
    int a = x1 < 0 ? 0 : x1;
    int z = x2 >= machine::kScreenWidth ? machine::kScreenWidth - 1 : x2;
    if (a > z) return;

    const int first = a / 8;
    const int last = z / 8;
    const uint8_t first_mask = static_cast<uint8_t>(0xFFu >> (a % 8));
    const uint8_t last_mask = static_cast<uint8_t>(~(0xFFu >> (z % 8 + 1)) & 0xFFu);

    machine::disable_interrupts();
    if (first == last) {
        combine_masked(byte_offset(y, first), static_cast<uint8_t>(first_mask & last_mask));
    } else {
        combine_masked(byte_offset(y, first), first_mask);
        for (int c = first + 1; c < last; ++c) combine_masked(byte_offset(y, c), 0xFF);
        combine_masked(byte_offset(y, last), last_mask);
    }
    gc_write(machine::GC_BIT_MASK, 0xFF);
    machine::enable_interrupts();
}

int16_t ega_reset() {
    machine::disable_interrupts();
    gc_write(machine::GC_SET_RESET, 0);
    gc_write(machine::GC_ENABLE_SET_RESET, 0);
    gc_write(machine::GC_DATA_ROTATE, machine::kFuncReplace);
    gc_write(machine::GC_BIT_MASK, 0xFF);
    loaded_function = machine::kFuncReplace;
    machine::enable_interrupts();
    return 255;
}

int16_t win_editcursor(window* w) {
    if (w == nullptr) return 255;
    // One row below the cursor cell's glyph, one pixel longer than the cell.
    const int x = w->left + ORIGIN_X + 8 * w->cur_col;
    const int y = w->top + ORIGIN_Y + 8 * w->cur_row + 13;
    ega_setwrite(FIELD_CURSOR_COLOUR, machine::kFuncXor);
    if (x + 12 <= INT16_MAX && y <= INT16_MAX) {
        ega_xorspan(static_cast<int16_t>(x + 4), static_cast<int16_t>(x + 12),
                    static_cast<int16_t>(y));
    }
    ega_reset();
    return 255;
}
