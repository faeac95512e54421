// veldrix-fit against the program's own screen: the same data fitted by the
// headless program through its menus (each Fit item, then Compare) and by
// veldrix-fit, whose CSV report must show every number of the results
// panel and of the Compare window as the same text, refuse the same fits
// with the same messages, and pick the same best.  Its picture must be the
// screen the program shows after plotting again and fitting the best.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/state.h"
#include "badinput/box_user.h"
#include "data/rawlist.h"
#include "dist/estimate.h"
#include "gfx/window.h"
#include "host/common/screen_png.h"
#include "support/harness.h"
#include "support/run_binary.h"
#include "support/screen.h"
#include "ui/menu.h"

namespace {

namespace fs = std::filesystem;

std::string source_file(const std::string& relative) {
    std::ifstream in(std::string(VELDRIX_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A CSV line split into its fields (quoted fields with doubled quotes).
std::vector<std::string> csv_fields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// The report's rows by distribution name, each a map from column name.
std::map<std::string, std::map<std::string, std::string>> csv_rows(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> head = csv_fields(line);
    std::map<std::string, std::map<std::string, std::string>> rows;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = csv_fields(line);
        std::map<std::string, std::string> row;
        for (size_t c = 0; c < head.size() && c < f.size(); ++c) row[head[c]] = f[c];
        rows[row["name"]] = row;
    }
    return rows;
}

std::string g_text(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%-g", v);
    return buf;
}

std::string trimmed(const std::string& s) {
    return badinput::trimmed(s);
}

// What the program showed for one Fit item: the panel's lines above the
// sample figures, and the message boxes.
struct Shown {
    std::vector<std::string> panel;
    std::vector<std::string> messages;
};

struct ScreenRun {
    std::vector<Shown> fits;  // by dist_type - 1
    std::vector<std::string> compare_white, compare_grey;
    std::vector<uint8_t> best_screen;
    bool weibull_cancelled = false;
};

void choose(int16_t menu, int16_t item) {
    int16_t quit = 0;
    do_command(&menu, &item, &quit);
}

constexpr int16_t ITEM_CONTINUOUS = 0;
constexpr int16_t ITEM_DISCRETE = 1;
constexpr int16_t ITEM_COMPARE = 2;

// The headless program: the file read at start-up, the histogram plotted,
// every Fit item chosen in turn, then Compare; then plotted again and the
// best fitted, as the picture of veldrix-fit shows it.
ScreenRun run_screen(const std::string& path, bool discrete, const char* bins,
                     const std::string& best) {
    ScreenRun run;
    vtest::boot("", false);
    vtest::start(path.c_str());
    badinput::BoxUser user;
    // veldrix-fit's user presses Cancel when the Weibull iteration has not
    // settled after 1000 passes, which poll once for every 101 positive
    // values (once a pass when there are fewer); this one does the same.
    long positive = 0;
    for (const raw_node* node = raw_list; node != nullptr; node = node->next) {
        if (node->value > 0) ++positive;
    }
    const long cancel_at = 1000 * std::max(1L, positive / 101);
    long queries = 0;
    user.on_query = [&] {
        const window* top = save_stack;
        while (top != nullptr && top->next != nullptr) top = top->next;
        const bool cancel_button_up = top != nullptr && top->max_col == 5 && top->max_row == 0;
        if (cancel_button_up && ++queries == cancel_at) {
            machine::console_push_key(27);
            run.weibull_cancelled = true;
        }
    };
    user.on_box = [&](const window* top) {
        if (top->max_row != 20) return;  // the Compare window has 21 rows
        for (int row = 3; row <= 20; ++row) {
            const std::string white = trimmed(vtest::window_text(top, row, 15));
            const std::string grey = trimmed(vtest::window_text(top, row, 7));
            if (!white.empty()) run.compare_white.push_back(white);
            if (!grey.empty()) run.compare_grey.push_back(grey);
        }
    };
    if (bins != nullptr) set_field_text(bins_text, bins);
    choose(MENU_ANALYZE, discrete ? ITEM_DISCRETE : ITEM_CONTINUOUS);
    for (int16_t item = 0; item < NUM_DIST_TYPES; ++item) {
        user.clear();
        choose(MENU_FIT, item);
        Shown shown;
        for (int row = 0; row < 18; ++row) {
            const std::string text = trimmed(vtest::window_text(param_window, row, 15));
            if (!text.empty()) shown.panel.push_back(text);
        }
        shown.messages = user.messages;
        run.fits.push_back(shown);
    }
    choose(MENU_ANALYZE, ITEM_COMPARE);
    choose(MENU_ANALYZE, discrete ? ITEM_DISCRETE : ITEM_CONTINUOUS);
    for (int16_t item = 0; item < NUM_DIST_TYPES; ++item) {
        if (best == dist_names[item]) choose(MENU_FIT, item);
    }
    run.best_screen = vtest::screen_snapshot();
    return run;
}

struct DataCase {
    const char* what;
    std::string contents;
    bool discrete;
    const char* bins;
};

std::string heavy_tailed() {
    // Quantiles of a Cauchy distribution shifted to the right: heavy tails,
    // a few negative values, so that several fits see data outside their
    // domain.
    std::string text;
    for (int i = 0; i < 300; ++i) {
        const double u = (i + 0.5) / 300.0;
        char line[64];
        std::snprintf(line, sizeof line, "%.6f\n",
                      40.0 + 3.0 * std::tan(3.141592653589793 * (u - 0.5)));
        text += line;
    }
    return text;
}

TEST(Panel, TheReportShowsTheNumbersOfTheScreen) {
    const DataCase cases[] = {
        {"lifetimes", source_file("samples/lifetimes.txt"), false, nullptr},
        {"lifetimes in 12 bins", source_file("samples/lifetimes.txt"), false, "12"},
        {"counts, discrete", source_file("samples/counts.txt"), true, nullptr},
        {"a heavy-tailed sample", heavy_tailed(), false, nullptr},
    };
    char dir_template[] = "/tmp/veldrix-fit-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const fs::path dir = dir_template;
    // The program reads the file by the name veldrix-fit is given, so that
    // the information panels of the two screens name it alike.
    const fs::path old_dir = fs::current_path();
    fs::current_path(dir);
    for (const DataCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = "data.txt";
        {
            std::ofstream out(path, std::ios::binary);
            out << c.contents;
        }
        vtest::RunRequest request;
        request.binary = VELDRIX_FIT_BINARY;
        request.files = {{"data.txt", c.contents}};
        request.args = {"--format", "csv", "--png", "fit.png", "data.txt"};
        if (c.discrete) request.args.insert(request.args.begin(), "--discrete");
        if (c.bins != nullptr) request.args.insert(request.args.begin(), {"--bins", c.bins});
        const vtest::BinaryRun report = vtest::run_binary(request);
        ASSERT_EQ(report.status, 0) << report.err;
        EXPECT_EQ(report.err, "");
        auto rows = csv_rows(report.out);
        ASSERT_EQ(rows.size(), 18u) << report.out;
        std::string best;
        for (auto& [name, row] : rows) {
            if (row["best"] == "1") best = name;
        }
        ASSERT_FALSE(best.empty());

        const ScreenRun screen = run_screen(path, c.discrete, c.bins, best);
        for (int t = 1; t <= NUM_DIST_TYPES; ++t) {
            const std::string name = dist_names[t - 1];
            SCOPED_TRACE(name);
            auto& row = rows[name];
            const Shown& shown = screen.fits[t - 1];
            if (row["fitted"] == "1") {
                std::vector<std::string> lines;
                for (const char* p : {"1", "2", "3"}) {
                    const std::string letter = row[std::string("param") + p];
                    if (letter.empty()) continue;
                    lines.push_back(letter + " = " +
                                    g_text(std::stod(row[std::string("value") + p])));
                }
                lines.push_back("mag = " + g_text(std::stod(row["mag"])));
                lines.push_back("mse = " + g_text(std::stod(row["mse"])));
                EXPECT_EQ(shown.panel, lines);
                std::string notes;
                for (const std::string& m : shown.messages) notes += (notes.empty() ? "" : " ") + m;
                if (name == "Weibull" && screen.weibull_cancelled) {
                    notes += (notes.empty() ? "" : " ") +
                             std::string(
                                 "The Weibull iteration was cancelled: b had not settled "
                                 "after 1000 passes.");
                }
                EXPECT_EQ(row["notes"], notes);
            } else {
                EXPECT_TRUE(shown.panel.empty());
                ASSERT_FALSE(shown.messages.empty());
                EXPECT_EQ(row["message"], shown.messages.back());
            }
        }
        // The Compare window: one white line, the best with its mse, and
        // every other fitted type in grey with its mse; the report ranks
        // exactly the types the window shows a value for.
        ASSERT_EQ(screen.compare_white.size(), 1u);
        auto compare_line = [&](const std::string& name) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "%-20s%-g", name.c_str(), std::stod(rows[name]["mse"]));
            return trimmed(buf);
        };
        EXPECT_EQ(screen.compare_white[0], compare_line(best));
        size_t ranked = 0;
        for (auto& [name, row] : rows) {
            if (row["rank"].empty()) continue;
            ++ranked;
            if (name != best) {
                EXPECT_NE(std::find(screen.compare_grey.begin(), screen.compare_grey.end(),
                                    compare_line(name)),
                          screen.compare_grey.end())
                    << name;
            }
        }
        size_t with_value = 1;
        for (const std::string& line : screen.compare_grey) {
            if (line.size() > 20) ++with_value;
        }
        EXPECT_EQ(ranked, with_value);

        // The picture is the program's screen after the best fit.
        std::vector<uint8_t> picture;
        ASSERT_TRUE(report.shot("fit.png", &picture));
        EXPECT_EQ(vtest::count_differences(picture, screen.best_screen), 0);
    }
    fs::current_path(old_dir);
    fs::remove_all(dir);
}

}  // namespace
