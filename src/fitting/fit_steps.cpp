// The steps of a Fit command that compute, read from the catalogue's row of
// the type: the domain checks, the estimate, the parameter limits and the
// panel's lines; and the histogram of the plot.
//
// Every limit check is written as "the condition that must hold" and
// refused when it does not, so that a parameter that is not a number (an
// estimator meeting a zero divisor, say) is refused as well: every
// comparison with NaN is false.

#include "fitting/fit_steps.h"

#include <cmath>
#include <cstdio>

#include "core/numconv.h"
#include "core/report.h"
#include "data/freq.h"
#include "data/rawlist.h"
#include "machine/console.h"
#include "stats/catalogue.h"
#include "stats/fval.h"

namespace {

const char* const DOMAIN_MESSAGE = "Ignoring data points that are in undefined domains.";

// Whether the histogram's ends lie in a domain.
bool domain_holds(int16_t domain, const struct freq_dist* fd, const dist_params* p) {
    switch (domain) {
        case DOMAIN_NONNEGATIVE:
            return fd->xmin >= 0;
        case DOMAIN_POSITIVE:
            return fd->xmin > 0;
        case DOMAIN_UNIT:
            return fd->xmin >= 0 && fd->xmax <= 1;
        case DOMAIN_FROM_P2:
            return fd->xmin >= p->p2;
        default:
            return true;
    }
}

void check_domain(int16_t domain, const struct freq_dist* fd, const dist_params* p) {
    if (!domain_holds(domain, fd, p)) error_box(DOMAIN_MESSAGE);
}

// The checks before estimation.  255 when the fit goes on, 0 when it stops.
int16_t check_data(const dist_row* row, const struct freq_dist* fd) {
    check_domain(row->data_domain, fd, nullptr);
    if (row->refuse_data != nullptr) {
        const char* refusal = row->refuse_data(fd);
        if (refusal != nullptr) {
            error_box(refusal);
            return 0;
        }
    }
    return 255;
}

// One limit; 255 when it holds, 0 after its message.
int16_t check_limit(const dist_row* row, const param_limit* limit, const dist_params* p) {
    const double v = param_value(p, limit->source);
    switch (limit->kind) {
        case LIMIT_ABOVE:
        case LIMIT_AT_LEAST:
            if (limit->kind == LIMIT_ABOVE ? v > limit->bound : v >= limit->bound) return 255;
            snprintf(msgbuf, MSGBUF_SIZE, "Can't fit %s Dist: %s = %g must be greater than %s.",
                     row->name, limit->letter, v, limit->bound_text);
            break;
        case LIMIT_IN_UNIT:
            if (v > 0 && v < 1) return 255;
            snprintf(msgbuf, MSGBUF_SIZE, "Can't fit %s Dist: %s = %g must be in interval [0,1]",
                     row->name, limit->letter, v);
            break;
        case LIMIT_ABOVE_P1:
            if (p->p1 < v) return 255;
            snprintf(msgbuf, MSGBUF_SIZE, "Can't fit %s Dist: %s=%g must be greater than %g=%s.",
                     row->name, limit->letter, v, p->p1, "a");
            break;
        default:
            return 255;
    }
    error_box(msgbuf);
    return 0;
}

// The checks after estimation, in their order.  255 when the parameters
// can be drawn, 0 after the message of the first that fails.
int16_t check_parameters(const dist_row* row, const struct freq_dist* fd,
                         const fit_table_rec* table) {
    const dist_params p = dist_params_of(row->type, table);
    for (const param_limit& limit : row->limits) {
        if (check_limit(row, &limit, &p) == 0) return 0;
    }
    check_domain(row->fitted_domain, fd, &p);
    return 255;
}

// The bin count of the "Number of Bins:" text as makebins takes it.  A count
// beyond the 16-bit range is refused here rather than cut to 16 bits, which
// would build a histogram the user never asked for; a count below it is
// passed on as the most negative one, which makebins refuses as it refuses
// every count below 1.
int16_t read_bin_count(int16_t* numbins) {
    const int32_t asked = text_to_long(bins_text);
    if (asked > INT16_MAX) {
        std::snprintf(msgbuf, MSGBUF_SIZE, "Number of bins must be at most %d.", INT16_MAX);
        error_box(msgbuf);
        return 0;
    }
    *numbins = asked < INT16_MIN ? INT16_MIN : static_cast<int16_t>(asked);
    return 255;
}

// The histogram of raw_list: the histogram built before goes, whether or
// not the new one could be built, unless memory ran out (makebins rings the
// bell then, and only then): that one stays, and *no_memory says so.
int16_t build_histogram(int16_t mode, int16_t* numbins, bool* no_memory) {
    struct freq_dist* before = freq_dist;
    freq_dist = nullptr;
    const uint64_t bells = machine::console_bell_count();
    if (read_bin_count(numbins) != 0 && makebins(raw_list, &freq_dist, numbins, mode) != 0) {
        free_freq_dist(&before);
        return 255;
    }
    if (machine::console_bell_count() == bells) {
        free_freq_dist(&before);
        return 0;
    }
    freq_dist = before;
    *no_memory = true;
    return 0;
}

}  // namespace

