// The program's frame: start-up, the fixed screen layout and the main loop.
//
// Start-up runs the initialisation, builds the menu bar and the dialog set,
// opens the six fixed windows (the graph window last, so that it becomes the
// base of the save-under stack), writes the information panel's labels,
// draws the menu bar, shows the pointer and reads the file named on the
// command line.  The main loop then hands every event to the menu tracking
// or to the dispatcher until Quit.

#include <cstdio>
#include <cstring>

#include "app/program.h"
#include "core/colours.h"
#include "core/report.h"
#include "core/state.h"
#include "data/rawlist.h"
#include "data/reader.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "machine/files.h"
#include "machine/host.h"
#include "ui/dialog.h"
#include "ui/input.h"
#include "ui/menu.h"

namespace {

// One fixed window of the screen layout.  They are drawn in the screen's
// ground, so that no frame shows but the graph window's.
struct fixed_window {
    window** place;
    window_spec spec;
};

window* open_fixed(const fixed_window& f) {
    *f.place = win_open(f.spec);
    return *f.place;
}

const fixed_window INFO = {.place = &info_window,
                           .spec = {.style = WS_TEXT,
                                    .x1 = lx(0),
                                    .y1 = ly(18),
                                    .cols = 32,
                                    .rows = 8,
                                    .frame = SCREEN_BACKGROUND,
                                    .background = SCREEN_BACKGROUND,
                                    .save_under = 0}};
// Opened in this order after the information panel.
const fixed_window PANELS[] = {
    {.place = &title_window,
     .spec = {.style = WS_TEXT,
              .x1 = lx(282),
              .y1 = ly(23),
              .cols = 43,
              .rows = 2,
              .frame = SCREEN_BACKGROUND,
              .background = SCREEN_BACKGROUND,
              .save_under = 0}},
    {.place = &xlabel_window,
     .spec = {.style = WS_TEXT,
              .x1 = lx(282),
              .y1 = ly(326),
              .cols = 43,
              .rows = 1,
              .frame = SCREEN_BACKGROUND,
              .background = SCREEN_BACKGROUND,
              .save_under = 0}},
    {.place = &ylabel_window,
     .spec = {.style = WS_TEXT,
              .x1 = lx(265),
              .y1 = ly(18),
              .cols = 1,
              .rows = 40,
              .frame = SCREEN_BACKGROUND,
              .background = SCREEN_BACKGROUND,
              .save_under = 0}},
    {.place = &param_window,
     .spec = {.style = WS_TEXT,
              .x1 = lx(0),
              .y1 = ly(90),
              .cols = 32,
              .rows = 20,
              .frame = SCREEN_BACKGROUND,
              .background = SCREEN_BACKGROUND,
              .save_under = 0}},
};
// The base of the save-under stack.
const fixed_window GRAPH = {.place = &graph_window,
                            .spec = {.style = WS_PLAIN,
                                     .x1 = lx(282),
                                     .y1 = ly(48),
                                     .x2 = lx(639),
                                     .y2 = ly(325),
                                     .frame = GRAPH_FRAME,
                                     .background = SCREEN_BACKGROUND,
                                     .save_under = 255}};

// Set while the main loop waits in get_event, so that a report written when
// the program is ended from outside (the window closed, a script used up)
// can tell whether a command was still running.
int16_t in_main_loop_wait = 0;

// The set of dialogs is built whole or not at all: a dialog that found no
// memory is left out of it, and its command could never ask its question.
constexpr int16_t DIALOG_COUNT = 8;

bool all_dialogs(const dialog* list) {
    int16_t count = 0;
    for (const dialog* d = list; d != nullptr; d = d->next) ++count;
    return count == DIALOG_COUNT;
}

}  // namespace

