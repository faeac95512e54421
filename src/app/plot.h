// The data plot, the fitted curve and the graph titles.
#pragma once

#include <cstdint>

struct window;
struct fit_table_rec;

constexpr int16_t PLOT_SAME = 0;
constexpr int16_t PLOT_DISCRETE = 1;
constexpr int16_t PLOT_CONTINUOUS = 2;

int16_t plot_data(int16_t mode);
int16_t win_func(window* w, int16_t type, fit_table_rec* table, int16_t colour);
int16_t plot_titles();
// The Fit menu's check marks from the fit table: an item is checked while
// its type stands fitted for the histogram plotted.
void show_fit_marks();