int16_t fit_estimate(int16_t type, struct freq_dist* fd, fit_table_rec* table) {
    const dist_row* row = dist_row_of(type);
    if (row == nullptr) return 0;
    if (fd != nullptr && check_data(row, fd) == 0) return 0;
    if (row->estimate(fd, table) == 0) return 0;
    return check_parameters(row, fd, table);
}

int16_t fit_panel(int16_t type, const fit_table_rec* table, panel_item* lines, uint16_t* mse_row) {
    const dist_row* row = dist_row_of(type);
    if (row == nullptr) return 0;
    const dist_params p = dist_params_of(type, table);
    int16_t count = 0;
    for (const dist_parameter& line : row->parameters) {
        if (line.letter == nullptr) continue;
        // A value that may lie beyond the range of a double (the Weibull's
        // rate) is written from its logarithm there.
        const double log_value =
            count == 0 && row->first_log_value != nullptr ? row->first_log_value(&p) : std::nan("");
        lines[count] = {line.row, line.letter, param_value(&p, line.source), log_value};
        ++count;
    }
    lines[count++] = {row->mag_row, "mag", table->mag[type], std::nan("")};
    *mse_row = row->mse_row;
    return count;
}

int16_t compare_choice(const fit_table_rec* table) {
    int16_t best = 0;
    for (int16_t t = 1; t <= NUM_DIST_TYPES; ++t) {
        const double m = table->mse[t];
        if (m == NO_MSE) continue;
        if (best == 0 || m < table->mse[best]) best = t;
    }
    return best;
}

int16_t plot_histogram(int16_t mode, bool auto_range, double* min_x, double* max_x,
                       bool* no_memory) {
    if (raw_list == nullptr) {
        error_box("There is no data to plot.");
        return 0;
    }
    if (mode == PLOT_SAME) mode = freq_dist != nullptr ? freq_dist->kind : PLOT_CONTINUOUS;

    int16_t numbins = 0;
    if (build_histogram(mode, &numbins, no_memory) == 0) return 0;
    std::snprintf(msgbuf, MSGBUF_SIZE, "%d", numbins);
    set_field_text(bins_text, msgbuf);
    if (!auto_range) return 255;

    const struct freq_dist* fd = freq_dist;
    const double range = fd->xmax - fd->xmin;
    *min_x = fd->xmin - 0.2 * range;
    *max_x = fd->xmax + 0.1 * range;
    if (!std::isfinite(*max_x - *min_x)) {
        // The margins take the plotted range past the largest double;
        // there is no plot, so nothing is left to fit either.
        std::snprintf(msgbuf, MSGBUF_SIZE, "The data range from %g to %g is too wide to plot.",
                      fd->xmin, fd->xmax);
        error_box(msgbuf);
        free_freq_dist(&freq_dist);
        return 0;
    }
    return 255;
}
