// The data plot, the fitted curve over it and the graph's titles.
//
//   plot_data     builds the histogram of raw_list and draws it in the graph
//                 window: scale, axes, tick scales, bars, the mean mark, and
//                 the mean and variance lines of the parameter panel
//   replot_data   the same after clearing the graph window, as the commands
//                 plot; both put everything back when memory runs out
//   win_func      the curve of a fitted distribution over a window's range
//   plot_titles   title, subtitle and the two axis labels
//   show_fit_marks  the Fit menu's marks of the types fitted for the
//                 histogram plotted

#include "app/plot.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/program.h"
#include "core/colours.h"
#include "core/numconv.h"
#include "core/report.h"
#include "core/state.h"
#include "data/freq.h"
#include "gfx/axes.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "gfx/world.h"
#include "stats/catalogue.h"
#include "stats/fval.h"
#include "ui/menu.h"

namespace {

constexpr int16_t CENTRE = 255;

// The rows of the parameter panel that carry the sample figures.
constexpr uint16_t MEAN_ROW = 18;
constexpr uint16_t VARIANCE_ROW = 19;

constexpr uint16_t YLABEL_ROWS = 40;

// What the plot could not do when memory runs out: "Not enough memory to ...".
const char* const PLOT_WHAT = "plot the data";

// Formats an automatic scale value into msgbuf and copies it into a field
// text.  The plot reads the text back, so it carries as many significant
// digits as keep what it reads as on the far side of `limit` from the data
// (below it for a minimum, above it for a maximum): the six of "%-g" for
// the ranges of most data, up to the seventeen that give the double back
// exactly for data whose spread is tiny beside their size.
void set_scale_text(char* field, double value, double limit, bool below) {
    for (int digits = 6; digits <= 17; ++digits) {
        std::snprintf(msgbuf, MSGBUF_SIZE, "%-.*g", digits, value);
        const double back = text_to_double(msgbuf);
        if (below ? back < limit : back > limit) break;
    }
    set_field_text(field, msgbuf);
}

// The label "mean" under the mean mark, placed like an x tick label of four
// characters.  Left out when its point has no 16-bit pixel.
void draw_mean_label(const window* w, double mean) {
    int16_t px = 0;
    int16_t py = 0;
    if (x_label_point(w, mean, 4, &px, &py) == 0) return;
    std::snprintf(msgbuf, MSGBUF_SIZE, "%s", "mean");
    eputs_screen(msgbuf, px, py, 80, MARK_COLOUR, 0);
}

// plot_data's steps; *no_memory when the histogram could not be built for
// want of memory (the histogram is the one of before then; the fits that
// makebins forgot for a new bin count are the caller's to put back).
int16_t plot_steps(int16_t mode, bool* no_memory) {
    double min_x = 0.0;
    double max_x = 0.0;
    if (plot_histogram(mode, auto_scale != 0, &min_x, &max_x, no_memory) == 0) return 0;
    const struct freq_dist* fd = freq_dist;
    if (auto_scale != 0) {
        set_scale_text(scale_min_x, min_x, fd->xmin, true);
        set_scale_text(scale_min_y, -0.1 * fd->ymax, 0.0, true);
        set_scale_text(scale_max_x, max_x, fd->xmax, false);
        set_scale_text(scale_max_y, fd->ymax + 0.1 * fd->ymax, fd->ymax, false);
    }

    // Automatic values too are read back from their texts, so the plot
    // shows exactly the range the Manual Scale dialog would offer.
    if (scale_grafwin(graph_window, text_to_double(scale_min_x), text_to_double(scale_min_y),
                      text_to_double(scale_max_x), text_to_double(scale_max_y)) == 0) {
        error_box("Bad window scale for scale_grafwin()");
        return 0;
    }

    window* w = graph_window;
    win_axes(w, AXES_COLOUR);
    win_dscales(w, SCALE_COLOUR, 1);
    win_dscales(w, SCALE_COLOUR, 2);

    for (const freq_bin* bin = fd->bins; bin != nullptr; bin = bin->next) {
        if (bin->count > 0) {
            win_rect(w, bin->lo, bin->count, bin->lo + fd->bin_width, 0.0, HISTOGRAM_BAR_COLOUR, 0);
            win_point(w, bin->x, bin->count, MARK_COLOUR);
        }
    }

    if (w->x_per_px == 0 || w->y_per_px == 0) return 0;

    const double wy = w->wy_max - w->wy_min;
    win_line(w, fd->mean, w->wy_min, fd->mean, w->wy_min + 0.03 * wy, MARK_COLOUR);
    draw_mean_label(w, fd->mean);

    win_setcursor(param_window, 0, MEAN_ROW);
    std::snprintf(msgbuf, MSGBUF_SIZE, "mean = %-g", fd->mean);
    eputs_window(param_window, msgbuf, PANEL_TEXT_COLOUR, 0);
    win_setcursor(param_window, 0, VARIANCE_ROW);
    char figure[40];
    format_g_wide(figure, sizeof figure, fd->variance, fd->log_variance);
    std::snprintf(msgbuf, MSGBUF_SIZE, "variance = %s", figure);
    eputs_window(param_window, msgbuf, PANEL_TEXT_COLOUR, 0);
    return 255;
}

// Plots the data, the graph cleared first when asked; when memory runs out
// on the way, the screen, the histogram and the fits are put back as they
// were before the box says so.
int16_t plot_kept(int16_t mode, bool clear_first) {
    kept_state kept;
    if (keep_state(&kept) == 0) {
        no_memory_box(PLOT_WHAT);
        return 0;
    }
    if (clear_first) win_clear(graph_window, SCREEN_BACKGROUND);
    bool no_memory = false;
    const int16_t plotted = plot_steps(mode, &no_memory);
    if (!no_memory) {
        drop_kept_state(&kept);
        return plotted;
    }
    put_back_state(&kept);
    no_memory_box(PLOT_WHAT);
    return 0;
}

}  // namespace

