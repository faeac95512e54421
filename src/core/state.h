// The application state: every program-wide variable of Veldrix, and the
// small services every layer leans on.  The routines that set the state up
// and take the program down (init_program, quit_program) are the
// program's (app/program.h).
//
//   display and windows   video_config, the six fixed windows, save_stack,
//                         delay_count, blank_cells
//   input                 mouse_present, mouse_args, pointer_x/y,
//                         main_menubar, dialog_list
//   data and fits         raw_list, freq_dist, last_numbins, fit_table,
//                         auto_scale, random_seed, printer_type,
//                         custom_points
//   texts                 field_text[19] and its named entries, current_file,
//                         msgbuf
//   memory account        mem_total, mem_free, mem_used_at_start,
//                         alloc_count
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "machine/display.h"

struct window;
struct menubar;
struct raw_node;
struct freq_dist;
struct dialog;

// ---- display and windows ---------------------------------------------------
extern machine::VideoConfig video_config;
extern window* graph_window;
extern window* info_window;
extern window* param_window;
extern window* title_window;
extern window* xlabel_window;
extern window* ylabel_window;
extern window* save_stack;
extern uint16_t delay_count;
// 80 copies of code 0x80, the solid block, and a terminator.  Written in a
// window's background it erases a field; a field of n cells is erased by its
// first n.
extern const char blank_cells[81];

// ---- input -------------------------------------------------------------------
struct mouse_words {
    uint16_t func;
    uint16_t buttons;
    uint16_t hpos;
    uint16_t vpos;
};
extern int16_t mouse_present;
extern mouse_words mouse_args;
extern int16_t pointer_x;
extern int16_t pointer_y;
extern menubar* main_menubar;
extern dialog* dialog_list;

// ---- data, fits and settings --------------------------------------------------
// The variable and the record share the name freq_dist, as in C; write the
// record type as `struct freq_dist`.
extern raw_node* raw_list;
extern struct freq_dist* freq_dist;
extern int16_t last_numbins;

constexpr int NUM_DIST_TYPES = 18;
// Six rows of doubles indexed by dist_type (1 to NUM_DIST_TYPES; index 0 unused).
struct fit_table_rec {
    double mag[NUM_DIST_TYPES + 1];
    double p1[NUM_DIST_TYPES + 1];
    double p2[NUM_DIST_TYPES + 1];
    double p3[NUM_DIST_TYPES + 1];
    double mse[NUM_DIST_TYPES + 1];     // -1 when none has been computed
    double fitted[NUM_DIST_TYPES + 1];  // -1 when the parameters stand for the current histogram
};
extern fit_table_rec fit_table;
// The mse of a type for which none has been computed.
constexpr double NO_MSE = -1.0;

extern int16_t auto_scale;
extern int16_t random_seed;
extern int16_t printer_type;
constexpr int NUM_CUSTOM_POINTS = 1000;
extern double custom_points[NUM_CUSTOM_POINTS];
extern int16_t custom_count;

