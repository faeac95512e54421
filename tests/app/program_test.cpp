// Start-up, the main loop and the command dispatcher, on the headless machine.

#include "app/program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "data/rawlist.h"
#include "gfx/window.h"
#include "machine/console.h"
#include "machine/host.h"
#include "machine/vga.h"
#include "support/context.h"
#include "support/harness.h"
#include "support/screen.h"
#include "ui/menu.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> screen() {
    std::vector<uint8_t> pixels(machine::kScreenWidth * machine::kScreenHeight);
    machine::snapshot(pixels.data());
    return pixels;
}

std::string temp_file(const std::string& name, const std::string& text) {
    // ctest runs the tests as processes side by side: each has its own folder.
    fs::path dir = fs::temp_directory_path() / ("veldrix-program-test-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}

// The file-name field of the information panel: column 14, row 1, up to the
// panel's last column (31), trailing blanks dropped.
std::string info_file_field() {
    std::string text = vtest::text_at(4 + 8 * 14, 18 + 5 + 8, 18, 15);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

class StartUp : public vtest::Context {};

TEST_F(StartUp, ArgumentsAndTheFileNameField) {
    const std::string data = temp_file("five.txt", "5\n3\n4\n3\n1\n");
    const std::string long_name(100, 'q');
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string script;  // acknowledges the boxes start-up shows
        std::string expected_name;
        long expected_values;
    };
    const Case cases[] = {
        {"no argument", {}, "", "", 0},
        {"a data file", {data}, "", data, 5},
        {"100 characters", {long_name}, "key Enter\n", long_name, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::boot(c.script, /*mouse=*/false);
        vtest::start(c.args.empty() ? nullptr : c.args[0].c_str());
        EXPECT_EQ(std::string(file_name), c.expected_name);
        EXPECT_EQ(raw_count(raw_list), c.expected_values);
        // The field shows the end of a name longer than its 18 cells.
        const size_t n = c.expected_name.size();
        EXPECT_EQ(info_file_field(), c.expected_name.substr(n > 18 ? n - 18 : 0));
        EXPECT_EQ(save_stack, graph_window) << "the graph window is the base of the chain";
        EXPECT_EQ(freq_dist, nullptr) << "nothing is plotted at start-up";
        EXPECT_EQ(machine::console_buffered(), 0);
    }
}

TEST_F(StartUp, ScreenLayout) {
    vtest::boot("", true);
    vtest::start();
    // The information panel's labels, read back in their colours.
    EXPECT_EQ(vtest::text_at(4, 18 + 5 + 8 * 1, 13, 11), "Current File:");
    EXPECT_EQ(vtest::text_at(4, 18 + 5 + 8 * 3, 12, 11), "Current Fit:");
    EXPECT_EQ(vtest::text_at(4, 18 + 5 + 8 * 7, 11, 14), "PARAMETERS:");
    // The graph window's red frame and black inside.
    EXPECT_EQ(vtest::colour_at(282, 48), 4);
    EXPECT_EQ(vtest::colour_at(639, 325), 4);
    EXPECT_EQ(vtest::colour_at(400, 200), 0);
    // The menu bar: blue strip, green title row.
    EXPECT_EQ(vtest::colour_at(600, 4), 1);
    EXPECT_EQ(vtest::colour_at(600, 13), 2);
}

class Dispatcher : public vtest::Context {};

TEST_F(Dispatcher, SelectionsThatChangeNothingOnTheScreen) {
    const std::string data = temp_file("ten.txt", "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n");
    vtest::boot("", false);
    vtest::start(data.c_str());
    vtest::choose(Analyze::Continuous);  // Analyze > Continuous
    ASSERT_NE(freq_dist, nullptr);
    struct Case {
        const char* what;
        int16_t menu_no, item_no;
    };
    const Case cases[] = {
        {"no menu, no item", -1, -1},
        {"a menu, no item", Fit::number, -1},
        {"no menu, an item", -1, Analyze::AutoScale},
        {"File > Save", File::number, File::Save},
        {"Auto Scale while already automatic", Analyze::number, Analyze::AutoScale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = screen();
        EXPECT_EQ(vtest::choose(c.menu_no, c.item_no), 0);
        EXPECT_EQ(screen(), before);
        EXPECT_EQ(auto_scale, 255);
    }
}

TEST_F(Dispatcher, ManualScaleTwiceKeepsItsMarkAndRunsTheDialogEachTime) {
    // Each run: Escape ends the dialog, Enter acknowledges "There is no data
    // to plot." from the replot that follows it.  The editor throws away a
    // key already waiting when it starts, so each run's keys come after a
    // short wait.
    vtest::boot("wait 50\nkey Esc\nkey Enter\nwait 50\nkey Esc\nkey Enter\n", false);
    vtest::start();
    EXPECT_EQ(vtest::mark_of(Analyze::AutoScale), 255);
    EXPECT_EQ(vtest::mark_of(Analyze::ManualScale), 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        vtest::choose(Analyze::ManualScale);
        EXPECT_EQ(auto_scale, 0);
        EXPECT_EQ(vtest::mark_of(Analyze::AutoScale), 0);
        EXPECT_EQ(vtest::mark_of(Analyze::ManualScale), 255);
    }
    EXPECT_EQ(machine::console_buffered(), 0) << "each run of the dialog took its Escape";
    vtest::feed("key Enter\n");
    vtest::choose(Analyze::AutoScale);  // back to Auto Scale
    EXPECT_EQ(auto_scale, 255);
    EXPECT_EQ(vtest::mark_of(Analyze::AutoScale), 255);
    EXPECT_EQ(vtest::mark_of(Analyze::ManualScale), 0);
}

TEST_F(Dispatcher, ConstantsReseedsOnlyForANewSeed) {
    // Unchanged seed: the sequence of seed 0 goes on (38, then 7719).
    vtest::boot("wait 50\nkey Esc\n", false);
    vtest::start();
    EXPECT_EQ(rand_draw(), 38);
    vtest::choose(Analyze::Constants);
    EXPECT_EQ(random_seed, 0);
    EXPECT_EQ(rand_draw(), 7719);

    // A new seed restarts the generator from it.
    rand_seed(5);
    const int16_t first_of_5 = rand_draw();
    vtest::boot("wait 50\nkey Del\ntype 5\nkey Esc\n", false);
    vtest::start();
    EXPECT_EQ(rand_draw(), 38);
    vtest::choose(Analyze::Constants);
    EXPECT_EQ(random_seed, 5);
    EXPECT_EQ(rand_draw(), first_of_5);
}

TEST_F(Dispatcher, FileNameLoadsTheFileThroughTheDialog) {
    // The dialog's field takes 18 characters, so the file is named relative
    // to the working directory.
    const fs::path data = temp_file("three.txt", "2.5\n-1\n7\n");
    const fs::path old_dir = fs::current_path();
    fs::current_path(data.parent_path());
    vtest::boot("wait 50\ntype three.txt\nkey Esc\n", false);
    vtest::start();
    vtest::choose(File::FileName);
    fs::current_path(old_dir);
    EXPECT_EQ(std::string(file_name), "three.txt");
    ASSERT_EQ(raw_count(raw_list), 3);
    EXPECT_EQ(raw_list->value, -1.0);
    EXPECT_EQ(info_file_field(), "three.txt");
    EXPECT_EQ(last_numbins, 0);
}

TEST_F(Dispatcher, ADroppedFileIsReadAsFileNameReadsIt) {
    const std::string data = temp_file("dropped.txt", "4\n-2\n9\n1\n");
    // Dropped while a menu is open, it waits until the pointer has moved
    // away and the menu is gone, as a file handed to the browser page does.
    vtest::boot("idle\nmove 80 13\nidle\nidle\nmove 400 200\nidle\n", true);
    vtest::start();
    bool dropped = false;
    bool read_under_menu = false;
    {
        vtest::Watch watch;
        watch.on_wait([&] {
            if (which_open(main_menubar) == -1) return;
            if (raw_count(raw_list) != 0) read_under_menu = true;
            if (dropped) return;
            machine::file_dropped(data);
            dropped = true;
        });
        EXPECT_EQ(vtest::status_of([] { main_loop(); }), 255);
    }
    EXPECT_TRUE(dropped) << "the menu was open when the file came";
    EXPECT_FALSE(read_under_menu) << "the file waited while the menu was down";
    EXPECT_EQ(std::string(file_name), data);
    ASSERT_EQ(raw_count(raw_list), 4);
    EXPECT_EQ(raw_list->value, -2.0);
    EXPECT_EQ(info_file_field(), data.substr(data.size() - 18)) << "the name by its end";
    EXPECT_EQ(which_open(main_menubar), -1);
}

TEST_F(Dispatcher, AboutBoxComesAndGoes) {
    vtest::boot("key Esc\nkey Enter\n", false);  // Escape does not close it, Enter does
    vtest::start();
    const auto before = screen();
    vtest::choose(Utilities::Info);
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(machine::console_buffered(), 0);
    EXPECT_EQ(save_stack, graph_window);
}

TEST_F(Dispatcher, QuitSetsTheFlag) {
    vtest::boot("", true);
    vtest::start();
    EXPECT_EQ(vtest::choose(File::Quit), 255);
}

class MainLoop : public vtest::Context {};

// A host that loads a file for the user, as the browser page does for a
// file dropped on it, asks at every wait; the file is read only once the
// main loop waits with no menu down, as File Name... would read it, and the
// box of its bad line waits as a command's box would, outside the loop.
TEST_F(MainLoop, AHostLoadsAFileOnlyWhileTheLoopWaitsWithNoMenuDown) {
    const fs::path data = temp_file("drop.txt", "4\n2\nnot a number\n9\n");
    const fs::path old_dir = fs::current_path();
    fs::current_path(data.parent_path());
    // The Analyze menu drops and stays down for a while, then closes; the
    // box is acknowledged with a click inside it.
    vtest::boot("move 80 13\nwait 200\nmove 400 200\nwait 100\nclick 320 115\nwait 100\n", true);
    vtest::Watch watch;
    bool armed = false;
    bool loading = false;
    int loads = 0;
    int menu_down_waits = 0;
    int waits_in_load = 0;
    int wrong = 0;
    watch.on_wait([&] {
        const bool menu_down = which_open(main_menubar) != -1;
        if (main_loop_waiting() != 0 && menu_down) ++menu_down_waits;
        if (loading) {
            ++waits_in_load;
            if (main_loop_waiting() != 0) ++wrong;
            return;
        }
        if (menu_down) armed = true;
        if (!armed || loads > 0) return;
        loading = true;
        const int16_t loaded = load_at_main_loop("drop.txt");
        loading = false;
        if (loaded != 0) {
            ++loads;
            if (menu_down) ++wrong;
        } else if (std::string(file_name) == "drop.txt") {
            ++wrong;  // the name changed without the load
        }
    });
    const int status = vtest::run_program();
    fs::current_path(old_dir);
    EXPECT_EQ(status, 255);
    EXPECT_GT(menu_down_waits, 10);
    EXPECT_GT(waits_in_load, 10);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(loads, 1);
    ASSERT_EQ(raw_count(raw_list), 3);
    EXPECT_EQ(raw_list->value, 2.0);
    EXPECT_EQ(info_file_field(), "drop.txt");
}

}  // namespace
