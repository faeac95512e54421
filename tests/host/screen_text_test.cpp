// The page's text of the screen: words drawn in the program's font at any
// pixel place and in any two colours read back as they were written, and
// the plot's strokes and bars are not taken for text.

#include "host/web/screen_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/text.h"

namespace {

constexpr int kW = 640;
constexpr int kH = 350;

void draw_text(std::vector<uint8_t>* screen, int x, int y, const std::string& text, uint8_t ink,
               uint8_t paper) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto code = static_cast<unsigned char>(text[i]);
        for (int row = 0; row < 8; ++row) {
            for (int col = 0; col < 8; ++col) {
                const bool on = ((font8x8[code * 8 + row] >> (7 - col)) & 1) != 0;
                (*screen)[static_cast<size_t>(y + row) * kW + x + static_cast<int>(i) * 8 + col] =
                    on ? ink : paper;
            }
        }
    }
}

void fill(std::vector<uint8_t>* screen, int x, int y, int w, int h, uint8_t colour) {
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col)
            (*screen)[static_cast<size_t>(row) * kW + col] = colour;
}

TEST(ScreenText, WordsReadBackWhereverTheyAreDrawn) {
    struct Word {
        int x, y;
        const char* text;
        uint8_t ink, paper;
    };
    const Word words[] = {
        {4, 31, "Current File:", 11, 0},
        {140, 31, "samples/counts.txt", 15, 0},  // three blank cells after the label
        {4, 95, "u = 4.1523", 15, 0},
        {203, 150, "Press Enter to continue", 14, 4},  // a message box on red
        {9, 300, "Kolmogorov-Smirnov  0.0412", 0, 7},  // dark ink on light paper
        {600, 341, "ok", 15, 1},                       // the last pixels of the screen
    };
    std::vector<uint8_t> screen(static_cast<size_t>(kW) * kH, 0);
    // The plot's strokes: a bar, a dash, a dot and a lone bar of a histogram.
    fill(&screen, 300, 40, 40, 60, 2);
    fill(&screen, 360, 60, 8, 1, 15);
    fill(&screen, 380, 70, 1, 1, 15);
    fill(&screen, 400, 30, 1, 8, 15);
    for (const Word& w : words) {
        fill(&screen, w.x, w.y, static_cast<int>(std::string(w.text).size()) * 8, 8, w.paper);
        draw_text(&screen, w.x, w.y, w.text, w.ink, w.paper);
    }
    const std::vector<vhost::ScreenTextRun> runs =
        vhost::read_screen_text(screen.data(), kW, kH, font8x8);
    std::string all;
    for (const auto& r : runs)
        all += std::to_string(r.x) + "," + std::to_string(r.y) + " [" + r.text + "]\n";
    ASSERT_EQ(runs.size(), std::size(words)) << all;
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(words[i].text);
        EXPECT_EQ(runs[i].text, words[i].text);
        EXPECT_EQ(runs[i].x, words[i].x);
        EXPECT_EQ(runs[i].y, words[i].y);
    }
    // Runs on one row make one line, across.
    EXPECT_EQ(vhost::screen_text_lines(runs),
              "Current File:   samples/counts.txt\n"
              "u = 4.1523\n"
              "Press Enter to continue\n"
              "Kolmogorov-Smirnov  0.0412\n"
              "ok\n");
}

TEST(ScreenText, ABlankOrCrowdedScreenHasNoText) {
    std::vector<uint8_t> blank(static_cast<size_t>(kW) * kH, 1);
    EXPECT_TRUE(vhost::read_screen_text(blank.data(), kW, kH, font8x8).empty());
    // Three colours a cell everywhere: no cell is a glyph.
    std::vector<uint8_t> noise(static_cast<size_t>(kW) * kH);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i % 3);
    EXPECT_TRUE(vhost::read_screen_text(noise.data(), kW, kH, font8x8).empty());
    // Smaller than a cell.
    EXPECT_TRUE(vhost::read_screen_text(blank.data(), 7, 7, font8x8).empty());
}

}  // namespace
