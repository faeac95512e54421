// The frequency distribution: the histogram of the sorted observations with
// its summary figures, built in two walks over the list into one block of
// bins; and the sample mean and variance.
#include "data/freq.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/numconv.h"
#include "core/report.h"
#include "core/state.h"
#include "data/blocks.h"
#include "data/rawlist.h"
#include "machine/memory.h"

namespace {

constexpr int16_t KIND_CONTINUOUS = 2;

// What the program shows of the fits, told when they are forgotten.
void (*fits_shown)() = nullptr;

void fits_forgotten() {
    if (fits_shown != nullptr) fits_shown();
}

// Discrete data are counted in 16-bit integers; a value whose rounded
// integer does not fit has no bin, and the build is refused rather than
// letting the integer wrap into some other bin.
int16_t round_discrete(double v, double* out) {
    int16_t r = 0;
    if (round_i16(v, &r) == 0) {
        std::snprintf(msgbuf, MSGBUF_SIZE,
                      "Discrete value %g is outside the range -32768 to 32767.", v);
        error_box(msgbuf);
        return 0;
    }
    *out = r;
    return 255;
}

// The mean of values whose plain sum overflowed: each value is divided by a
// power of two above their count before it is added, so that the sum stays
// within the range of a double, and the quotient is scaled back.  Dividing
// by a power of two is exact, except for values so small beside the one
// that overflowed the sum that they cannot matter.
double scaled_mean(const raw_node* first, size_t n) {
    const int shift = std::ilogb(static_cast<double>(n)) + 1;
    double sum = 0.0;
    for (const raw_node* p = first; p != nullptr; p = p->next) sum += std::ldexp(p->value, -shift);
    return std::ldexp(sum / static_cast<double>(n), shift);
}

// The variance of n values about their mean, with its natural logarithm,
// for values whose squared deviations leave the range of a double (spreads
// beyond about 1e154 or below about 1e-154): each deviation is divided by a
// power of two near the largest before it is squared.  The variance itself
// may still lie beyond the range; its logarithm does not.
void scaled_variance(const raw_node* first, double mean, size_t n, double* variance,
                     double* log_variance) {
    double largest = 0.0;
    for (const raw_node* p = first; p != nullptr; p = p->next) {
        largest = std::fmax(largest, std::fabs(p->value - mean));
    }
    if (largest == 0.0) {
        *variance = 0.0;
        *log_variance = -HUGE_VAL;
        return;
    }
    const double unit = std::ldexp(1.0, std::ilogb(largest));
    double sum = 0.0;
    for (const raw_node* p = first; p != nullptr; p = p->next) {
        const double d = (p->value - mean) / unit;
        sum += d * d;
    }
    const double v = sum / static_cast<double>(n - 1);
    *variance = v * unit * unit;
    *log_variance = std::log(v) + 2.0 * std::log(unit);
}

// Gives up a build: releases the record and its bins and closes the box.
int16_t give_up(struct freq_dist* fd, freq_bin* bins, window** status) {
    if (bins != nullptr) pool_drop(&freq_bin_pool, bins);
    if (fd != nullptr) sys_release(fd, sizeof(struct freq_dist));
    close_status_box(status);
    return 0;
}

}  // namespace

void void_fits() {
    for (int t = 1; t <= NUM_DIST_TYPES; ++t) {
        fit_table.mse[t] = -1.0;
        fit_table.fitted[t] = 0.0;
    }
    fits_forgotten();
}

void install_fits_forgotten(void (*shown)()) {
    fits_shown = shown;
}

