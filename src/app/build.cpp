// Build > Estimate...: a sample built from five expert estimates (the
// sample itself is drawn by stats/custom).  The sample replaces the loaded
// data and is plotted as a four-bin histogram, after which it is data like
// any file.
//
//   estimate_custom      the command, in the order the user meets it
//   room for estimates   what leaves the draws room, what a field can take
//   ask_range ...        the three dialogs with their validation loops

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/plot.h"
#include "app/program.h"
#include "core/colours.h"
#include "core/numconv.h"
#include "core/report.h"
#include "core/state.h"
#include "data/decimal_chars.h"
#include "data/freq.h"
#include "data/rawlist.h"
#include "gfx/axes.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "gfx/world.h"
#include "stats/custom.h"
#include "ui/dialog.h"

namespace {

constexpr int16_t DLG_RANGE = 4;
constexpr int16_t DLG_MEDIAN = 5;
constexpr int16_t DLG_POINTS = 6;
constexpr int16_t CUSTOM_BINS = 4;
constexpr int16_t X_SCALE = 1;

// A short vertical tick rising from the bottom edge of the graph over 3 % of
// its world height: the mark of an accepted estimate.
void mark_estimate(double value) {
    window* g = graph_window;
    if (g == nullptr) return;
    const double height = g->wy_max - g->wy_min;
    win_line(g, value, g->wy_min, value, g->wy_min + 0.03 * height, MARK_COLOUR);
}

// ---- room for the estimates ----------------------------------------------------

// A draw is kept only strictly inside its interval, so each of the four
// intervals must hold a double between its ends: an indicator point stands
// at least two doubles from both ends of its half of the range, and the
// median, to leave room for such a point on each side, four doubles from
// both ends of the range.  Closer estimates would have every draw dropped.
constexpr int POINT_ROOM = 2;

// The double `steps` doubles above x (below for a negative count).
double doubles_from(double x, int steps) {
    const double toward = steps > 0 ? HUGE_VAL : -HUGE_VAL;
    for (int i = 0; i < std::abs(steps); ++i) x = std::nextafter(x, toward);
    return x;
}

// The longest text the field takes; a field missing from the set (which
// then cannot be shown either) is taken as one of 80 characters.
size_t field_chars(int16_t dialog_id, int16_t field) {
    const size_t chars = dialog_text_limit(dialog_id, field);
    return chars != 0 ? chars : static_cast<size_t>(FIELD_TEXT_LEN);
}

// The next value after *digits digits that can be typed into a field of
// `chars` characters and lies in [a, b]: the middle of [a, b] written with
// ever more significant digits.  255 with the value stored and *digits
// moved on; 0 when no further text of up to 17 digits lies inside.
int16_t typeable_in(double a, double b, size_t chars, int* digits, double* value) {
    if (!(a <= b)) return 0;
    const double middle = a / 2 + b / 2;
    while (*digits < 17) {
        ++*digits;
        char text[40];
        std::snprintf(text, sizeof text, "%.*g", *digits, middle);
        if (std::strlen(text) > chars) continue;
        const double v = text_to_double(text);
        if (a <= v && v <= b) {
            *value = v;
            return 255;
        }
    }
    return 0;
}

// Whether an indicator point that leaves the draws room on both of its
// sides can be typed into its field between lo and hi.
bool point_fits(double lo, double hi, size_t chars) {
    int digits = 0;
    double v = 0.0;
    return typeable_in(doubles_from(lo, POINT_ROOM), doubles_from(hi, -POINT_ROOM), chars, &digits,
                       &v) != 0;
}

bool lower_point_fits(const estimates* e, double median) {
    return point_fits(e->min, median, field_chars(DLG_POINTS, 0));
}

bool upper_point_fits(const estimates* e, double median) {
    return point_fits(median, e->max, field_chars(DLG_POINTS, 1));
}

// Whether the median dialog can be answered at all: some median that can
// be typed into its field leaves room for both indicator points.
bool median_fits(const estimates* e) {
    const double a = doubles_from(e->min, 2 * POINT_ROOM);
    const double b = doubles_from(e->max, -2 * POINT_ROOM);
    const size_t chars = field_chars(DLG_MEDIAN, 0);
    int digits = 0;
    double v = 0.0;
    while (typeable_in(a, b, chars, &digits, &v) != 0) {
        if (lower_point_fits(e, v) && upper_point_fits(e, v)) return true;
    }
    return false;
}

// A number in the messages about room: the shortest text that reads back
// as the same double, so that neighbouring doubles are told apart.
struct number_text {
    char text[32];
};

number_text exact(double v) {
    number_text t{};
    const std::to_chars_result r = shortest_to_chars(t.text, t.text + sizeof t.text - 1, v);
    *r.ptr = '\0';
    return t;
}

// Each dialog is run again until its values hold.  A dialog that cannot be
// shown at all (no memory for its windows) would make the loop ask forever
// without the user ever seeing a question, so the command gives up instead.
int16_t ask_range(estimates* e) {
    for (;;) {
        if (do_dialog(DLG_RANGE) == nullptr) return 0;
        e->min = text_to_double(range_min_text);
        e->max = text_to_double(range_max_text);
        if (e->min < e->max) return 255;
        error_boxf("Minimum = %g must be less than the maximum = %g", e->min, e->max);
    }
}

int16_t ask_median(estimates* e) {
    for (;;) {
        if (do_dialog(DLG_MEDIAN) == nullptr) return 0;
        e->median = text_to_double(median_text);
        if (!(e->min < e->median && e->median < e->max)) {
            error_boxf("Median = %g must be within interval [%g, %g]", e->median, e->min, e->max);
            continue;
        }
        const bool lower_room = lower_point_fits(e, e->median);
        if (lower_room && upper_point_fits(e, e->median)) return 255;
        error_boxf(
            "Median = %s leaves no room for an indicator point and points drawn between it "
            "and %s.",
            exact(e->median).text, exact(lower_room ? e->max : e->min).text);
    }
}

// 255 when the point leaves the draws room on both of its sides; else 0
// after the message naming the end it stands too close to.
int16_t check_point_room(double point, double lo, double hi) {
    double end = 0.0;
    if (!(doubles_from(lo, POINT_ROOM) <= point)) {
        end = lo;
    } else if (!(point <= doubles_from(hi, -POINT_ROOM))) {
        end = hi;
    } else {
        return 255;
    }
    error_boxf("Indicator point %s leaves no room for points drawn between it and %s.",
               exact(point).text, exact(end).text);
    return 0;
}

int16_t ask_points(estimates* e) {
    for (;;) {
        if (do_dialog(DLG_POINTS) == nullptr) return 0;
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
        const bool lower_room = lower_ok && check_point_room(e->lower, e->min, e->median) != 0;
        const bool upper_room = upper_ok && check_point_room(e->upper, e->median, e->max) != 0;
        if (lower_room && upper_room) return 255;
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

// The command after its first steps: the estimates, the points and the new
// data with their plot.  255 when they are plotted; 0 when it ended early,
// with the data as they were unless the plot itself failed.
int16_t make_custom() {
    estimates e = {};
    for (;;) {
        if (ask_range(&e) == 0) return 0;
        if (scale_for_range(&e) == 0) return 0;
        win_dscales(graph_window, SCALE_COLOUR, X_SCALE);
        mark_estimate(e.min);
        mark_estimate(e.max);
        if (median_fits(&e)) break;
        // The median dialog would refuse every entry: the range has to
        // change, and its marks go with it.
        error_boxf("Range [%s, %s] is too narrow for the median and the indicator points.",
                   exact(e.min).text, exact(e.max).text);
        win_clear(graph_window, SCREEN_BACKGROUND);
    }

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
    if (custom_count == 0) {
        win_close(&status);
        error_box("No generated point lies inside its interval; the data are kept.");
        return 0;
    }
    // The new list is built before the old one goes, so that a command that
    // cannot finish leaves the data it found; the old one goes only once
    // the new one is plotted, or could not be plotted for a reason the plot
    // gave (the new data are then loaded as any file would be).
    raw_node* head = nullptr;
    if (build_list(&head) == 0) {
        win_close(&status);
        return 0;
    }
    raw_node* before = raw_list;
    char file_before[FILE_NAME_SIZE];
    char bins_before[FIELD_TEXT_SIZE];
    std::memcpy(file_before, current_file, sizeof file_before);
    std::memcpy(bins_before, bins_text, sizeof bins_before);
    raw_list = head;
    set_field_text(current_file, "");
    win_close(&status);

    std::snprintf(msgbuf, MSGBUF_SIZE, "%d", CUSTOM_BINS);
    set_field_text(bins_text, msgbuf);
    const int32_t shortages = memory_shortages();
    const int16_t plotted = replot_data(PLOT_CONTINUOUS);
    if (memory_shortages() != shortages) {
        // No memory to plot them: the data found stay, as at every early end.
        free_raw_list(&raw_list);
        raw_list = before;
        std::memcpy(current_file, file_before, sizeof file_before);
        std::memcpy(bins_text, bins_before, sizeof bins_before);
        return 0;
    }
    free_raw_list(&before);
    return plotted != 0 ? 255 : 0;
}

}  // namespace

int16_t estimate_custom() {
    win_clear(param_window, SCREEN_BACKGROUND);
    win_clear(graph_window, SCREEN_BACKGROUND);
    info_field(INFO_FILE_ROW, "");
    info_field(INFO_FIT_ROW, "");
    // Every fit made so far belongs to data that are about to go, and the
    // histogram has left the screen: neither Fit nor Compare may use them.
    free_freq_dist(&freq_dist);
    void_fits();
    const int16_t result = make_custom();
    // A command that ended before the data were replaced leaves them with
    // the name of their file.
    info_field(INFO_FILE_ROW, current_file);
    return result;
}
