// The command dispatcher: turns a menu selection into an action.
//
// Every selection first makes the chosen item blink, moves the pointer
// position to (0, 0) and lets the menu tracking run once there, which takes
// the highlights away and closes the open menu; then the command runs to
// completion.  The short commands are carried out here; the others belong
// to the routines named in the table of do_command.

#include <cstdio>
#include <cstring>

#include "app/plot.h"
#include "app/program.h"
#include "core/report.h"
#include "core/state.h"
#include "data/rawlist.h"
#include "data/reader.h"
#include "dist/fval.h"
#include "gfx/boxes.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "print/print.h"
#include "ui/dialog.h"
#include "ui/input.h"
#include "ui/menu.h"

namespace {

static_assert(Fit::Rectangular == DT_RECTANGULAR - 1 && Fit::Weibull == DT_WEIBULL - 1 &&
                  Fit::Geometric == DT_GEOMETRIC - 1,
              "the Fit menu lists the distributions in the order of their codes");

// Dialog numbers.
constexpr int16_t DLG_FILE_NAME = 0;
constexpr int16_t DLG_SCALE = 1;
constexpr int16_t DLG_LABELS = 2;
constexpr int16_t DLG_PRINTER = 3;
constexpr int16_t DLG_CONSTANTS = 7;

void file_name_command() {
    do_dialog(DLG_FILE_NAME);
    load_named_file();
}

void toggle_scale_marks() {
    check_item(main_menubar, Analyze::number, Analyze::AutoScale);
    check_item(main_menubar, Analyze::number, Analyze::ManualScale);
}

void replot(int16_t mode) {
    win_clear(graph_window, 0);
    plot_data(mode);
}

void auto_scale_command() {
    if (auto_scale != 0) return;
    auto_scale = 255;
    toggle_scale_marks();
    replot(PLOT_SAME);
}

void manual_scale_command() {
    if (auto_scale == 255) {
        auto_scale = 0;
        toggle_scale_marks();
    }
    do_dialog(DLG_SCALE);
    replot(PLOT_SAME);
}

void constants_command() {
    do_dialog(DLG_CONSTANTS);
    const int16_t seed16 = seed_from_text();
    if (seed16 != random_seed) {
        random_seed = seed16;
        rand_seed(static_cast<uint16_t>(random_seed));
    }
}

void run_command(int16_t menu_no, int16_t item, int16_t* quit_flag) {
    switch (menu_no) {
        case File::number:
            switch (item) {
                case File::FileName:
                    file_name_command();
                    break;
                case File::Print:
                    print_screen();
                    break;
                case File::Quit:
                    *quit_flag = 255;
                    break;
                default:
                    // Save: nothing beyond the blink and the closed menu.
                    break;
            }
            break;
        case Analyze::number:
            switch (item) {
                case Analyze::Continuous:
                    replot(PLOT_CONTINUOUS);
                    break;
                case Analyze::Discrete:
                    replot(PLOT_DISCRETE);
                    break;
                case Analyze::Compare:
                    compare_report();
                    break;
                case Analyze::AutoScale:
                    auto_scale_command();
                    break;
                case Analyze::ManualScale:
                    manual_scale_command();
                    break;
                case Analyze::Constants:
                    constants_command();
                    break;
                default:
                    break;
            }
            break;
        case Fit::number:
            // Item i fits the distribution of code i + 1.
            if (item >= Fit::Rectangular && item <= Fit::Geometric) {
                fit_command(static_cast<int16_t>(item + 1));
            }
            break;
        case Build::number:
            if (item == Build::Estimate) estimate_custom();
            break;
        case Display::number:
            if (item == Display::Titles) {
                do_dialog(DLG_LABELS);
                plot_titles();
            }
            break;
        case Utilities::number:
            if (item == Utilities::PrinterType) {
                do_dialog(DLG_PRINTER);
                printer_type = lookup_printer();
            } else if (item == Utilities::Info) {
                about_box();
            }
            break;
        default:
            break;
    }
}

}  // namespace

void load_named_file() {
    info_field(INFO_FILE_ROW, file_name);
    // A file that was read replaced the data: the graph is empty until the
    // next plot.  One that could not be read changed nothing, and the
    // Current File line names the data that are still loaded.
    if (read_data_file() != 0) {
        win_clear(param_window, 0);
        win_clear(graph_window, 0);
    }
    info_field(INFO_FILE_ROW, current_file);
}

int16_t do_command(int16_t* menu_number, int16_t* item_number, int16_t* quit_flag) {
    const int16_t menu_no = *menu_number;
    const int16_t item = *item_number;
    if (item != -1) invert_menu_entry(main_menubar, menu_no, item, 255);
    pointer_x = 0;
    pointer_y = 0;
    menu_keys(main_menubar, 255);
    int16_t scratch_menu = menu_no;
    int16_t scratch_item = item;
    track_menus(&scratch_menu, &scratch_item);
    if (menu_no != -1 && item != -1) run_command(menu_no, item, quit_flag);
    *menu_number = -1;
    *item_number = -1;
    return 255;
}
