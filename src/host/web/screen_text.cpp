#include "host/web/screen_text.h"

#include <algorithm>
#include <unordered_map>

namespace vhost {

namespace {

constexpr int kCell = 8;
// Two blank cells between characters still belong to one run.
constexpr int kMostBlankCells = 2;

uint64_t glyph_bits(const uint8_t* font, int code) {
    uint64_t bits = 0;
    for (int row = 0; row < kCell; ++row) bits = (bits << 8) | font[code * kCell + row];
    return bits;
}

// Characters that a plot's lines and bars draw as well as a text does.
bool lone_stroke(char c) {
    return c == '.' || c == '-' || c == '_' || c == '|' || c == '\'' || c == '`' || c == ',' ||
           c == ':' || c == '=' || c == '/' || c == '\\' || c == '+' || c == 'l' || c == 'I' ||
           c == '1' || c == 'i' || c == '!' || c == '^';
}

}  // namespace

std::vector<ScreenTextRun> read_screen_text(const uint8_t* indices, int width, int height,
                                            const uint8_t* font) {
    std::unordered_map<uint64_t, char> glyphs;
    // The first code of a picture wins (the font draws some alike).
    for (int code = 126; code > 32; --code)
        glyphs[glyph_bits(font, code)] = static_cast<char>(code);

    std::vector<ScreenTextRun> runs;
    if (width < kCell || height < kCell) return runs;
    // The cell at (x, y) as a character, 0 for none, ' ' for a cell of one
    // colour.
    auto cell_at = [&](int x, int y) -> char {
        const uint8_t first = indices[static_cast<size_t>(y) * width + x];
        int other = -1;
        uint64_t bits = 0;
        for (int row = 0; row < kCell; ++row) {
            const uint8_t* p = indices + static_cast<size_t>(y + row) * width + x;
            for (int col = 0; col < kCell; ++col) {
                bits <<= 1;
                if (p[col] == first) continue;
                if (other == -1) {
                    other = p[col];
                } else if (p[col] != other) {
                    return 0;
                }
                bits |= 1;
            }
        }
        if (other == -1) return ' ';
        // Either colour may be the ink.
        if (auto it = glyphs.find(bits); it != glyphs.end()) return it->second;
        if (auto it = glyphs.find(~bits); it != glyphs.end()) return it->second;
        return 0;
    };

    std::vector<uint8_t> taken(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y + kCell <= height; ++y) {
        for (int x = 0; x + kCell <= width; ++x) {
            if (taken[static_cast<size_t>(y) * width + x] != 0) continue;
            const char c = cell_at(x, y);
            if (c == 0 || c == ' ') continue;
            std::string text(1, c);
            std::string blanks;
            int cx = x + kCell;
            for (; cx + kCell <= width; cx += kCell) {
                const char next = cell_at(cx, y);
                if (next == 0) break;
                if (next == ' ') {
                    if (static_cast<int>(blanks.size()) == kMostBlankCells) break;
                    blanks += ' ';
                    continue;
                }
                text += blanks;
                blanks.clear();
                text += next;
            }
            const int end = x + static_cast<int>(text.size()) * kCell;
            // Edges of bars and runs of dots are strokes, not text.
            if (std::all_of(text.begin(), text.end(),
                            [](char t) { return t == ' ' || lone_stroke(t); }))
                continue;
            // The cells of a run are not read again, shifted by a pixel.
            for (int row = std::max(0, y - kCell + 1); row < std::min(height, y + kCell); ++row) {
                for (int col = std::max(0, x - kCell + 1); col < end; ++col)
                    taken[static_cast<size_t>(row) * width + col] = 1;
            }
            runs.push_back({x, y, std::move(text)});
            x = end - 1;
        }
    }
    return runs;
}

std::string screen_text_lines(const std::vector<ScreenTextRun>& runs) {
    std::string out;
    size_t i = 0;
    while (i < runs.size()) {
        const int top = runs[i].y;
        size_t j = i;
        while (j < runs.size() && runs[j].y - top < kCell) ++j;
        std::vector<const ScreenTextRun*> line;
        for (size_t k = i; k < j; ++k) line.push_back(&runs[k]);
        std::sort(line.begin(), line.end(),
                  [](const ScreenTextRun* a, const ScreenTextRun* b) { return a->x < b->x; });
        for (size_t k = 0; k < line.size(); ++k) {
            if (k > 0) out += "   ";
            out += line[k]->text;
        }
        out += '\n';
        i = j;
    }
    return out;
}

}  // namespace vhost
