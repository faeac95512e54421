// The program's frame: start-up, the screen layout, the main loop, the
// command dispatcher, the Fit commands and the Compare report.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/state.h"
#include "fitting/fit_steps.h"

struct window;

// The system's entry: arguments as the command line gives them after the
// host has taken its own options (argv[0], then an optional data file).
// Returns only through quit_program.
[[noreturn]] void veldrix_main(int argc, char** argv);

// Sets up the state, the display and the mouse; 255 when ready, 0 after a
// failure reported on the console.
int16_t init_program();
// Resets the graphics controller, restores the display mode and ends the
// program with status 255.
[[noreturn]] void quit_program();
// Installs what the lower layers call back into: the drawing of the
// message and status boxes, the Weibull iteration's progress box with its
// Cancel button, and what the screen shows of forgotten fits.  The first
// step of start_up.
void install_program_services();
// Restores every state variable of every layer to its value before
// init_program (tests).
void reset_state();

int16_t do_command(int16_t* menu_number, int16_t* item_number, int16_t* quit_flag);
int16_t fit_command(int16_t type);
// Build > Estimate...: a sample built from five expert estimates.
int16_t estimate_custom();
int16_t compare_report();

// What fit_command does, with its outcome: 255 when the curve was drawn and
// the results panel written, 0 when the fit was refused or failed (after
// its message).  When memory runs out on the way, the fit table and the
// screen are put back as they were and the box says "Not enough memory to
// fit the NAME distribution."
int16_t fit_distribution(int16_t type);

// The type that Compare highlights: the smallest mse of those computed, of
// equal ones the earliest in the Fit menu; 0 when none is computed.
int16_t compare_best();

// The two fields of the information panel, from column 14: the file name
// on row 1 and the name of the distribution last fitted on row 3.
constexpr uint16_t INFO_FIELD_COL = 14;
constexpr uint16_t INFO_FILE_ROW = 1;
constexpr uint16_t INFO_FIT_ROW = 3;
// Writes text in a text window from the cell at (col, row), in a colour.
void put_text(window* w, uint16_t col, uint16_t row, const char* text, int16_t colour);
// Erases a field (the first 20 cells of blank_cells in the screen's ground)
// and writes as much of the text as the field shows, in the panel's text
// colour: a longer text shows its end.
void info_field(uint16_t row, const char* text);
// Takes the results of the fits off the screen: clears the results panel
// and the Current Fit field (when the screen is laid out).
void forget_fit_results();

// What File > File Name... does once its dialog has left the name in
// file_name: shows the name in the information panel and reads the file;
// when it was read, clears the results panel and the graph.  The panel
// then names the file whose data are loaded.
void load_named_file();
// Reads the file named by file_name as read_data_file does, with the same
// result.  A table (columns/find_table) is read by one column: the
// command line's --column, else the one the user chooses in the column
// dialog, where Escape reads nothing (0, the data loaded before stay).  A
// table whose numbers mix decimal commas and points is refused in one
// message (0).
int16_t read_named_file();

// 255 while the main loop waits for its next event (a menu may be down),
// not while a command runs, in a dialog or a box; else 0.
int16_t main_loop_waiting();
// For a host that loads files for the user (a browser page, for a file
// dropped on it): when the main loop waits with no menu down, puts the name
// into file_name, runs load_named_file there and returns 255; else does
// nothing and returns 0.  Called from the host's idle, inside the main
// loop's wait.
int16_t load_at_main_loop(const char* name);

// Start-up steps up to (not including) the main loop: initialisation, menu
// bar, dialogs, the fixed windows and their texts, the data file named on
// the command line.  255 when the program can run; 0 when it must end (the
// display cannot be set up, which the console says).  Without memory for
// the menus, the dialogs or the fixed windows, memory_exhausted.
int16_t start_up(int argc, char** argv);
// start_up's steps without the services and the data file: the state,
// the display and the screen laid out (the menu bar, the dialogs, the fixed
// windows and their texts, `name` as the Current File when not null), with
// whatever message table is installed.  255, or 0 when the display cannot
// be set up; without memory, memory_exhausted.
int16_t start_screen(const char* name);
// The main loop; returns when Quit was chosen.
void main_loop();

// ---- memory that runs out ------------------------------------------------
//
// The lower floors say that memory ran out with the bell alone and give up
// the step (a window, the histogram, an estimator's box); the commands turn
// that into a message and undo what they had begun, so that a command
// either completes, or says "Not enough memory to ..." and leaves
// everything as it was.  Where the program cannot go on at all, it ends.

// Shows "Not enough memory to WHAT." in the message box.  When not even
// that box can be opened, nothing more can be told: the program ends
// (memory_exhausted).
void no_memory_box(const char* what);
// How many messages saying that memory ran out ("Not enough memory ...",
// the reader's too) the program has shown since it started.
int32_t memory_shortages();
// How many messages the program has shown (error_box) since it started:
// a command that failed without one ran out of memory.
int32_t messages_shown();
// Both counts back to 0, as at the program's start (reset_state).
void reset_message_counts();
// Ends the program where memory ran out and it cannot go on (at start-up,
// or when not even the message saying so can be shown) by throwing
// std::bad_alloc, which each program turns into its "out of memory" message
// and status 1.
[[noreturn]] void memory_exhausted();

// What a command that may run out of memory halfway keeps before it
// changes anything, to put back if it does: the screen, the fit table and
// the bin count the fits belong to.
struct kept_state {
    uint8_t* screen;
    int32_t screen_bytes;
    int16_t last_numbins;
    fit_table_rec fits;
};
// 255 with the state kept; 0 when there is no memory for the screen's
// image (nothing is kept then).
int16_t keep_state(kept_state* kept);
// Puts the kept state back (the Fit menu's marks follow the fit table) and
// lets it go.
void put_back_state(kept_state* kept);
// Lets the kept state go.
void drop_kept_state(kept_state* kept);

// Formats a few facts of the running state into a buffer (for scripted
// sessions that check how the program was left): whether the main loop was
// waiting for an event, the length of the save-under chain and whether its
// base is the graph window, the number of observations, whether data are
// plotted, and the magnitude, parameters and mse of every completed fit
// ("fitT_mse" for type T, and so on).  One "name value" pair a line.
int16_t state_report(char* buffer, size_t size);
