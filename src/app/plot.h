// The data plot, the fitted curve and the graph titles.
#pragma once

#include <cstdint>

#include "fitting/fit_steps.h"

struct window;
struct fit_table_rec;

// Builds the histogram of raw_list and draws it in the graph window (the
// caller clears it first): 255 when plotted, 0 after the message saying
// why not.  When memory runs out on the way, the histogram, the fits and
// the screen stay as they were, and the message box says so.
int16_t plot_data(int16_t mode);
// The graph window cleared and the data plotted, as every command that
// plots does; when memory runs out on the way, the graph too stays as it
// was.
int16_t replot_data(int16_t mode);
int16_t win_func(window* w, int16_t type, fit_table_rec* table, int16_t colour);
int16_t plot_titles();
// The Fit menu's check marks from the fit table: an item is checked while
// its type stands fitted for the histogram plotted.
void show_fit_marks();
