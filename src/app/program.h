// The program's frame: start-up, the screen layout, the main loop, the
// command dispatcher, the Fit commands and the Compare report.
#pragma once

#include <cstddef>
#include <cstdint>

// The system's entry: arguments as the command line gives them after the
// host has taken its own options (argv[0], then an optional data file).
// Returns only through quit_program.
[[noreturn]] void veldrix_main(int argc, char** argv);

int16_t do_command(int16_t* menu_number, int16_t* item_number, int16_t* quit_flag);
// A file dropped onto the window: closes an open menu as a selection does,
// puts the name into the File Name field and reads the file as File Name...
// does once its dialog is done.
int16_t open_dropped_file(const char* name, int16_t* menu_number, int16_t* item_number);
int16_t fit_command(int16_t type);
int16_t compare_report();

// The two fields of the information panel, from column 14: the file name
// on row 1 and the name of the distribution last fitted on row 3.
constexpr uint16_t INFO_FIELD_COL = 14;
constexpr uint16_t INFO_FILE_ROW = 1;
constexpr uint16_t INFO_FIT_ROW = 3;
// Erases a field (the first 20 cells of blank_cells in colour 0) and writes
// as much of the text as the field shows, in colour 15.
void info_field(uint16_t row, const char* text);

// Start-up steps up to (not including) the main loop: initialisation, menu
// bar, dialogs, the fixed windows and their texts, the data file named on
// the command line.  255 when the program can run; 0 when it must end.
int16_t start_up(int argc, char** argv);
// The main loop; returns when Quit was chosen.
void main_loop();

// Formats a few facts of the running state into a buffer (for scripted
// sessions that check how the program was left): whether the main loop was
// waiting for an event, the length of the save-under chain and whether its
// base is the graph window, the number of observations, whether data are
// plotted, and the magnitude, parameters and mse of every completed fit
// ("fitT_mse" for type T, and so on).  One "name value" pair a line.
int16_t state_report(char* buffer, size_t size);