int16_t plot_data(int16_t mode) {
    return plot_kept(mode, false);
}

int16_t replot_data(int16_t mode) {
    return plot_kept(mode, true);
}

int16_t win_func(window* w, int16_t type, fit_table_rec* table, int16_t colour) {
    if (w == nullptr) return no_window("win_func()");
    if (w->x_per_px == 0 || w->y_per_px == 0) return 0;

    const dist_row* row = dist_row_of(type);
    const bool discrete = row != nullptr && row->discrete;
    double x = 0.0;
    double step = 0.0;
    if (discrete) {
        int16_t start = 0;
        // A range that starts beyond the 16-bit integers has no integer
        // values a discrete distribution of this program can take.
        if (trunc_i16(w->wx_min, &start) == 0) return 255;
        x = start;
        step = 1.0;
    } else {
        x = w->wx_min;
        step = w->x_per_px;
    }

    double fx = 0.0;
    double fnext = 0.0;
    int16_t valid_x = fval(type, x, table, 0, &fx);
    double next_x = x + step;
    int16_t valid_next = fval(type, next_x, table, 0, &fnext);

    // Discrete values are 16-bit integers, so the dashes stop there even when
    // the window reaches much further.
    constexpr double DISCRETE_END = INT16_MAX;
    while (x < w->wx_max) {
        if (discrete) {
            if (x > DISCRETE_END) break;
            if (valid_x != 0) win_line(w, x - 0.1, fx, x + 0.1, fx, colour);
        } else if (valid_x != 0 && valid_next != 0) {
            win_line(w, x, fx, next_x, fnext, colour);
        }
        // A step too small to move x (a window far narrower than the
        // spacing of doubles near it) ends the curve.
        if (next_x == x) break;
        x = next_x;
        fx = fnext;
        valid_x = valid_next;
        next_x = x + step;
        valid_next = fval(type, next_x, table, 0, &fnext);
    }
    return 255;
}

int16_t plot_titles() {
    win_clear(title_window, SCREEN_BACKGROUND);
    win_setcursor(title_window, 0, 0);
    eputs_window(title_window, graph_title, TITLE_COLOUR, CENTRE);
    eputs_window(title_window, graph_subtitle, TITLE_COLOUR, CENTRE);

    win_clear(xlabel_window, SCREEN_BACKGROUND);
    win_setcursor(xlabel_window, 0, 0);
    eputs_window(xlabel_window, x_label, TITLE_COLOUR, CENTRE);

    // The y label stands vertically, one character a row, centred in the
    // window's 40 rows; what would fall below the last row is not shown.
    win_clear(ylabel_window, SCREEN_BACKGROUND);
    const size_t n = std::strlen(y_label);
    const uint16_t first = n > YLABEL_ROWS ? 0 : static_cast<uint16_t>((YLABEL_ROWS - n) / 2);
    for (size_t i = 0; i < n && first + i < YLABEL_ROWS; ++i) {
        const char one[2] = {y_label[i], '\0'};
        win_setcursor(ylabel_window, 0, static_cast<uint16_t>(first + i));
        eputs_window(ylabel_window, one, TITLE_COLOUR, CENTRE);
    }
    return 255;
}

void show_fit_marks() {
    uncheck_all(main_menubar, Fit::number);
    // Item i of the Fit menu is the distribution of code i + 1.
    for (int16_t t = DT_RECTANGULAR; t <= DT_GEOMETRIC; ++t) {
        if (fit_table.fitted[t] == -1) {
            check_item(main_menubar, Fit::number, static_cast<int16_t>(t - 1));
        }
    }
}
