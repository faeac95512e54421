// Analyze > Compare: the mean squared error of every distribution fitted to
// the current histogram, the smallest one highlighted, in a modal window
// acknowledged like a message box.

#include <cstdio>

#include "app/program.h"
#include "core/colours.h"
#include "core/report.h"
#include "core/state.h"
#include "fitting/fit_steps.h"
#include "gfx/boxes.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "stats/estimate.h"

// Shows the error figures that earlier fit commands left in fit_table, without fitting anything
// itself. compare_choice picks the type to highlight from that same table, and compare_report
// holds the window from opening to close.
int16_t compare_best() {
    return compare_choice(&fit_table);
}

int16_t compare_report() {
    window* w = win_open(window_spec{.style = WS_TEXT,
                                     .x1 = lx(192),
                                     .y1 = ly(104),
                                     .cols = 32,
                                     .rows = 21,
                                     .frame = BOX_FRAME,
                                     .background = COMPARE_BACKGROUND,
                                     .save_under = 255});
    // Nothing has been drawn yet; run_command answers this 0 with its out-of-memory box.
    if (w == nullptr) return 0;
    int16_t best = compare_best();
    eputs_window(w, "Mean Squared Error for Distributions", HEADING_COLOUR, 255);
    win_setcursor(w, 0, 3);
    // Types count from 1 but dist_names from 0, so type 1 prints dist_names[0].
    for (int16_t t = 1; t <= NUM_DIST_TYPES; ++t) {
        double m = fit_table.mse[t];
        // A type without a figure still gets its row, with the name alone.
        if (m == NO_MSE) {
            snprintf(msgbuf, MSGBUF_SIZE, "%-20s", dist_names[t - 1]);
        } else {
            snprintf(msgbuf, MSGBUF_SIZE, "%-20s%-g", dist_names[t - 1], m);
        }
        eputs_window(w, msgbuf, t == best ? BEST_FIT_COLOUR : OTHER_FIT_COLOUR, 0);
    }
    ack_wait(w);
    win_close(&w);
    return 255;
}
