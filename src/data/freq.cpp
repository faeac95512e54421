// The frequency distribution: the histogram of the sorted observations with
// its summary figures, built in two passes over the list into one block of
// bins; and the sample mean and variance.  Each pass goes piece by piece on
// the machine's workers (rawlist.h), the pieces' results combined in list
// order, so the figures do not depend on the number of workers.
#include "data/freq.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/numconv.h"
#include "core/report.h"
#include "core/state.h"
#include "data/blocks.h"
#include "data/rawlist.h"
#include "machine/cpu.h"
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
    const double sum = raw_list_sum(
        first,
        [shift](double v, double* term) {
            *term = std::ldexp(v, -shift);
            return true;
        },
        nullptr);
    return std::ldexp(sum / static_cast<double>(n), shift);
}

// The mean of n values from a first one, m0 (their sum divided by n), and
// the sums of their distances from it (deviations) and of the squares of
// those: m0 corrected by the mean distance when that is more than a
// trillionth of the spread (the square root of squares / (n - 1)), else m0
// itself.  A plain sum of values that stand far from zero beside their
// spread (timestamps, serial numbers, readings near 1e12) loses the digits
// that tell them apart, and its mean can miss by many times the spread;
// the distances from m0 are small, and nearly exact.  Where m0 is as good
// as the data allow, it stays to the last bit.  *corrected says which.
double corrected_mean(double m0, double deviations, double squares, size_t n, bool* corrected) {
    *corrected = false;
    if (n == 0 || !std::isfinite(m0) || !std::isfinite(deviations)) return m0;
    const double shift = deviations / static_cast<double>(n);
    const double spread = n > 1 ? std::sqrt(squares / static_cast<double>(n - 1)) : 0.0;
    if (!(std::fabs(shift) > 1e-13 * spread)) return m0;
    const double mean = m0 + shift;
    *corrected = mean != m0;
    return mean;
}

// The sums of the distances of the values from m and of their squares, in
// one pass piece by piece on the workers, each piece's sums added in list
// order as count_in_order and raw_list_sum add them; *count, when asked
// for, gets the number of values.
void mean_deviations(const raw_node* first, double m, double* deviations, double* squares,
                     size_t* count = nullptr) {
    double distances[RAW_BATCH];
    double piece_squares[RAW_BATCH];
    size_t n = 0;
    *deviations = 0.0;
    *squares = 0.0;
    raw_pass(
        first,
        [&](size_t k, const raw_node* from, size_t size) {
            double sum = 0.0;
            double sum_squares = 0.0;
            raw_piece_each(from, size, [&](double v) {
                const double d = v - m;
                sum += d;
                sum_squares += d * d;
            });
            distances[k] = sum;
            piece_squares[k] = sum_squares;
        },
        [&](const raw_batch& batch) {
            *deviations = raw_add_pieces(*deviations, distances, batch.count);
            *squares = raw_add_pieces(*squares, piece_squares, batch.count);
            for (size_t k = 0; k < batch.count; ++k) n += batch.size[k];
        });
    if (count != nullptr) *count = n;
}

// The variance of n values from the sums of their distances from a mean m
// and of the squares of those: the squares less what the distance of m
// from the values' true mean adds to them.  A mean held in a double can
// stand a good part of the spread away from the true one when the values
// stand far from zero beside their spread; elsewhere the difference is far
// below the last digit of the squares, which then stand as they are.
double variance_from(double squares, double deviations, size_t n) {
    const double excess = deviations * (deviations / static_cast<double>(n));
    const double corrected = squares - excess;
    return (excess > 0 && corrected >= 0 ? corrected : squares) / static_cast<double>(n - 1);
}

