// What the screen says about the data loaded, on the headless machine
// without a mouse: after File Name... and after a new bin count, the
// histogram, the curve, the results panel, the Current Fit and Current File
// lines and the Compare report describe only the data that are loaded; a
// file that cannot be read, or does not fit in memory, changes none of
// them; a file name may be as long as a path.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "core/state.h"
#include "data/freq.h"
#include "data/rawlist.h"
#include "data/reader.h"
#include "gfx/window.h"
#include "machine/memory.h"
#include "support/context.h"
#include "support/harness.h"
#include "support/screen.h"

namespace {

namespace fs = std::filesystem;
using vtest::trimmed;

const char* const kNotPlotted = "Data must be plotted before it can be fit.";

// A folder of its own for each test process (ctest runs them side by side),
// which is the working directory while it lives, so that the dialog is
// given short names.
class Workdir {
  public:
    Workdir()
        : dir_(fs::temp_directory_path() / ("veldrix-loaded-" + std::to_string(getpid()))),
          old_(fs::current_path()) {
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    ~Workdir() {
        fs::current_path(old_);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    Workdir(const Workdir&) = delete;
    Workdir& operator=(const Workdir&) = delete;

    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return (dir_ / name).string();
    }
    const fs::path& path() const { return dir_; }

  private:
    fs::path dir_;
    fs::path old_;
};

// Values 1 to 20 and 101 to 140: their Normal fits differ in u.
std::string values_text(int from, int to) {
    std::string text;
    for (int v = from; v <= to; ++v) text += std::to_string(v) + "\n";
    return text;
}

// What a person reads on the screen about the data and the fits.
struct Facts {
    std::string current_file;
    std::string current_fit;
    std::vector<std::string> panel;  // rows 0 to 19, white
    long bars = 0;                   // dark grey pixels inside the graph
    long curve = 0;                  // green pixels inside the graph
};

std::string info_row(int row) {
    return trimmed(vtest::text_at(vtest::cell_x(info_window, INFO_FIELD_COL),
                                  vtest::cell_y(info_window, row), 18, 15));
}

Facts look() {
    Facts f;
    f.current_file = info_row(INFO_FILE_ROW);
    f.current_fit = info_row(INFO_FIT_ROW);
    for (int row = 0; row < 20; ++row) f.panel.push_back(vtest::window_text(param_window, row, 15));
    f.bars = vtest::count_colour(283, 49, 638, 324, 8);
    f.curve = vtest::count_colour(283, 49, 638, 324, 2);
    return f;
}

// The panel rows that hold something.
std::vector<int> filled_rows(const Facts& f) {
    std::vector<int> rows;
    for (int row = 0; row < 20; ++row) {
        if (!f.panel[static_cast<size_t>(row)].empty()) rows.push_back(row);
    }
    return rows;
}

// Analyze > Compare, read while it waits: the lines that carry an mse.
std::vector<std::string> compared() {
    vtest::feed("key Enter\n");
    vtest::Watch watch;
    std::vector<std::string> lines;
    bool read = false;
    watch.on_wait([&] {
        if (read) return;
        read = true;
        for (int row = 3; row <= 20; ++row) {
            for (int colour : {15, 7}) {
                const std::string line = trimmed(vtest::text_at(196, 109 + 8 * row, 32, colour));
                if (line.size() > 20) lines.push_back(line);
            }
        }
    });
    vtest::choose(Analyze::Compare);
    EXPECT_TRUE(read);
    return lines;
}

// Fit > Normal; the messages it showed.
std::vector<std::string> fit_normal(int acknowledgements) {
    for (int i = 0; i < acknowledgements; ++i) vtest::feed("key Enter\n");
    vtest::Watch watch;
    vtest::choose(Fit::Normal);
    return watch.messages();
}

// File > File Name... with a name typed over the old one.
std::vector<std::string> file_name_typed(const std::string& name, int acknowledgements) {
    std::string script = "idle\nkey";
    for (int i = 0; i < 40; ++i) script += " Del";
    script += "\ntype " + name + "\nkey Esc\n";
    for (int i = 0; i < acknowledgements; ++i) script += "key Enter\n";
    vtest::feed(script);
    vtest::Watch watch;
    vtest::choose(File::FileName);
    return watch.messages();
}

// a.txt loaded from the command line, plotted and fitted with a Normal.
void start_fitted(const Workdir& dir) {
    free_raw_list(&raw_list);
    free_freq_dist(&freq_dist);
    const std::string a = dir.write("a.txt", values_text(1, 20));
    vtest::boot("", /*mouse=*/false);
    vtest::start("a.txt");
    vtest::choose(Analyze::Continuous);
    EXPECT_TRUE(fit_normal(0).empty());
}

std::vector<double> values() {
    std::vector<double> v;
    for (const raw_node* n = raw_list; n != nullptr; n = n->next) v.push_back(n->value);
    return v;
}

std::vector<double> range_of(int from, int to) {
    std::vector<double> v;
    for (int x = from; x <= to; ++x) v.push_back(x);
    return v;
}

class LoadedData : public vtest::Context {};

TEST_F(LoadedData, ANewFileIsAFreshStartAndAFailedLoadChangesNothing) {
    Workdir dir;
    dir.write("b.txt", values_text(101, 140));
    dir.write("empty.txt", "no value\n");
    fs::create_directories(dir.path() / "folder");
    struct Case {
        const char* what;
        std::string name;
        std::vector<std::string> messages;
        bool replaced;
        std::vector<double> values;  // loaded afterwards
    };
    const Case cases[] = {
        {"another file", "b.txt", {}, true, range_of(101, 140)},
        {"no such file", "missing.txt", {"File missing.txt not found."}, false, range_of(1, 20)},
        {"a folder, which cannot be opened",
         "folder",
         {"Can't open file folder."},
         false,
         range_of(1, 20)},
        {"a file without a value",
         "empty.txt",
         {"Domain data has incorrect format or is missing from input file line 1.",
          "No valid data found in input file."},
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_fitted(dir);
        const Facts fitted = look();
        ASSERT_EQ(fitted.current_file, "a.txt");
        ASSERT_EQ(fitted.current_fit, "Normal");
        ASSERT_EQ(fitted.panel[1], "u = 10.5");
        ASSERT_GT(fitted.bars, 0);
        ASSERT_GT(fitted.curve, 0);
        const std::vector<std::string> fits_before = compared();
        ASSERT_EQ(fits_before.size(), 1u);
        const std::vector<uint8_t> screen = vtest::screen_snapshot();

        EXPECT_EQ(file_name_typed(c.name, static_cast<int>(c.messages.size())), c.messages);
        EXPECT_EQ(values(), c.values);
        const Facts after = look();
        if (c.replaced) {
            // Nothing of a.txt is left on the screen, and the graph stays
            // empty until the data are plotted.
            EXPECT_EQ(after.current_file, c.name);
            EXPECT_EQ(after.current_fit, "");
            EXPECT_EQ(filled_rows(after), std::vector<int>{});
            EXPECT_EQ(after.bars, 0);
            EXPECT_EQ(after.curve, 0);
            EXPECT_EQ(freq_dist, nullptr);
            EXPECT_EQ(compared(), std::vector<std::string>{});
            // Fit has nothing to fit until the new data are plotted.
            EXPECT_EQ(fit_normal(1), std::vector<std::string>{kNotPlotted});
            EXPECT_EQ(look().curve, 0);
            EXPECT_EQ(filled_rows(look()), std::vector<int>{});
        } else {
            // The screen is exactly as it was, and so are the fits.
            EXPECT_EQ(vtest::count_differences(screen, vtest::screen_snapshot()), 0);
            EXPECT_EQ(compared(), fits_before);
            EXPECT_NE(freq_dist, nullptr);
        }
        // What is plotted and fitted next is the data loaded.
        if (!c.values.empty()) {
            vtest::choose(Analyze::Continuous);
            EXPECT_TRUE(fit_normal(0).empty());
            EXPECT_EQ(look().panel[1], c.replaced ? "u = 120.5" : "u = 10.5");
        }
        free_raw_list(&raw_list);
        free_freq_dist(&freq_dist);
    }
}

// A file that does not fit in the memory left: whichever allocation of
// the reading fails, the box says so and the data, the histogram, the fits
// and the screen are those of before.  (A failure in the status box only
// leaves the box out: the file is read without it.)
TEST_F(LoadedData, AFileThatDoesNotFitInMemoryKeepsTheDataBefore) {
    Workdir dir;
    // Shuffled values, so that the reading sorts them.
    std::string text;
    for (int i = 0; i < 3000; ++i) text += std::to_string((i * 7919) % 3001) + "\n";
    dir.write("b.txt", text);
    int kept = 0;
    int read = 0;
    for (long successes = 0; successes < 14; ++successes) {
        SCOPED_TRACE(successes);
        start_fitted(dir);
        const std::vector<std::string> fits_before = compared();
        const std::vector<uint8_t> screen = vtest::screen_snapshot();
        const long blocks = machine::mem_live_blocks();

        // The allocations count from the moment the dialog is left.
        vtest::feed("idle\nkey Del Del Del Del Del\ntype b.txt\nkey Esc\nkey Enter\n");
        vtest::Watch watch;
        watch.on_wait([successes] {
            if (vtest::text_at(235, 105, 21, 14) == "Enter input file name") {
                machine::mem_fail_after(successes);
            }
        });
        vtest::choose(File::FileName);
        machine::mem_fail_after(-1);

        if (watch.messages() == std::vector<std::string>{"Not enough memory to read file b.txt."}) {
            ++kept;
            EXPECT_EQ(values(), range_of(1, 20));
            EXPECT_EQ(vtest::count_differences(screen, vtest::screen_snapshot()), 0);
            EXPECT_EQ(compared(), fits_before);
            EXPECT_EQ(machine::mem_live_blocks(), blocks) << "what the reading took is given back";
            EXPECT_EQ(look().current_file, "a.txt");
        } else {
            ++read;
            EXPECT_EQ(watch.messages(), std::vector<std::string>{});
            EXPECT_EQ(raw_count(raw_list), 3000);
            EXPECT_EQ(look().current_file, "b.txt");
            EXPECT_EQ(compared(), std::vector<std::string>{});
        }
        free_raw_list(&raw_list);
        free_freq_dist(&freq_dist);
    }
    EXPECT_GE(kept, 4);
    EXPECT_GE(read, 1);
}

// A new bin count voids the fits, and everything that shows them goes: the
// panel's fit lines, the Current Fit line, the curve and Compare's values.
// The same count keeps them (the curve goes with every new plot).
TEST_F(LoadedData, ANewBinCountShowsNoOldFit) {
    Workdir dir;
    struct Case {
        const char* what;
        std::string dialog;  // Manual Scale...: four fields, then the bin count
        int acknowledgements;
        bool voids;
        std::string bins;  // the count afterwards
    };
    const Case cases[] = {
        {"a new bin count", "key Down Down Down Down Del Del\ntype 10\n", 0, true, "10"},
        {"the same bin count", "", 0, false, "20"},
        {"a count the plot refuses", "key Down Down Down Down Del Del\ntype 0\n", 1, true, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_fitted(dir);
        ASSERT_EQ(compared().size(), 1u);
        std::string script = "idle\n" + c.dialog + "key Esc\n";
        for (int i = 0; i < c.acknowledgements; ++i) script += "key Enter\n";
        vtest::feed(script);
        vtest::choose(Analyze::ManualScale);
        EXPECT_STREQ(bins_text, c.bins.c_str());
        const Facts after = look();
        EXPECT_EQ(after.curve, 0);
        if (c.voids) {
            EXPECT_EQ(after.current_fit, "");
            for (int row = 0; row < 18; ++row) {
                EXPECT_EQ(after.panel[static_cast<size_t>(row)], "") << "row " << row;
            }
            EXPECT_EQ(compared(), std::vector<std::string>{});
        } else {
            EXPECT_EQ(after.current_fit, "Normal");
            EXPECT_EQ(after.panel[1], "u = 10.5");
            EXPECT_EQ(compared().size(), 1u);
        }
        // Mean and variance stand under a histogram that stands.
        const bool plotted = freq_dist != nullptr;
        EXPECT_EQ(plotted, c.bins != "0");
        EXPECT_EQ(after.panel[18].rfind("mean = ", 0) == 0, plotted);
        free_raw_list(&raw_list);
        free_freq_dist(&freq_dist);
    }
}

// File names as long as paths: typed into the scrolling field, or given on
// the command line, the file named is the file read; the Current File line
// shows the end of the name.  A name longer than any path is refused.
TEST_F(LoadedData, LongFileNamesAreReadWhole) {
    Workdir dir;
    const std::string sample = std::string(VELDRIX_SOURCE_DIR) + "/samples/measurements.txt";
    const long sample_values = [&] {
        vtest::boot("", false);
        vtest::start(sample.c_str());
        const long n = raw_count(raw_list);
        free_raw_list(&raw_list);
        return n;
    }();
    ASSERT_GT(sample_values, 0);
    // Two files whose names share their first 80 characters.
    const std::string folder = std::string(70, 'f');
    fs::create_directories(dir.path() / folder);
    const std::string shared = folder + "/" + std::string(40, 'n');
    dir.write(shared + "-short.txt", "1\n2\n");
    dir.write(shared + "-and-a-longer-name.txt", "5\n6\n7\n");
    const std::string deep = shared + "-and-a-longer-name.txt";  // 133 characters
    ASSERT_GT(deep.size(), 80u);

    // In the dialog, relative to the sources.
    {
        const fs::path here = fs::current_path();
        fs::current_path(VELDRIX_SOURCE_DIR);
        vtest::boot("", false);
        vtest::start();
        EXPECT_EQ(file_name_typed("samples/measurements.txt", 0), std::vector<std::string>{});
        fs::current_path(here);
        EXPECT_EQ(raw_count(raw_list), sample_values);
        EXPECT_STREQ(file_name, "samples/measurements.txt");
        EXPECT_EQ(look().current_file, "s/measurements.txt");
        free_raw_list(&raw_list);
    }

    // A name as long as a path can be, of a file that does not exist: the
    // message quotes the name's end and still fits in its box.
    {
        const std::string base = dir.path().string() + "/";
        const std::string longest = base + std::string(FILE_NAME_LEN - base.size(), 'z');
        vtest::boot("", false);
        vtest::Watch user(vtest::Watch::User::Enter);
        user.read_cut_words();
        vtest::start(longest.c_str());
        ASSERT_EQ(user.messages().size(), 1u);
        // The box breaks the name across its rows; the rows read back whole.
        std::string shown = user.messages()[0];
        std::erase(shown, ' ');
        EXPECT_EQ(shown.rfind("File...", 0), 0u) << user.messages()[0];
        const std::string end = longest.substr(longest.size() - 100) + "notfound.";
        EXPECT_EQ(shown.substr(shown.size() - end.size()), end) << user.messages()[0];
        EXPECT_EQ(user.prompts(), std::vector<std::string>{"Press <RETURN> to continue.."});
        EXPECT_STREQ(file_name, longest.c_str());
        EXPECT_EQ(look().current_file, longest.substr(longest.size() - 18));
    }

    struct Case {
        const char* what;
        std::string argument;
        bool typed;  // through File Name... rather than the command line
        std::vector<std::string> messages;
        std::vector<double> values;
        std::string shown;
    };
    const std::string too_long(FILE_NAME_LEN + 1, 'x');
    const std::string end_of_deep = "-a-longer-name.txt";
    const Case cases[] = {
        {"a name of 133 characters on the command line", deep, false, {}, {5, 6, 7}, end_of_deep},
        {"the same name typed", deep, true, {}, {5, 6, 7}, end_of_deep},
        {"a name longer than any path on the command line",
         too_long,
         false,
         {"File name is longer than " + std::to_string(FILE_NAME_LEN) + " characters."},
         {},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string script;
        for (size_t i = 0; i < c.messages.size(); ++i) script += "key Enter\n";
        vtest::boot(script, false);
        vtest::Watch watch;
        vtest::start(c.typed ? nullptr : c.argument.c_str());
        std::vector<std::string> messages = watch.messages();
        if (c.typed) messages = file_name_typed(c.argument, 0);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(values(), c.values);
        EXPECT_EQ(look().current_file, c.shown);
        EXPECT_EQ(std::string(file_name), c.values.empty() ? "" : c.argument);
        free_raw_list(&raw_list);
    }
}

}  // namespace
