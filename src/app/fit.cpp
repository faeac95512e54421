// The Fit commands: the fitting steps (fitting/fit_steps.h) estimate a
// distribution's parameters from the plotted data and check them against
// its domain; the command draws the fitted curve over the histogram and
// writes the results panel.

#include <cstdio>

#include "app/plot.h"
#include "app/program.h"
#include "core/colours.h"
#include "core/numconv.h"
#include "core/report.h"
#include "core/state.h"
#include "data/freq.h"
#include "fitting/fit_steps.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "machine/console.h"
#include "stats/fitstat.h"
#include "stats/fval.h"

namespace {

void panel_line(uint16_t row) {
    win_setcursor(param_window, 0, row);
    eputs_window(param_window, msgbuf, PANEL_TEXT_COLOUR, 0);
}

// One "letter = value" line of the panel.
void panel_value(uint16_t row, const char* name, double value) {
    snprintf(msgbuf, MSGBUF_SIZE, "%s = %-g", name, value);
    panel_line(row);
}

// A line whose figure may lie beyond the range of a double: written from
// its logarithm there.
void panel_wide_value(uint16_t row, const char* name, double value, double log_value) {
    char figure[40];
    format_g_wide(figure, sizeof figure, value, log_value);
    snprintf(msgbuf, MSGBUF_SIZE, "%s = %s", name, figure);
    panel_line(row);
}

}  // namespace

void forget_fit_results() {
    if (param_window != nullptr) win_clear(param_window, SCREEN_BACKGROUND);
    if (info_window != nullptr) info_field(INFO_FIT_ROW, "");
}

namespace {

// fit_distribution's steps, for a type in range.
int16_t fit_steps(int16_t t) {
    info_field(INFO_FIT_ROW, dist_names[t - 1]);
    win_clear(param_window, SCREEN_BACKGROUND);

    const int16_t estimated = fit_estimate(t, freq_dist, &fit_table);
    show_fit_marks();
    const bool fitted = estimated != 0 && win_func(graph_window, t, &fit_table, CURVE_COLOUR) != 0;
    if (fitted) {
        panel_item lines[MAX_PANEL_LINES];
        uint16_t mse_row = 0;
        const int16_t count = fit_panel(t, &fit_table, lines, &mse_row);
        for (int16_t i = 0; i < count; ++i)
            panel_wide_value(lines[i].row, lines[i].letter, lines[i].value, lines[i].log_value);
        fit_table.mse[t] = mse(freq_dist->bins, t, &fit_table);
        panel_value(mse_row, "mse", fit_table.mse[t]);
    }
    if (freq_dist != nullptr) {
        panel_value(18, "mean", freq_dist->mean);
        panel_wide_value(19, "variance", freq_dist->variance, freq_dist->log_variance);
    }
    return fitted ? 255 : 0;
}

// "Not enough memory to fit the NAME distribution.", the screen and the fit
// table put back first.
void fit_without_memory(int16_t t, kept_state* kept) {
    put_back_state(kept);
    char what[80];
    std::snprintf(what, sizeof what, "fit the %s distribution", dist_names[t - 1]);
    no_memory_box(what);
}

}  // namespace

int16_t fit_distribution(int16_t t) {
    if (t < DT_RECTANGULAR || t > DT_GEOMETRIC) return 0;
    kept_state kept;
    if (keep_state(&kept) == 0) {
        fit_without_memory(t, &kept);
        return 0;
    }
    // The estimators and the windows ring the bell when memory runs out
    // (a box that cannot be opened, a copy of the values that cannot be
    // made), and only then; their other failures say why in a box.
    const uint64_t bells = machine::console_bell_count();
    const int16_t fitted = fit_steps(t);
    if (fitted == 0 && machine::console_bell_count() != bells) {
        fit_without_memory(t, &kept);
        return 0;
    }
    drop_kept_state(&kept);
    return fitted;
}

int16_t fit_command(int16_t t) {
    fit_distribution(t);
    return 255;
}