// The largest distance of a value from `mean`, piece by piece on the
// workers (the largest of the pieces' largest is the same whatever their
// order).
double largest_distance(const raw_node* first, double mean) {
    double largest = 0.0;
    double pieces[RAW_BATCH];
    raw_pass(
        first,
        [&](size_t k, const raw_node* from, size_t size) {
            double most = 0.0;
            raw_piece_each(from, size,
                           [&](double v) { most = std::fmax(most, std::fabs(v - mean)); });
            pieces[k] = most;
        },
        [&](const raw_batch& batch) {
            for (size_t k = 0; k < batch.count; ++k) largest = std::fmax(largest, pieces[k]);
        });
    return largest;
}

// The variance of n values about their mean, with its natural logarithm,
// for values whose squared deviations leave the range of a double (spreads
// beyond about 1e154 or below about 1e-154): each deviation is divided by a
// power of two near the largest before it is squared.  The variance itself
// may still lie beyond the range; its logarithm does not.
void scaled_variance(const raw_node* first, double mean, size_t n, double* variance,
                     double* log_variance) {
    const double largest = largest_distance(first, mean);
    if (largest == 0.0) {
        *variance = 0.0;
        *log_variance = -HUGE_VAL;
        return;
    }
    const double unit = std::ldexp(1.0, std::ilogb(largest));
    const double sum = raw_list_sum(
        first,
        [mean, unit](double v, double* term) {
            const double d = (v - mean) / unit;
            *term = d * d;
            return true;
        },
        nullptr);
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

// What the first pass of makebins learns of a list: the sum of its values,
// their number, the last value, and whether the values stand in order
// (each no smaller than the one before, and none not a number).
struct list_look {
    double sum;
    size_t count;
    double last;
    bool in_order;
};

void look_at_list(const raw_node* first, list_look* look) {
    struct piece_look {
        double sum;
        double first;
        double last;
        bool in_order;
    };
    // A list whose builder kept its pieces' sums, and that stands in order
    // as built, needs no pass.
    if (raw_kept_sums(first, &look->count, &look->last, &look->sum)) {
        look->in_order = true;
        return;
    }
    look->sum = 0.0;
    look->count = 0;
    look->in_order = true;
    bool any = false;
    piece_look pieces[RAW_BATCH];
    raw_pass(
        first,
        [&](size_t k, const raw_node* from, size_t size) {
            piece_look pl{0.0, from->value, from->value, from->value == from->value};
            raw_piece_each(from, size, [&](double v) {
                pl.sum += v;
                if (!(v >= pl.last)) pl.in_order = false;
                pl.last = v;
            });
            pieces[k] = pl;
        },
        [&](const raw_batch& batch) {
            double sums[RAW_BATCH];
            for (size_t k = 0; k < batch.count; ++k) {
                sums[k] = pieces[k].sum;
                if (!pieces[k].in_order || (any && !(pieces[k].first >= look->last))) {
                    look->in_order = false;
                }
                look->last = pieces[k].last;
                any = true;
                look->count += batch.size[k];
            }
            look->sum = raw_add_pieces(look->sum, sums, batch.count);
        });
}

// The bin of value v in a histogram whose upper edges of every bin but the
// last are `tops` (nondecreasing): the first bin whose edge v does not
// exceed, else the last bin.
int32_t bin_of(double v, const double* tops, int32_t nbins) {
    int32_t lo = 0;
    int32_t hi = nbins - 1;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (v <= tops[mid]) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

// Counts the values of a list that stands in order into the bins, piece by
// piece on the workers: a piece's values run from the bin of its first
// value up, so the pieces' bins overlap at most where one piece ends and
// the next begins.  Each piece keeps the count of its first bin to itself
// and adds the others straight into the bins, which no other piece
// touches.  Returns the sum of the squares of the values' distances from
// `mean`, piece by piece as raw_variance takes it, in *deviations the sum of
// the distances themselves, as mean_deviations takes it, and in *last_bin
// the bin of the last value.
double count_in_order(const raw_node* first, freq_bin* bins, const double* tops, int32_t nbins,
                      bool discrete, double mean, double* deviations, int32_t* last_bin) {
    struct piece_count {
        double squares;
        double deviations;
        int32_t first_bin;
        int32_t last_bin;
        size_t first_count;
    };
    double total = 0.0;
    *deviations = 0.0;
    *last_bin = 0;
    piece_count pieces[RAW_BATCH];
    raw_pass(
        first,
        [&](size_t k, const raw_node* from, size_t size) {
            piece_count pc{0.0, 0.0, 0, 0, 0};
            int32_t b = -1;
            raw_piece_each(from, size, [&](double value) {
                double v = value;
                if (discrete) {
                    // A list in order between two ends that round lies
                    // within their range.
                    int16_t r = 0;
                    round_i16(v, &r);
                    v = r;
                }
                if (b < 0) {
                    b = bin_of(v, tops, nbins);
                    pc.first_bin = b;
                }
                while (b + 1 < nbins && !(v <= tops[b])) ++b;
                if (b == pc.first_bin) {
                    ++pc.first_count;
                } else {
                    bins[b].count += 1.0;
                }
                const double d = value - mean;
                pc.squares += d * d;
                pc.deviations += d;
            });
            pc.last_bin = b;
            pieces[k] = pc;
        },
        [&](const raw_batch& batch) {
            double sums[RAW_BATCH];
            double distances[RAW_BATCH];
            for (size_t k = 0; k < batch.count; ++k) {
                sums[k] = pieces[k].squares;
                distances[k] = pieces[k].deviations;
                bins[pieces[k].first_bin].count += static_cast<double>(pieces[k].first_count);
                *last_bin = pieces[k].last_bin;
            }
            total = raw_add_pieces(total, sums, batch.count);
            *deviations = raw_add_pieces(*deviations, distances, batch.count);
        });
    return total;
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
    // The first pass finds the sum for the mean, the number of values, the
    // last value and whether the list stands in order; the second counts
    // the bins and sums the squares about the mean.  Each sum is taken
    // piece by piece as raw_mean and raw_variance take it, so the figures
    // are theirs to the last bit.
    list_look look;
    look_at_list(first, &look);
    if (!look.in_order) {
        // Each value smaller than the one before it is shown, in list order.
        const raw_node* last = first;
        for (const raw_node* p = first->next; p != nullptr; p = p->next) {
            if (p->value < last->value) {
                std::snprintf(msgbuf, MSGBUF_SIZE,
                              "Raw data list is out of order, %g is before %g.", last->value,
                              p->value);
                error_box(msgbuf);
            }
            last = p;
        }
    }
    fd->xmax = look.last;
    if (discrete && round_discrete(look.last, &fd->xmax) == 0) {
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
    if (!discrete && fd->xmax > fd->xmin && !((fd->xmax - fd->xmin) / *numbins >= DBL_MIN)) {
        // Values so close to zero that the width of a bin is below the
        // smallest normal double: the bins' edges, the axes and every
        // density over them would round to nothing.
        std::snprintf(msgbuf, MSGBUF_SIZE,
                      "The data range from %g to %g is too narrow to plot in %d bins.", fd->xmin,
                      fd->xmax, static_cast<int>(*numbins));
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
    const size_t n = look.count;
    fd->mean = look.sum / static_cast<double>(n);
    if (!std::isfinite(look.sum)) fd->mean = scaled_mean(first, n);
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
    // The upper edge of every bin but the last: a value belongs to the
    // first bin whose edge it does not exceed, so one on an edge belongs to
    // the lower bin.
    const size_t tops_bytes = static_cast<size_t>(nbins - 1) * sizeof(double);
    auto* tops = static_cast<double*>(sys_alloc(tops_bytes));
    if (tops == nullptr) {
        bell();
        return give_up(fd, bins, &status);
    }
    bool rising = true;
    for (int32_t k = 0; k < nbins; ++k) {
        freq_bin* b = &bins[k];
        b->lo = discrete ? fd->xmin + k : fd->bin_width * k + fd->xmin;
        b->x = discrete ? b->lo : b->lo + fd->bin_width / 2;
        b->count = 0.0;
        b->next = k + 1 < nbins ? &bins[k + 1] : nullptr;
        if (k + 1 < nbins) {
            tops[k] = b->lo + fd->bin_width;
            if (!(k == 0 ? tops[k] == tops[k] : tops[k] >= tops[k - 1])) rising = false;
        }
    }

    // The walk moves from bin to bin and never back; the data running out
    // before it reaches the last bin leave the build without one.
    int32_t reached = 0;
    double squares = 0.0;
    double deviations = 0.0;
    bool failed = false;
    if (look.in_order && rising) {
        squares = count_in_order(first, bins, tops, nbins, discrete, mean, &deviations, &reached);
    } else {
        // The same walk by this thread alone, with the squares summed piece
        // by piece as the workers sum them.
        double piece = 0.0;
        double piece_deviations = 0.0;
        size_t in_piece = 0;
        for (const raw_node* at = first; at != nullptr; at = at->next) {
            // The last bin takes every value left without a look at it.
            if (reached + 1 < nbins) {
                double v = at->value;
                if (discrete && round_discrete(v, &v) == 0) {
                    failed = true;
                    break;
                }
                while (reached + 1 < nbins && !(v <= tops[reached])) ++reached;
            }
            bins[reached].count += 1.0;
            const double d = at->value - mean;
            piece += d * d;
            piece_deviations += d;
            if (++in_piece == RAW_PIECE) {
                squares += piece;
                deviations += piece_deviations;
                piece = 0.0;
                piece_deviations = 0.0;
                in_piece = 0;
            }
        }
        if (in_piece > 0) {
            squares += piece;
            deviations += piece_deviations;
        }
    }
    sys_release(tops, tops_bytes);
    if (failed) return give_up(fd, bins, &status);
    if (reached + 1 < nbins) {
        std::snprintf(msgbuf, MSGBUF_SIZE, "Ran out of data xmax=%f, bin=%d, numbins=%d", fd->xmax,
                      static_cast<int>(reached), static_cast<int>(*numbins));
        error_box(msgbuf);
        return give_up(fd, bins, &status);
    }

    double total = 0.0;
    for (int32_t k = 0; k < nbins; ++k) {
        const double count = bins[k].count;
        total += count;
        if (k == 0) {
            fd->ymin = count;
            fd->ymax = count;
        } else if (count < fd->ymin) {
            fd->ymin = count;
        } else if (count > fd->ymax) {
            fd->ymax = count;
        }
    }
    if (n >= 2 && std::isfinite(look.sum)) {
        // The distances are taken again about a mean that moved.
        bool corrected = false;
        fd->mean = corrected_mean(fd->mean, deviations, squares, n, &corrected);
        if (corrected) mean_deviations(first, fd->mean, &deviations, &squares);
    }
    if (n >= 2) {
        fd->variance = variance_from(squares, deviations, n);
        fd->log_variance = std::log(fd->variance);
        if (!std::isnormal(fd->variance)) {
            scaled_variance(first, fd->mean, n, &fd->variance, &fd->log_variance);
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
    size_t n = 0;
    const double sum = raw_list_sum(
        first,
        [](double v, double* term) {
            *term = v;
            return true;
        },
        &n);
    *mean = sum / static_cast<double>(n);
    if (!std::isfinite(sum)) {
        *mean = scaled_mean(first, n);
    } else if (n >= 2) {
        double deviations = 0.0;
        double squares = 0.0;
        mean_deviations(first, *mean, &deviations, &squares);
        bool corrected = false;
        *mean = corrected_mean(*mean, deviations, squares, n, &corrected);
    }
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
    size_t n = 0;
    double deviations = 0.0;
    double squares = 0.0;
    mean_deviations(first, mean, &deviations, &squares, &n);
    *variance = variance_from(squares, deviations, n);
    if (!std::isnormal(*variance)) {
        double log_variance = 0.0;
        scaled_variance(first, mean, n, variance, &log_variance);
    }
    return 255;
}
