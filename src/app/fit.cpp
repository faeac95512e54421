// The Fit commands: estimate a distribution's parameters from the plotted
// data, check them against the distribution's domain, draw the fitted curve
// over the histogram and write the results panel.
//
// Every limit check is written as "the condition that must hold" and
// refused when it does not, so that a parameter that is not a number (an
// estimator meeting a zero divisor, say) is refused as well: every
// comparison with NaN is false.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/plot.h"
#include "app/program.h"
#include "core/colours.h"
#include "core/numconv.h"
#include "core/report.h"
#include "core/state.h"
#include "data/freq.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "machine/console.h"
#include "stats/estimate.h"
#include "stats/fitstat.h"
#include "stats/fval.h"

namespace {

const char* const DOMAIN_MESSAGE = "Ignoring data points that are in undefined domains.";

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

// The message of a lower limit that is not met; always 0 (the fit stops).
int16_t refuse_limit(const char* name, const char* letter, double value, const char* limit) {
    snprintf(msgbuf, MSGBUF_SIZE, "Can't fit %s Dist: %s = %g must be greater than %s.", name,
             letter, value, limit);
    error_box(msgbuf);
    return 0;
}

int16_t refuse_interval(const char* name, double p) {
    snprintf(msgbuf, MSGBUF_SIZE, "Can't fit %s Dist: %s = %g must be in interval [0,1]", name, "p",
             p);
    error_box(msgbuf);
    return 0;
}

void warn_domain() {
    error_box(DOMAIN_MESSAGE);
}

// The checks before estimation.  255 when the fit goes on, 0 when it stops.
int16_t check_data(int16_t t, const struct freq_dist* fd) {
    switch (t) {
        case DT_GAMMA:
        case DT_EXPONENTIAL:
        case DT_CHI_SQUARE:
        case DT_POISSON:
        case DT_GEOMETRIC:
            if (!(fd->xmin >= 0)) warn_domain();
            return 255;
        case DT_LOGNORMAL:
        case DT_WEIBULL:
            if (!(fd->xmin > 0)) warn_domain();
            return 255;
        case DT_BINOMIAL:
            if (!(fd->xmin >= 0)) warn_domain();
            if (!(fd->variance < fd->mean)) {
                error_box("Can't calculate Binomial if mean <= variance.");
                return 0;
            }
            return 255;
        default:
            return 255;
    }
}

// The checks after estimation, in their order.  255 when the parameters
// can be drawn, 0 after the message of the first that fails.
int16_t check_parameters(int16_t t, const struct freq_dist* fd, const fit_table_rec* table) {
    const char* name = dist_names[t - 1];
    double p1 = table->p1[t];
    double p2 = table->p2[t];
    switch (t) {
        case DT_RECTANGULAR:
            if (!(p1 < p2)) {
                snprintf(msgbuf, MSGBUF_SIZE,
                         "Can't fit %s Dist: %s=%g must be greater than %g=%s.", name, "b", p2, p1,
                         "a");
                error_box(msgbuf);
                return 0;
            }
            return 255;
        case DT_GAMMA:
            if (!(p1 > 0)) return refuse_limit(name, "C", p1, "0.0");
            if (!(p2 > 0)) return refuse_limit(name, "r", p2, "0.0");
            return 255;
        case DT_PARETO:
            if (!(p2 > 1)) return refuse_limit(name, "b", p2, "1.0");
            if (!(p1 > 2)) return refuse_limit(name, "a", p1, "2.0");
            if (!(fd->xmin >= p2)) warn_domain();
            return 255;
        case DT_F:
            if (!(p2 >= 4)) return refuse_limit(name, "n", p2, "4.0");
            if (!(p1 > 1)) return refuse_limit(name, "m", p1, "1.0");
            if (!(fd->xmin >= 0)) warn_domain();
            return 255;
        case DT_BETA:
            if (!(p1 >= 0)) return refuse_limit(name, "a", p1, "0.0");
            if (!(p2 >= 0)) return refuse_limit(name, "b", p2, "0.0");
            if (!(fd->xmin >= 0 && fd->xmax <= 1)) warn_domain();
            return 255;
        case DT_EXPONENTIAL:
        case DT_POISSON:
            if (!(p1 > 0)) return refuse_limit(name, "C", p1, "0.0");
            return 255;
        case DT_CHI_SQUARE:
            if (!(p1 >= 0)) return refuse_limit(name, "k", p1, "0.0");
            return 255;
        case DT_T:
            if (!(p1 >= 2)) return refuse_limit(name, "k", p1, "2.0");
            return 255;
        case DT_BINOMIAL:
            if (!(p1 > 0 && p1 < 1)) return refuse_interval(name, p1);
            if (!(p2 > 0)) return refuse_limit(name, "n", p2, "0.0");
            return 255;
        case DT_GEOMETRIC:
            if (!(p1 > 0 && p1 < 1)) return refuse_interval(name, p1);
            return 255;
        default:
            return 255;
    }
}

// The results panel of each type: its parameter lines, then the rows of the
// "mag" and "mse" lines.
enum panel_source : int16_t { SRC_NONE, SRC_P1, SRC_P2, SRC_P3, SRC_Q };

struct panel_entry {
    uint16_t row;
    const char* letter;
    int16_t source;
};

struct panel_layout {
    panel_entry lines[3];
    uint16_t mag_row;
    uint16_t mse_row;
};

constexpr panel_entry NO_LINE = {0, nullptr, SRC_NONE};

const panel_layout PANELS[19] = {
    {{NO_LINE, NO_LINE, NO_LINE}, 0, 0},
    {{{1, "a", SRC_P1}, {3, "b", SRC_P2}, NO_LINE}, 5, 7},           // Rectangular
    {{{1, "a", SRC_P1}, {3, "b", SRC_P2}, {5, "m", SRC_P3}}, 7, 9},  // Triangular
    {{{1, "u", SRC_P1}, {3, "s", SRC_P2}, NO_LINE}, 5, 7},           // Normal
    {{{1, "C", SRC_P1}, {3, "r", SRC_P2}, NO_LINE}, 5, 7},           // Gamma
    {{{1, "a", SRC_P1}, {3, "b", SRC_P2}, NO_LINE}, 5, 7},           // Pareto
    {{{1, "m", SRC_P1}, {3, "n", SRC_P2}, NO_LINE}, 5, 7},           // F
    {{{1, "a", SRC_P1}, {3, "b", SRC_P2}, NO_LINE}, 5, 7},           // Beta
    {{{1, "m", SRC_P1}, {3, "r", SRC_P2}, NO_LINE}, 5, 7},           // Lognormal
    {{{1, "C", SRC_P1}, NO_LINE, NO_LINE}, 5, 7},                    // Exponential
    {{{1, "a", SRC_P1}, {3, "b", SRC_P2}, NO_LINE}, 5, 7},           // Double Exp.
    {{{1, "a", SRC_P1}, {3, "b", SRC_P2}, NO_LINE}, 5, 7},           // Gumbel
    {{{1, "k", SRC_P1}, NO_LINE, NO_LINE}, 5, 7},                    // Chi-square
    {{{1, "a", SRC_P1}, {3, "b", SRC_P2}, NO_LINE}, 5, 7},           // Logistic
    {{{1, "k", SRC_P1}, NO_LINE, NO_LINE}, 5, 7},                    // t
    {{{1, "a", SRC_P1}, {3, "b", SRC_P2}, NO_LINE}, 5, 7},           // Weibull
    {{{1, "n", SRC_P2}, {3, "p", SRC_P1}, {5, "q", SRC_Q}}, 7, 9},   // Binomial
    {{{1, "C", SRC_P1}, NO_LINE, NO_LINE}, 5, 7},                    // Poisson
    {{{1, "p", SRC_P1}, {3, "q", SRC_Q}, NO_LINE}, 7, 9},            // Geometric
};

double panel_source_value(int16_t t, int16_t source, const fit_table_rec* table) {
    switch (source) {
        case SRC_P1:
            return table->p1[t];
        case SRC_P2:
            return table->p2[t];
        case SRC_P3:
            return table->p3[t];
        default:
            return 1.0 - table->p1[t];
    }
}

}  // namespace