// ---- texts ---------------------------------------------------------------------
constexpr int FIELD_TEXT_SIZE = 81;  // 80 characters and the terminator
constexpr int FIELD_TEXT_LEN = 80;
// The file name holds a whole path, as long as the host's system accepts
// one; every other field text holds 80 characters.
#ifdef PATH_MAX
constexpr size_t FILE_NAME_SIZE = PATH_MAX;  // the terminator included
#else
constexpr size_t FILE_NAME_SIZE = 4096;
#endif
constexpr size_t FILE_NAME_LEN = FILE_NAME_SIZE - 1;
constexpr int NUM_FIELD_TEXTS = 19;
enum field_index {
    FT_FILE_NAME,
    FT_SCALE_MIN_X,
    FT_SCALE_MAX_X,
    FT_SCALE_MIN_Y,
    FT_SCALE_MAX_Y,
    FT_BINS,
    FT_GRAPH_TITLE,
    FT_GRAPH_SUBTITLE,
    FT_X_LABEL,
    FT_Y_LABEL,
    FT_PRINTER,
    FT_RANGE_MIN,
    FT_RANGE_MAX,
    FT_MEDIAN,
    FT_LOWER_POINT,
    FT_UPPER_POINT,
    FT_SEED,
    FT_WEIBULL_B,
    FT_WEIBULL_LIMIT,
};
// The storage of the texts: the file name's of its own, the others one row
// each by their index (the row of FT_FILE_NAME is not used).
extern char file_name_store[FILE_NAME_SIZE];
extern char short_text_store[NUM_FIELD_TEXTS][FIELD_TEXT_SIZE];
// The 19 field texts in their fixed order, as the dialogs hand them out.
extern char* const field_text[NUM_FIELD_TEXTS];
inline char* const file_name = file_name_store;
inline char* const scale_min_x = short_text_store[FT_SCALE_MIN_X];
inline char* const scale_max_x = short_text_store[FT_SCALE_MAX_X];
inline char* const scale_min_y = short_text_store[FT_SCALE_MIN_Y];
inline char* const scale_max_y = short_text_store[FT_SCALE_MAX_Y];
inline char* const bins_text = short_text_store[FT_BINS];
inline char* const graph_title = short_text_store[FT_GRAPH_TITLE];
inline char* const graph_subtitle = short_text_store[FT_GRAPH_SUBTITLE];
inline char* const x_label = short_text_store[FT_X_LABEL];
inline char* const y_label = short_text_store[FT_Y_LABEL];
inline char* const printer_text = short_text_store[FT_PRINTER];
inline char* const range_min_text = short_text_store[FT_RANGE_MIN];
inline char* const range_max_text = short_text_store[FT_RANGE_MAX];
inline char* const median_text = short_text_store[FT_MEDIAN];
inline char* const lower_point_text = short_text_store[FT_LOWER_POINT];
inline char* const upper_point_text = short_text_store[FT_UPPER_POINT];
inline char* const seed_text = short_text_store[FT_SEED];
inline char* const weibull_b_text = short_text_store[FT_WEIBULL_B];
inline char* const weibull_limit_text = short_text_store[FT_WEIBULL_LIMIT];

// The longest text a field text holds: FILE_NAME_LEN for the file name
// (and for current_file below), FIELD_TEXT_LEN for the others.
size_t field_text_limit(const char* field);
// Copies as much of text into a field text as it holds (field_text_limit).
void set_field_text(char* field, const char* text);

// The name the Current File line shows: the file named on the command line,
// then the file last read; empty once Estimate... has replaced the data.
// file_name itself is what the user typed last, and stays so when that file
// could not be opened, while the data of the file before stay loaded.
extern char current_file[FILE_NAME_SIZE];

// The shared message buffer; it holds the longest message formatted into it
// (the reader's status line, which quotes at most 300 characters of a file
// name) with room over.
constexpr size_t MSGBUF_SIZE = 512;
extern char msgbuf[MSGBUF_SIZE];

// ---- memory account -------------------------------------------------------------
extern int32_t mem_total;
extern int32_t mem_free;
extern int32_t mem_used_at_start;
extern int32_t alloc_count;

// ---- routines ---------------------------------------------------------------------
// direction 0: an allocation of `bytes`; any other value: a release.
int16_t alloc_account(int32_t bytes, int16_t direction);
// Allocates or releases a block and reports it to alloc_account; the bell
// and the failure are the caller's.
void* sys_alloc(size_t bytes);
void sys_release(void* block, size_t bytes);
// The pseudo-random generator shared by Constants... and Estimate....
void rand_seed(uint16_t seed);
int16_t rand_draw();
// The seed field's value as the 16-bit seed: a text beyond that range keeps
// its low 16 bits, as the conversion into a 16-bit variable always did.
int16_t seed_from_text();
// One delay unit of the calibrated busy-wait, and n of them.
void delay_unit();
void delay_units(int n);
// Writes the bell character to the console `times` times.
void bell(int times = 1);
// Restores every variable of this file to its value before init_program;
// reset_state (app/program.h) restores those of the other layers too.
void reset_core_state();
