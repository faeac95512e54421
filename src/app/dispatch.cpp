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
#include "core/colours.h"
#include "core/report.h"
#include "core/state.h"
#include "data/rawlist.h"
#include "data/reader.h"
#include "gfx/boxes.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "print/print.h"
#include "stats/fval.h"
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

// Runs a dialog of a command: 255 once it was shown and left; 0 when it
// could not be shown, after do_dialog's message or, when it gave none (its
// windows found no memory), after one saying so.  The command then ends
// without acting on texts that nobody was asked for.
int16_t ask(int16_t dialog_id) {
    const int32_t said = messages_shown();
    if (do_dialog(dialog_id) != nullptr) return 255;
    if (messages_shown() == said) no_memory_box("open the dialog");
    return 0;
}

void file_name_command() {
    if (ask(DLG_FILE_NAME) == 0) return;
    load_named_file();
}

void toggle_scale_marks() {
    check_item(main_menubar, Analyze::number, Analyze::AutoScale);
    check_item(main_menubar, Analyze::number, Analyze::ManualScale);
}

// The texts of the Manual Scale dialog, which a scale command sets.
char* const SCALE_TEXTS[] = {scale_min_x, scale_max_x, scale_min_y, scale_max_y, bins_text};
constexpr int SCALE_TEXT_COUNT = sizeof SCALE_TEXTS / sizeof SCALE_TEXTS[0];

// The scale a scale command changes, kept to put back when the plot finds
// no memory: the command then ends with the scale it found.
struct kept_scale {
    int16_t auto_scale;
    char texts[SCALE_TEXT_COUNT][FIELD_TEXT_SIZE];
};

void keep_scale(kept_scale* kept) {
    kept->auto_scale = auto_scale;
    for (int i = 0; i < SCALE_TEXT_COUNT; ++i) {
        std::memcpy(kept->texts[i], SCALE_TEXTS[i], FIELD_TEXT_SIZE);
    }
}

void put_back_scale(const kept_scale* kept) {
    if (kept->auto_scale != auto_scale) {
        auto_scale = kept->auto_scale;
        toggle_scale_marks();
    }
    for (int i = 0; i < SCALE_TEXT_COUNT; ++i) {
        std::memcpy(SCALE_TEXTS[i], kept->texts[i], FIELD_TEXT_SIZE);
    }
}

// The plot of a scale command; 0 when memory ran out, with the scale as
// the command found it.
int16_t replot_scale(const kept_scale* kept) {
    const int32_t shortages = memory_shortages();
    replot_data(PLOT_SAME);
    if (memory_shortages() == shortages) return 255;
    put_back_scale(kept);
    return 0;
}

void auto_scale_command() {
    if (auto_scale != 0) return;
    kept_scale kept;
    keep_scale(&kept);
    auto_scale = 255;
    toggle_scale_marks();
    replot_scale(&kept);
}

void manual_scale_command() {
    kept_scale kept;
    keep_scale(&kept);
    if (auto_scale == 255) {
        auto_scale = 0;
        toggle_scale_marks();
    }
    if (ask(DLG_SCALE) == 0) {
        put_back_scale(&kept);
        return;
    }
    replot_scale(&kept);
}

void constants_command() {
    if (ask(DLG_CONSTANTS) == 0) return;
    const int16_t seed16 = seed_from_text();
    if (seed16 != random_seed) {
        random_seed = seed16;
        rand_seed(static_cast<uint16_t>(random_seed));
    }
}

// Build > Estimate...: every way it ends early says why in a box (a scale
// it cannot draw, no point inside its interval, the plot's own message)
// but memory that runs out for a dialog, the status box or the points.
// The data it found stay then, as at every early end.
void estimate_command() {
    const int32_t said = messages_shown();
    if (estimate_custom() == 0 && messages_shown() == said) {
        no_memory_box("build the custom distribution");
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
                    replot_data(PLOT_CONTINUOUS);
                    break;
                case Analyze::Discrete:
                    replot_data(PLOT_DISCRETE);
                    break;
                case Analyze::Compare:
                    // The report's window is all it needs.
                    if (compare_report() == 0) no_memory_box("compare the fits");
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
            if (item == Build::Estimate) estimate_command();
            break;
        case Display::number:
            if (item == Display::Titles && ask(DLG_LABELS) != 0) plot_titles();
            break;
        case Utilities::number:
            if (item == Utilities::PrinterType) {
                if (ask(DLG_PRINTER) != 0) printer_type = lookup_printer();
            } else if (item == Utilities::Info) {
                // The box's window is all it needs.
                if (about_box() == 0) no_memory_box("show the information");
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
    if (read_named_file() != 0) {
        win_clear(param_window, SCREEN_BACKGROUND);
        win_clear(graph_window, SCREEN_BACKGROUND);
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
