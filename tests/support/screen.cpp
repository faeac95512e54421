/*
 * Turns pixels back into text and colour counts so that tests can check what is drawn. Text
 * reading goes cell by cell: the pixels of one colour become a 64-bit pattern, which is looked up
 * among the patterns of the program's font. Live reads take pixels from the machine, while a
 * stored picture supplies its own through a callable, so both share one matcher. The rectangle
 * checks and snapshots work on plain pixels and need no font.
 */
#include "support/screen.h"

#include <array>
#include <cstring>

#include "gfx/text.h"
#include "gfx/window.h"
#include "machine/vga.h"

namespace vtest {

namespace {

// Added to a window's logical left and top, so a left of -319 lands on screen x 0.
constexpr int kOriginX = 319;
constexpr int kOriginY = 174;

// The first row ends in the top byte, so two cells look alike exactly when their numbers are
// equal.
uint64_t pattern_of(const uint8_t* rows) {
    uint64_t p = 0;
    for (int r = 0; r < 8; ++r) p = (p << 8) | rows[r];
    return p;
}

// The font's shapes with the code each reads as: printable codes first, so
// that a shape shared with a control or high code reads as the printable one.
struct glyph_index {
    std::array<uint64_t, 256> shape{};
    // The 95 printable codes fill the first slots and the other 161 the rest; lookup takes the
    // first match, so this order settles shared shapes.
    std::array<int, 256> order{};
    glyph_index() {
        int n = 0;
        for (int c = 32; c <= 126; ++c) order[n++] = c;
        for (int c = 0; c < 256; ++c) {
            if (c < 32 || c > 126) order[n++] = c;
        }
        for (int c = 0; c < 256; ++c) shape[c] = pattern_of(&font8x8[8 * c]);
    }
    int lookup(uint64_t p) const {
        for (int c : order) {
            if (shape[c] == p) return c;
        }
        return -1;
    }
};

const glyph_index& font_index() {
    // Built from the font at the first call, then reused by every later lookup.
    static const glyph_index kIndex;
    return kIndex;
}

}  // namespace

uint8_t colour_at(int x, int y) {
    return machine::pixel(x, y);
}

// The code of the glyph whose set bits are exactly the cell's pixels of the
// colour, -1 when none; `colour_of` gives the colour of a screen pixel.
template <class ColourOf>
int glyph_code(const ColourOf& colour_of, int x, int y, int colour) {
    uint8_t rows[8] = {};
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            // The leftmost pixel is the high bit: c = 0 sets 0x80, c = 7 sets 0x01.
            if (colour_of(x + c, y + r) == colour) rows[r] |= static_cast<uint8_t>(0x80 >> c);
        }
    }
    return font_index().lookup(pattern_of(rows));
}

char glyph_at(int x, int y, int colour) {
    const int code = glyph_code([](int px, int py) { return colour_at(px, py); }, x, y, colour);
    return code < 0 ? '\0' : static_cast<char>(code);
}

std::string shot_text(const std::vector<uint8_t>& px, int x, int y, int n, int colour) {
    auto colour_of = [&px](int sx, int sy) -> int {
        // -1 equals no colour index, so pixels outside the picture, or all pixels of one shorter
        // than 224000, count as background.
        const bool inside = sx >= 0 && sx < 640 && sy >= 0 && sy < 350 && px.size() >= 640 * 350;
        return inside ? px[static_cast<size_t>(sy) * 640 + static_cast<size_t>(sx)] : -1;
    };
    std::string text;
    for (int k = 0; k < n; ++k) {
        const int code = glyph_code(colour_of, x + 8 * k, y, colour);
        text += code >= 32 && code <= 126 ? static_cast<char>(code) : '?';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string text_at(int x, int y, int n, int colour) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        char g = glyph_at(x + 8 * i, y, colour);
        s += g == '\0' ? '?' : g;
    }
    return s;
}

int cell_x(const window* w, int col) {
    // With left -100, column 2 starts at -100 + 319 + 4 + 16 = 239.
    return w->left + kOriginX + 4 + 8 * col;
}
int cell_y(const window* w, int row) {
    return w->top + kOriginY + 5 + 8 * row;
}

std::string window_text(const window* w, int row, int colour) {
    if (w == nullptr) return "<no window>";
    // max_col is the last column's index, hence one cell more.
    std::string s = text_at(cell_x(w, 0), cell_y(w, row), w->max_col + 1, colour);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

long count_colour(int x1, int y1, int x2, int y2, int colour) {
    long n = 0;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            if (colour_at(x, y) == colour) ++n;
        }
    }
    return n;
}

bool rect_is_colour(int x1, int y1, int x2, int y2, int colour) {
    return count_colour(x1, y1, x2, y2, colour) ==
           static_cast<long>(x2 - x1 + 1) * static_cast<long>(y2 - y1 + 1);
}

bool rect_border_colour(int x1, int y1, int x2, int y2, int colour) {
    for (int x = x1; x <= x2; ++x) {
        if (colour_at(x, y1) != colour || colour_at(x, y2) != colour) return false;
    }
    for (int y = y1; y <= y2; ++y) {
        if (colour_at(x1, y) != colour || colour_at(x2, y) != colour) return false;
    }
    return true;
}

std::vector<uint8_t> screen_snapshot() {
    std::vector<uint8_t> pixels(static_cast<size_t>(machine::kScreenWidth) *
                                machine::kScreenHeight);
    machine::snapshot(pixels.data());
    return pixels;
}

long count_differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // A size mismatch gives -1, so a test expecting 0 differences fails.
    if (a.size() != b.size()) return -1;
    long n = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) ++n;
    }
    return n;
}

}  // namespace vtest
