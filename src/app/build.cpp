// Build > Estimate...: a sample built from five expert estimates (the
// sample itself is drawn by dist/custom).  The sample replaces the loaded
// data and is plotted as a four-bin histogram, after which it is data like
// any file.
//
//   estimate_custom      the command, in the order the user meets it
//   ask_range ...        the three dialogs with their validation loops

#include <cmath>
#include <cstdio>

#include "app/plot.h"
#include "app/program.h"

#include "core/report.h"
#include "core/numconv.h"
#include "core/state.h"
#include "data/freq.h"
#include "data/rawlist.h"
#include "gfx/axes.h"
#include "dist/custom.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "gfx/world.h"
#include "ui/dialog.h"

namespace {

constexpr int16_t kDlgRange = 4;
constexpr int16_t kDlgMedian = 5;
constexpr int16_t kDlgPoints = 6;
constexpr int16_t kCustomBins = 4;
constexpr int16_t kTickColour = 15;
constexpr int16_t kScaleColour = 3;
constexpr int16_t kXScale = 1;

// A short vertical tick rising from the bottom edge of the graph over 3 % of
// its world height: the mark of an accepted estimate.
void mark_estimate(double value) {
    window* g = graph_window;
    if (g == nullptr) return;
    const double height = g->wy_max - g->wy_min;
    win_line(g, value, g->wy_min, value, g->wy_min + 0.03 * height, kTickColour);
}

// Each dialog is run again until its values hold.  A dialog that cannot be
// shown at all (no memory for its windows) would make the loop ask forever
// without the user ever seeing a question, so the command gives up instead.
int16_t ask_range(estimates* e) {
    for (;;) {
        if (do_dialog(kDlgRange) == nullptr) return 0;
        e->min = text_to_double(range_min_text);
        e->max = text_to_double(range_max_text);
        if (e->min < e->max) return 255;
        error_boxf("Minimum = %g must be less than the maximum = %g", e->min, e->max);
    }
}

int16_t ask_median(estimates* e) {
    for (;;) {
        if (do_dialog(kDlgMedian) == nullptr) return 0;
        e->median = text_to_double(median_text);
        if (e->min < e->median && e->median < e->max) return 255;
        error_boxf("Median = %g must be within interval [%g, %g]", e->median, e->min, e->max);
    }
}

int16_t ask_points(estimates* e) {
    for (;;) {
        if (do_dialog(kDlgPoints) == nullptr) return 0;
        e->lower = text_to_double(lower_point_text);
        e->upper = text_to_double(upper_point_text);
        const bool lower_ok = e->min < e->lower && e->lower < e->median;
        const bool upper_ok = e->median < e->upper && e->upper < e->max;
        if (!lower_ok) {
            error_boxf("Indicator point %g must be within interval [%g, %g]", e->lower, e->min,
                       e->median);
        }
        if (!upper_ok) {
            error_boxf("Indicator point %g must be within interval [%g, %g]", e->upper, e->median,
                       e->max);
        }
        if (lower_ok && upper_ok) return 255;
    }
}

// The graph spans a fifth of the range more on the left and a tenth more on
// the right.  A range so wide that this span overflows a double cannot be
// drawn, and is refused like any other scale the graph window cannot take.
int16_t scale_for_range(const estimates* e) {
    const double range = e->max - e->min;
    const double x_min = e->min - 0.2 * range;
    const double x_max = e->max + 0.1 * range;
    const bool drawable = std::isfinite(x_min) && std::isfinite(x_max);
    if (!drawable || scale_grafwin(graph_window, x_min, 0.0, x_max, 10.0) == 0) {
        error_box("Bad window scale for scale_grafwin()");
        return 0;
    }
    return 255;
}

}  // namespace

int16_t estimate_custom() {
    win_clear(param_window, 0);
    win_clear(graph_window, 0);
    info_field(INFO_FILE_ROW, "");
    info_field(INFO_FIT_ROW, "");
    // Every fit made so far belongs to data that are about to go.
    void_fits();
    show_fit_marks();

    estimates e = {};
    if (ask_range(&e) == 0) return 0;
    if (scale_for_range(&e) == 0) return 0;
    win_dscales(graph_window, kScaleColour, kXScale);
    mark_estimate(e.min);
    mark_estimate(e.max);

    if (ask_median(&e) == 0) return 0;
    mark_estimate(e.median);

    if (ask_points(&e) == 0) return 0;
    mark_estimate(e.lower);
    mark_estimate(e.upper);

    window* status = status_box("Custom distribution points are being generated...");
    if (status == nullptr) {
        bell(3);
        return 0;
    }
    generate_points(&e);

    free_raw_list(&raw_list);
    raw_node* head = nullptr;
    if (build_list(&head) == 0) {
        win_close(&status);
        return 0;
    }
    raw_list = head;
    win_close(&status);

    std::snprintf(msgbuf, MSGBUF_SIZE, "%d", kCustomBins);
    set_field_text(bins_text, msgbuf);
    win_clear(graph_window, 0);
    return plot_data(PLOT_CONTINUOUS) != 0 ? 255 : 0;
}
