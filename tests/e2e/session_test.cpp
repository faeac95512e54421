// Whole sessions through the real binary: a script drives the program with
// the mouse and without it, and the screenshots it takes are read back.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/context.h"
#include "support/run_binary.h"
#include "support/screen.h"

namespace {

std::string sample(const char* name) {
    std::ifstream in(std::string(VELDRIX_SOURCE_DIR) + "/samples/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Row r of the results panel (param_window at screen (0, 90)), column 0.
std::string panel_row(const std::vector<uint8_t>& px, int row) {
    return vtest::shot_text(px, 4, 90 + 5 + 8 * row, 30, 15);
}

int count_colour(const std::vector<uint8_t>& px, int x1, int y1, int x2, int y2, uint8_t colour) {
    int n = 0;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) n += px[y * 640 + x] == colour;
    }
    return n;
}

// Plot the measurements and fit a Normal, by mouse or by keyboard.
const char* const kMouseSession = R"(idle
move 80 13
move 80 22
click 80 22
idle
move 140 13
move 140 40
click 140 40
idle
shot fit.png
move 20 13
move 20 50
click 20 50
idle
shot after-quit.png
)";

// Without a mouse: Home opens File, Right moves to Analyze, Down to its
// first item, Enter chooses it; then Fit > Normal; then File > Quit.
const char* const kKeyboardSession = R"(idle
key Home Right Down Enter
idle
key Home Right Right Down Down Down Enter
idle
shot fit.png
key Home Down Down Down Down Enter
idle
shot after-quit.png
)";

class Session : public vtest::Context {};

TEST_F(Session, PlotFitAndQuitWithAndWithoutAMouse) {
    struct Case {
        const char* what;
        const char* script;
        std::vector<std::string> extra;
    };
    const Case cases[] = {
        {"mouse", kMouseSession, {}},
        {"keyboard", kKeyboardSession, {"--no-mouse"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::RunRequest request;
        request.args = {"--headless", "--script", "script.txt"};
        request.args.insert(request.args.end(), c.extra.begin(), c.extra.end());
        request.args.push_back("measurements.txt");
        request.script = c.script;
        request.files = {{"measurements.txt", sample("measurements.txt")}};
        vtest::BinaryRun run = vtest::run_binary(request);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, 255);
        std::vector<uint8_t> px;
        ASSERT_TRUE(run.shot("fit.png", &px)) << run.err;
        EXPECT_EQ(vtest::shot_text(px, 4 + 8 * 14, 18 + 5 + 8 * 3, 6, 15), "Normal");
        EXPECT_EQ(panel_row(px, 1).substr(0, 4), "u = ");
        EXPECT_EQ(panel_row(px, 3).substr(0, 4), "s = ");
        EXPECT_EQ(panel_row(px, 5).substr(0, 6), "mag = ");
        EXPECT_EQ(panel_row(px, 7).substr(0, 6), "mse = ");
        EXPECT_EQ(panel_row(px, 18).substr(0, 7), "mean = ");
        EXPECT_EQ(panel_row(px, 19).substr(0, 11), "variance = ");
        // Bars in dark grey and the fitted curve in green inside the graph.
        EXPECT_GT(count_colour(px, 283, 49, 638, 324, 8), 100);
        EXPECT_GT(count_colour(px, 283, 49, 638, 324, 2), 100);
        // Quit ended the program before the script was used up.
        EXPECT_FALSE(run.has_file("after-quit.png"));
    }
}

TEST_F(Session, EndsWithStatus255WhenTheScriptIsUsedUp) {
    for (const char* mouse_flag : {"", "--no-mouse"}) {
        SCOPED_TRACE(mouse_flag);
        std::vector<std::string> args;
        if (*mouse_flag != '\0') args.push_back(mouse_flag);
        vtest::BinaryRun run = vtest::run_headless("idle\nshot end.png\n", args);
        EXPECT_EQ(run.status, 255);
        EXPECT_TRUE(run.has_file("end.png"));
    }
}

}  // namespace