int16_t start_screen(const char* name) {
    if (init_program() == 0) return 0;
    // Without memory for the menus, the dialogs and the fixed windows the
    // program cannot run at all.
    main_menubar = make_menubar();
    if (main_menubar == nullptr) memory_exhausted();
    dialog_list = make_dialogs();
    if (!all_dialogs(dialog_list)) memory_exhausted();
    if (name != nullptr) {
        set_field_text(file_name, name);
        set_field_text(current_file, file_name);
    }

    if (open_fixed(INFO) == nullptr) memory_exhausted();
    eputs_window(info_window, "Please wait...", INFO_LABEL_COLOUR, 255);
    for (const fixed_window& f : PANELS) {
        if (open_fixed(f) == nullptr) memory_exhausted();
    }
    win_clear(info_window, SCREEN_BACKGROUND);
    if (open_fixed(GRAPH) == nullptr) memory_exhausted();

    put_text(info_window, 0, 1, "Current File:", INFO_LABEL_COLOUR);
    info_field(INFO_FILE_ROW, file_name);
    put_text(info_window, 0, 3, "Current Fit:", INFO_LABEL_COLOUR);
    put_text(info_window, 0, 7, "PARAMETERS:", HEADING_COLOUR);

    if (draw_menubar(main_menubar) == 0) return 0;
    mouse_show();
    return 255;
}

int16_t start_up(int argc, char** argv) {
    install_program_services();
    // A name is taken whole or not at all: a name cut to what fits would
    // open some other file.
    const bool named = argc > 1;
    const bool name_fits = named && std::strlen(argv[1]) <= FILE_NAME_LEN;
    if (start_screen(name_fits ? argv[1] : nullptr) == 0) return 0;
    if (name_fits) {
        read_named_file();
    } else if (named) {
        error_boxf("File name is longer than %zu characters.", FILE_NAME_LEN);
    }
    return 255;
}

void main_loop() {
    int16_t sel_menu = -1;
    int16_t sel_item = -1;
    int16_t quit_flag = 0;
    uint8_t key = 0;
    char dropped[FILE_NAME_SIZE];
    while (quit_flag == 0) {
        in_main_loop_wait = 1;
        int16_t event = get_event(&key);
        // A file dropped onto the window waits in the machine until the
        // main loop is back with no menu down; it is then read as a file
        // handed to the browser page is.
        if (which_open(main_menubar) == -1 && machine::take_dropped_file(dropped, sizeof dropped)) {
            load_at_main_loop(dropped);
            in_main_loop_wait = 0;
            continue;
        }
        in_main_loop_wait = 0;
        switch (event) {
            case EV_TRACK:
                if (mouse_present == 0) menu_keys(main_menubar, key);
                track_menus(&sel_menu, &sel_item);
                break;
            case EV_SELECT:
                do_command(&sel_menu, &sel_item, &quit_flag);
                break;
            default:
                break;
        }
    }
}

int16_t main_loop_waiting() {
    return in_main_loop_wait != 0 ? 255 : 0;
}

int16_t load_at_main_loop(const char* name) {
    if (in_main_loop_wait == 0 || which_open(main_menubar) != -1) return 0;
    set_field_text(file_name, name);
    // The load runs as a command would: its boxes wait outside the main
    // loop's wait.
    in_main_loop_wait = 0;
    load_named_file();
    in_main_loop_wait = 1;
    return 255;
}

void veldrix_main(int argc, char** argv) {
    if (start_up(argc, argv) == 0) quit_program();
    main_loop();
    win_close(&graph_window);
    quit_program();
}

int16_t state_report(char* buffer, size_t size) {
    int chain = 0;
    bool base_is_graph = save_stack != nullptr && save_stack == graph_window;
    for (window* w = save_stack; w != nullptr && chain < 1000; w = w->next) ++chain;
    std::snprintf(buffer, size,
                  "main_loop %d\nsave_chain_length %d\nsave_chain_base_is_graph %d\n"
                  "raw_values %ld\nplotted %d\n",
                  in_main_loop_wait != 0 ? 1 : 0, chain, base_is_graph ? 1 : 0, raw_count(raw_list),
                  freq_dist != nullptr ? 1 : 0);
    // Every fit the program completed, with all the digits of its figures.
    for (int t = 1; t <= NUM_DIST_TYPES; ++t) {
        if (fit_table.mse[t] == -1.0) continue;
        const size_t used = std::strlen(buffer);
        std::snprintf(buffer + used, size - used,
                      "fit%d_mag %.17g\nfit%d_p1 %.17g\nfit%d_p2 %.17g\nfit%d_p3 %.17g\n"
                      "fit%d_mse %.17g\n",
                      t, fit_table.mag[t], t, fit_table.p1[t], t, fit_table.p2[t], t,
                      fit_table.p3[t], t, fit_table.mse[t]);
    }
    return 255;
}