int16_t makebins(raw_node* first, struct freq_dist** place, int16_t* numbins, int16_t kind) {
    // The fits of another bin count go before the status box is opened:
    // their results leave the panel, which the box partly covers and would
    // put back as it was when it closes.
    if (*numbins != last_numbins) void_fits();
    window* status = status_box("Frequency distribution being built...");
    if (status == nullptr) {
        bell(3);
        return 0;
    }
    last_numbins = *numbins;
    if (*numbins < 1) {
        error_box("Number of bins must be greater than 0.");
        return give_up(nullptr, nullptr, &status);
    }

    *place = nullptr;
    auto* fd = static_cast<struct freq_dist*>(sys_alloc(sizeof(struct freq_dist)));
    if (fd == nullptr) {
        bell();
        return give_up(nullptr, nullptr, &status);
    }
    *fd = {};
    fd->kind = kind;
    const bool discrete = kind != KIND_CONTINUOUS;

    if (first == nullptr) {
        error_box("No minimum x value in raw data list in makebins()");
        return give_up(fd, nullptr, &status);
    }
    fd->xmin = first->value;
    if (discrete && round_discrete(first->value, &fd->xmin) == 0) {
        return give_up(fd, nullptr, &status);
    }
    // One walk finds the order faults, the last value and the sum for the
    // mean; a second one fills the bins and sums the squares about the
    // mean.  Each sum is taken in list order, as raw_mean and raw_variance
    // take it, so the figures are theirs to the last bit.
    const raw_node* last = first;
    // The sum starts at 0 as raw_mean's does, which turns a first -0 into 0.
    double sum = 0.0 + first->value;
    size_t n = 1;
    for (const raw_node* p = first->next; p != nullptr; p = p->next) {
        if (p->value < last->value) {
            std::snprintf(msgbuf, MSGBUF_SIZE, "Raw data list is out of order, %g is before %g.",
                          last->value, p->value);
            error_box(msgbuf);
        }
        sum += p->value;
        ++n;
        last = p;
    }
    fd->xmax = last->value;
    if (discrete && round_discrete(last->value, &fd->xmax) == 0) {
        return give_up(fd, nullptr, &status);
    }

    if (!discrete && !std::isfinite(fd->xmax - fd->xmin)) {
        // Values near both ends of the double range: their span, and with
        // it every bin's width, is beyond the range.
        std::snprintf(msgbuf, MSGBUF_SIZE, "The data range from %g to %g is too wide to plot.",
                      fd->xmin, fd->xmax);
        error_box(msgbuf);
        return give_up(fd, nullptr, &status);
    }
    if (!discrete) {
        fd->bin_width = (fd->xmax - fd->xmin) / *numbins;
        fd->discrete = 0;
    } else {
        // Both ends are 16-bit integers, so the span is exact; but it can
        // need more bins than a 16-bit count holds.
        const double span = std::fabs(fd->xmax - fd->xmin) + 1.0;
        int16_t used = 0;
        if (trunc_i16(span, &used) == 0) {
            std::snprintf(msgbuf, MSGBUF_SIZE,
                          "Discrete data from %g to %g need more than %d bins.", fd->xmin, fd->xmax,
                          INT16_MAX);
            error_box(msgbuf);
            return give_up(fd, nullptr, &status);
        }
        *numbins = used;
        fd->bin_width = 0.0;
        fd->discrete = 1;
    }

    fd->bins = nullptr;
    fd->mean = sum / static_cast<double>(n);
    if (!std::isfinite(sum)) fd->mean = scaled_mean(first, n);
    const double mean = fd->mean;
    // A single value has no variance; raw_variance says so.
    if (n < 2) raw_variance(first, mean, &fd->variance);

    // The first bin is followed directly by the last one when the count is
    // 2 or less, so there are always at least two.
    const int32_t nbins = *numbins <= 2 ? 2 : *numbins;
    auto* bins = static_cast<freq_bin*>(
        pool_take(&freq_bin_pool, sizeof(freq_bin), static_cast<size_t>(nbins)));
    if (bins == nullptr) {
        bell();
        return give_up(fd, nullptr, &status);
    }

    const raw_node* at = first;
    double squares = 0.0;
    double total = 0.0;
    for (int32_t k = 0; k < nbins; ++k) {
        freq_bin* b = &bins[k];
        b->lo = discrete ? fd->xmin + k : fd->bin_width * k + fd->xmin;
        b->x = discrete ? b->lo : b->lo + fd->bin_width / 2;
        b->next = k + 1 < nbins ? &bins[k + 1] : nullptr;
        size_t count = 0;
        if (k + 1 < nbins) {
            // A value on an upper edge belongs to the lower bin.
            const double top = b->lo + fd->bin_width;
            for (;;) {
                if (at == nullptr) {
                    std::snprintf(msgbuf, MSGBUF_SIZE,
                                  "Ran out of data xmax=%f, bin=%d, numbins=%d", fd->xmax,
                                  static_cast<int>(k), static_cast<int>(*numbins));
                    error_box(msgbuf);
                    return give_up(fd, bins, &status);
                }
                double v = at->value;
                if (discrete && round_discrete(v, &v) == 0) return give_up(fd, bins, &status);
                if (!(v <= top)) break;
                const double d = at->value - mean;
                squares += d * d;
                ++count;
                at = at->next;
            }
        } else {
            for (; at != nullptr; at = at->next) {
                const double d = at->value - mean;
                squares += d * d;
                ++count;
            }
        }
        b->count = static_cast<double>(count);
        total += b->count;
        if (k == 0) {
            fd->ymin = b->count;
            fd->ymax = b->count;
        } else if (b->count < fd->ymin) {
            fd->ymin = b->count;
        } else if (b->count > fd->ymax) {
            fd->ymax = b->count;
        }
    }
    if (n >= 2) {
        fd->variance = squares / static_cast<double>(n - 1);
        fd->log_variance = std::log(fd->variance);
        if (!std::isnormal(fd->variance)) {
            scaled_variance(first, mean, n, &fd->variance, &fd->log_variance);
        }
    }
    fd->total = total;
    fd->bins = bins;
    *place = fd;
    close_status_box(&status);
    return 255;
}

