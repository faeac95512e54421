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
#include "core/report.h"
#include "core/state.h"
#include "data/rawlist.h"
#include "gfx/window.h"
#include "picture/screen_png.h"
#include "stats/estimate.h"
#include "support/context.h"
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

// The panel's "%-g" of a number the report wrote; a figure beyond the
// range of a double (the Weibull's rate on the shaft diameters) keeps its
// exponent and has its mantissa cut to the panel's six digits.
std::string panel_figure(const std::string& text) {
    const size_t e = text.find_first_of("eE");
    if (e != std::string::npos && std::abs(std::stoi(text.substr(e + 1))) > 308) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", std::stod(text.substr(0, e)));
        return buf + text.substr(e);
    }
    return g_text(std::stod(text));
}

// The panel's figure of a parameter that the CSV report gives by its
// natural logarithm alone (a value beyond the doubles): 10 to the power of
// the logarithm over ln 10, its mantissa to six digits.
std::string panel_figure_of_log(const std::string& log_text) {
    const double lg = std::stod(log_text) / std::log(10.0);
    double exponent = std::floor(lg);
    double mantissa = std::pow(10.0, lg - exponent);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", mantissa);
    if (std::stod(buf) >= 10.0) {
        exponent += 1;
        mantissa = std::pow(10.0, lg - exponent);
        std::snprintf(buf, sizeof buf, "%g", mantissa);
    }
    char figure[80];
    std::snprintf(figure, sizeof figure, "%se%c%02.0f", buf, exponent < 0 ? '-' : '+',
                  std::fabs(exponent));
    return figure;
}

using vtest::trimmed;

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

// The messages error_box shows, as it is handed them: a row of a box that
// a word ends exactly on reads back the same as one a long word was cut
// at, so the text is taken before the box breaks it into rows.
std::vector<std::string>* g_heard = nullptr;
void hear(const char* message) {
    if (g_heard != nullptr) g_heard->push_back(message);
}

// The headless program: the file read at start-up, the histogram plotted,
// every Fit item chosen in turn, then Compare; then plotted again and the
// best fitted, as the picture of veldrix-fit shows it.
ScreenRun run_screen(const std::string& path, bool discrete, const char* bins,
                     const std::string& best) {
    ScreenRun run;
    vtest::boot("", false);
    vtest::start(path.c_str());
    vtest::Watch user(vtest::Watch::User::Enter);
    user.read_cut_words();
    // veldrix-fit's user presses Cancel when the Weibull iteration has not
    // settled after 1000 passes, which poll once for every 101 positive
    // values (once a pass when there are fewer); this one does the same.
    long positive = 0;
    for (const raw_node* node = raw_list; node != nullptr; node = node->next) {
        if (node->value > 0) ++positive;
    }
    const long cancel_at = 1000 * std::max(1L, positive / 101);
    long queries = 0;
    user.on_query([&] {
        const window* top = save_stack;
        while (top != nullptr && top->next != nullptr) top = top->next;
        const bool cancel_button_up = top != nullptr && top->max_col == 5 && top->max_row == 0;
        if (cancel_button_up && ++queries == cancel_at) {
            machine::console_push_key(27);
            run.weibull_cancelled = true;
        }
    });
    user.on_box([&](const window* top) {
        if (top->max_row != 20) return;  // the Compare window has 21 rows
        for (int row = 3; row <= 20; ++row) {
            const std::string white = trimmed(vtest::window_text(top, row, 15));
            const std::string grey = trimmed(vtest::window_text(top, row, 7));
            if (!white.empty()) run.compare_white.push_back(white);
            if (!grey.empty()) run.compare_grey.push_back(grey);
        }
    });
    if (bins != nullptr) set_field_text(bins_text, bins);
    vtest::choose(discrete ? Analyze::Discrete : Analyze::Continuous);
    for (int16_t item = 0; item < NUM_DIST_TYPES; ++item) {
        user.clear();
        Shown shown;
        g_heard = &shown.messages;
        set_box_listener(hear);
        vtest::choose(Fit::number, item);
        set_box_listener(nullptr);
        g_heard = nullptr;
        for (int row = 0; row < 18; ++row) {
            const std::string text = trimmed(vtest::window_text(param_window, row, 15));
            if (!text.empty()) shown.panel.push_back(text);
        }
        EXPECT_EQ(shown.messages.size(), user.messages().size());
        run.fits.push_back(shown);
    }
    vtest::choose(Analyze::Compare);
    vtest::choose(discrete ? Analyze::Discrete : Analyze::Continuous);
    for (int16_t item = 0; item < NUM_DIST_TYPES; ++item) {
        if (best == dist_names[item]) vtest::choose(Fit::number, item);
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

class Panel : public vtest::Context {};

TEST_F(Panel, TheReportShowsTheNumbersOfTheScreen) {
    const DataCase cases[] = {
        {"lifetimes", source_file("samples/lifetimes.txt"), false, nullptr},
        {"lifetimes in 12 bins", source_file("samples/lifetimes.txt"), false, "12"},
        {"counts, discrete", source_file("samples/counts.txt"), true, nullptr},
        {"shaft diameters", source_file("samples/measurements.txt"), false, nullptr},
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
        // The report's best, which the picture shows, and Compare's own
        // choice, the first of its ranking, which its window shows in white
        // (the two differ where Compare's leaves observations out).
        std::string best;
        std::string compare_choice;
        for (auto& [name, row] : rows) {
            if (row["best"] == "1") best = name;
            if (row["compare_rank"] == "1") compare_choice = name;
        }
        ASSERT_FALSE(best.empty());
        ASSERT_FALSE(compare_choice.empty());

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
                    const std::string value = row[std::string("value") + p];
                    lines.push_back(letter + " = " +
                                    (value.empty()
                                         ? panel_figure_of_log(row[std::string("log_value") + p])
                                         : panel_figure(value)));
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
                // The report's own words, which follow the program's (on a
                // chi-square it leaves out, on observations a fit leaves
                // out), are no messages of the screen's.
                std::string said = row["notes"];
                for (const char* own : {"no chi-square: ", "it leaves out "}) {
                    const size_t at = said.find(own);
                    if (at != std::string::npos) said.erase(at == 0 ? 0 : at - 1);
                }
                EXPECT_EQ(said, notes);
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
        EXPECT_EQ(screen.compare_white[0], compare_line(compare_choice));
        size_t ranked = 0;
        for (auto& [name, row] : rows) {
            if (row["compare_rank"].empty()) continue;
            ++ranked;
            if (name != compare_choice) {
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
