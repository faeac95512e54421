// The steps of a Fit command that compute, without drawing: the checks of
// the data, the estimate and the checks of the parameters, the lines of the
// results panel, the histogram as the plot builds it, and Compare's choice.
// The window's commands draw around them; a session without a screen
// (session.h) calls the same steps.  Messages go through error_box.
#pragma once

#include <cstdint>

#include "core/state.h"

struct freq_dist;

// What a Fit computes before the curve is drawn: the data checked against
// the type's domain (a warning when they leave it, a refusal where the type
// cannot take them), the parameters estimated, and their limits checked.
// 255 when the parameters can be drawn; 0 after the message saying why not
// (a refused fit, or an estimate that failed: without memory an estimator
// rings the bell instead).  A missing histogram goes straight to the
// estimator, whose message says so.
int16_t fit_estimate(int16_t type, struct freq_dist* fd, fit_table_rec* table);

// One line of the results panel: its row, its letter ("mag" for the
// magnitude) and its value, written "%s = %-g".
struct panel_item {
    uint16_t row;
    const char* letter;
    double value;
    // The value's natural logarithm, which writes it where the value itself
    // lies beyond the range of a double (the Weibull's rate); NaN for none.
    double log_value;
};
constexpr int MAX_PANEL_LINES = 4;
// The lines the results panel shows for a type after a fit, parameters
// first and the magnitude last, from the fit_table; returns how many (0 for
// a bad type) and leaves the row of the "mse = %-g" line in *mse_row.
int16_t fit_panel(int16_t type, const fit_table_rec* table, panel_item* lines, uint16_t* mse_row);

// The type that Compare highlights: the smallest mse of those computed, of
// equal ones the earliest in the Fit menu; 0 when none is computed.
int16_t compare_choice(const fit_table_rec* table);

// The kinds of histogram the plot builds; PLOT_SAME, the kind plotted.
constexpr int16_t PLOT_SAME = 0;
constexpr int16_t PLOT_DISCRETE = 1;
constexpr int16_t PLOT_CONTINUOUS = 2;

// The histogram of raw_list as the plot builds it (mode PLOT_SAME takes the
// kind of the one plotted), from the bin count of the "Number of Bins:"
// text, which it then sets to the count used.  With auto_range the plot's
// automatic x range is found as well, the data's range widened by a fifth
// below and a tenth above, into *min_x and *max_x; a range that leaves the
// doubles there is refused ("The data range from A to B is too wide to
// plot."), and the histogram goes with it.  255 when built; 0 after the
// message saying why not.  When memory runs out (makebins rings the bell),
// 0 with *no_memory set and the histogram of before kept.
int16_t plot_histogram(int16_t mode, bool auto_range, double* min_x, double* max_x,
                       bool* no_memory);