int16_t free_freq_dist(struct freq_dist** place) {
    if (*place == nullptr) return 255;
    freq_bin* b = (*place)->bins;
    while (b != nullptr) {
        freq_bin* next = b->next;
        if (pool_give_back(&freq_bin_pool, b) == 0) sys_release(b, sizeof(freq_bin));
        b = next;
    }
    sys_release(*place, sizeof(struct freq_dist));
    *place = nullptr;
    if (!machine::heap_ok()) {
        bell();
        return 0;
    }
    return 255;
}

int16_t raw_mean(raw_node* first, double* mean) {
    if (first == nullptr) {
        *mean = 0.0;
        error_box("Can't calculate the mean - no points.");
        return 0;
    }
    double sum = 0.0;
    size_t n = 0;
    for (const raw_node* p = first; p != nullptr; p = p->next) {
        sum += p->value;
        ++n;
    }
    *mean = sum / static_cast<double>(n);
    if (!std::isfinite(sum)) *mean = scaled_mean(first, n);
    return 255;
}

int16_t raw_variance(raw_node* first, double mean, double* variance) {
    *variance = 0.0;
    if (first == nullptr) {
        error_box("Can't calculate the variance - no points.");
        return 0;
    }
    if (first->next == nullptr) {
        error_box("Must have at least 2 points to calculate variance.");
        return 0;
    }
    // The squares are taken about the mean: the shortcut of the sum of
    // squares less n times the squared mean cancels to rounding noise (or
    // below zero) when the spread is small against the values.
    double sum = 0.0;
    size_t n = 0;
    for (const raw_node* p = first; p != nullptr; p = p->next) {
        const double d = p->value - mean;
        sum += d * d;
        ++n;
    }
    *variance = sum / static_cast<double>(n - 1);
    if (!std::isnormal(*variance)) {
        double log_variance = 0.0;
        scaled_variance(first, mean, n, variance, &log_variance);
    }
    return 255;
}
