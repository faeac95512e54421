#include "support/scale_labels.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "gfx/text.h"
#include "support/screen.h"

namespace vtest {

namespace {

// Blank columns that end a label: one more than the widest blank inside one.
constexpr int kLabelBreak = 5;
// The longest label of a scale, "%.17g" of a negative number with an exponent.
constexpr int kLongestLabel = 24;

bool covered(const std::vector<Cover>& covers, int x, int y) {
    for (const Cover& c : covers) {
        if (x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2) return true;
    }
    return false;
}

// The character of a label in the 8 x 8 cell at (x, y): ' ' when the cell
// holds no pixel of the colour, else the one character of a number whose
// glyph has its bits exactly where the cell has the colour, a pixel of a
// third colour (a bar's edge or a dot drawn over the label later) or under
// a cover fitting either; '\0' when none or several fit.
char label_glyph(int x, int y, int colour, const std::vector<Cover>& covers) {
    uint8_t set[8] = {};
    uint8_t known[8] = {};
    bool any = false;
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            const int pixel = colour_at(x + c, y + r);
            const auto bit = static_cast<uint8_t>(0x80 >> c);
            if (covered(covers, x + c, y + r)) continue;
            if (pixel == colour) {
                set[r] |= bit;
                known[r] |= bit;
                any = true;
            } else if (pixel == 0) {
                known[r] |= bit;
            }
        }
    }
    if (!any) return ' ';
    char found = '\0';
    for (const char* p = "0123456789.-+e"; *p != '\0'; ++p) {
        const uint8_t* glyph = &font8x8[8 * static_cast<unsigned char>(*p)];
        bool fits = true;
        for (int r = 0; r < 8 && fits; ++r) fits = ((glyph[r] ^ set[r]) & known[r]) == 0;
        if (!fits) continue;
        if (found != '\0') return '\0';
        found = *p;
    }
    return found;
}

// The run read with its first cell at column x: every cell a character of a
// number, the last one holding the run's last column.
bool read_run(int top, int x, int last_lit, int colour, const std::vector<Cover>& covers,
              std::string* text) {
    text->clear();
    for (int cell = x; cell <= last_lit; cell += 8) {
        const char c = label_glyph(cell, top, colour, covers);
        if (c == ' ' || c == '\0') return false;
        text->push_back(c);
    }
    return true;
}

}  // namespace

std::vector<ScaleLabel> row_labels(int top, int x1, int x2, int colour,
                                   const std::vector<Cover>& covers) {
    auto lit = [&](int x) {
        for (int r = 0; r < 8; ++r) {
            if (!covered(covers, x, top + r) && colour_at(x, top + r) == colour) return true;
        }
        return false;
    };
    auto under_a_cover = [&](int x) {
        for (const Cover& c : covers) {
            if (!c.hides && x >= c.x1 && x <= c.x2 && c.y2 >= top && c.y1 <= top + 7) return true;
        }
        return false;
    };
    auto near_a_hiding_cover = [&](int first, int last) {
        for (const Cover& c : covers) {
            const bool beside = c.x2 >= first - 8 && c.x1 <= last + 8;
            if (c.hides && beside && c.y2 >= top && c.y1 <= top + 7) return true;
        }
        return false;
    };
    std::vector<ScaleLabel> labels;
    int x = x1;
    while (x <= x2) {
        if (!lit(x)) {
            ++x;
            continue;
        }
        ScaleLabel label;
        label.first_lit = x;
        label.last_lit = x;
        int blank = 0;
        for (++x; x <= x2 && blank < kLabelBreak; ++x) {
            // A column under a cover may hold the label's pixels: not blank.
            if (lit(x)) {
                label.last_lit = x;
                blank = 0;
            } else if (!under_a_cover(x)) {
                ++blank;
            }
        }
        if (near_a_hiding_cover(label.first_lit, label.last_lit)) continue;
        // The first lit column lies in the first cell, which starts inside
        // the stretch read: the first alignment whose cells all read is it.
        label.x = label.first_lit;
        label.y = top;
        bool read = false;
        for (int shift = 0; shift < 8 && !read && label.first_lit - shift >= x1; ++shift) {
            read =
                read_run(top, label.first_lit - shift, label.last_lit, colour, covers, &label.text);
            if (read) label.x = label.first_lit - shift;
        }
        if (!read) label.text.assign(1, '?');
        labels.push_back(label);
    }
    return labels;
}

std::vector<ScaleLabel> column_labels(int x, int y1, int y2, int colour) {
    auto lit = [&](int y) {
        for (int c = 0; c < 8 * kLongestLabel; ++c) {
            if (colour_at(x + c, y) == colour) return true;
        }
        return false;
    };
    std::vector<ScaleLabel> labels;
    for (int y = y1; y <= y2; ++y) {
        if (!lit(y)) continue;
        ScaleLabel label;
        label.x = x;
        label.y = y;
        for (int k = 0; k < kLongestLabel; ++k) {
            const char c = label_glyph(x + 8 * k, y, colour, {});
            if (c == ' ') break;
            label.text.push_back(c == '\0' ? '?' : c);
        }
        labels.push_back(label);
        y += 7;
    }
    return labels;
}

bool label_value(const std::string& text, double* value) {
    if (text.empty() || text.find_first_not_of("0123456789.e+-") != std::string::npos) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno != 0 || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

}  // namespace vtest