void forget_fit_results() {
    if (param_window != nullptr) win_clear(param_window, SCREEN_BACKGROUND);
    if (info_window != nullptr) info_field(INFO_FIT_ROW, "");
}

int16_t fit_panel(int16_t t, const fit_table_rec* table, panel_item* lines, uint16_t* mse_row) {
    if (t < DT_RECTANGULAR || t > DT_GEOMETRIC) return 0;
    const panel_layout* layout = &PANELS[t];
    int16_t count = 0;
    for (const panel_entry& line : layout->lines) {
        if (line.letter == nullptr) continue;
        const double value = panel_source_value(t, line.source, table);
        // The Weibull's rate may lie beyond the range of a double; the
        // scale in the p3 row holds it then.
        const double log_value = t == DT_WEIBULL && count == 0
                                     ? weibull_log_rate(table->p1[t], table->p2[t], table->p3[t])
                                     : std::nan("");
        lines[count] = {line.row, line.letter, value, log_value};
        ++count;
    }
    lines[count++] = {layout->mag_row, "mag", table->mag[t], std::nan("")};
    *mse_row = layout->mse_row;
    return count;
}

namespace {

// fit_distribution's steps, for a type in range.
int16_t fit_steps(int16_t t) {
    info_field(INFO_FIT_ROW, dist_names[t - 1]);
    win_clear(param_window, SCREEN_BACKGROUND);

    bool fitted = false;
    if (freq_dist == nullptr || check_data(t, freq_dist)) {
        const int16_t estimated = estimate(t, freq_dist, &fit_table);
        show_fit_marks();
        if (estimated && check_parameters(t, freq_dist, &fit_table) &&
            win_func(graph_window, t, &fit_table, CURVE_COLOUR)) {
            fitted = true;
        }
    }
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
