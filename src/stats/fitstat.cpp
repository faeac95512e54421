// The magnitude of a fit (the least-squares factor that scales the density
// to the bin counts) and its mean squared error against the bins.
#include "stats/fitstat.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/check.h"
#include "core/report.h"
#include "core/state.h"
#include "data/freq.h"
#include "stats/fval.h"

namespace {

constexpr int16_t SCALED = 0;
constexpr int16_t BARE = 255;

// The density of a type at x when it can take part in a sum: fval gave a
// value and that value is a number.  A density that is not finite there
// (NaN, or infinite as a Gamma with r < 1 at 0) is left out like a point
// outside the domain, so that one such bin cannot turn the sums into NaN.
bool usable(int16_t type, double x, fit_table_rec* table, int16_t flag, double* f) {
    return fval(type, x, table, flag, f) != 0 && std::isfinite(*f);
}

// The sums of the least-squares magnitude over the non-empty bins, each
// density divided by `unit`.
struct mag_sums {
    double numerator;
    double denominator;
    double largest;  // the largest |density| that took part
    bool beyond;     // a non-empty bin whose density left the range of a double
};

mag_sums sum_bins(const freq_bin* first, int16_t type, fit_table_rec* table, double unit) {
    mag_sums s = {0.0, 0.0, 0.0, false};
    for (const freq_bin* b = first; b != nullptr; b = b->next) {
        double f = 0.0;
        int16_t status = fval_status(type, b->x, table, BARE, &f);
        if (b->count == 0.0) continue;
        if (status == FV_VALID && std::isfinite(f)) {
            if (std::fabs(f) > s.largest) s.largest = std::fabs(f);
            f /= unit;
            s.numerator += b->count * f;
            s.denominator += f * f;
        } else if (status == FV_RANGE) {
            s.beyond = true;
        }
    }
    return s;
}

// The Poisson counts its values in 16 bits: the first value of the
// histogram beyond that count, or 0 when none is.
double beyond_poisson_count(const freq_bin* first) {
    for (const freq_bin* b = first; b != nullptr; b = b->next) {
        if (b->count != 0.0 && b->x >= INT16_MAX + 1.0) return b->x;
    }
    return 0.0;
}

int16_t refuse_beyond_range(const freq_bin* first, int16_t type) {
    const double beyond = type == DT_POISSON ? beyond_poisson_count(first) : 0.0;
    if (beyond > 0) {
        std::snprintf(msgbuf, MSGBUF_SIZE,
                      "Can't fit %s Dist: the value %g exceeds %d, the largest it can count.",
                      dist_names[type - 1], beyond, INT16_MAX);
    } else {
        std::snprintf(
            msgbuf, MSGBUF_SIZE,
            "Can't fit %s Dist: its arithmetic leaves the range of numbers for these data.",
            dist_names[type - 1]);
    }
    error_box(msgbuf);
    return 0;
}

}  // namespace

int16_t magcalc(freq_bin* first, int16_t type, fit_table_rec* table, double* magnitude) {
    // A type outside 1 to 18 would name no distribution in the messages
    // below; only fval answers such a type, with its own message.
    VX_CHECK(type >= DT_RECTANGULAR && type <= DT_GEOMETRIC);
    *magnitude = 0.0;
    if (first == nullptr) {
        error_box("Can't calculate the magnitude - no points.");
        return 0;
    }
    mag_sums s = sum_bins(first, type, table, 1.0);
    double m = s.numerator / s.denominator;
    // Densities near the ends of the double range (a rate of 1e300, values
    // of 1e-300) have squares beyond it; the sums are then taken again with
    // every density divided by a power of two near the largest, which gives
    // the same magnitude without leaving the range.
    if (s.largest > 0 && !(std::isnormal(s.denominator) && std::isfinite(m))) {
        const double unit = std::ldexp(1.0, std::ilogb(s.largest));
        mag_sums scaled = sum_bins(first, type, table, unit);
        m = scaled.numerator / scaled.denominator / unit;
        s.denominator = scaled.denominator;
    }
    if (s.denominator == 0.0 && s.beyond) return refuse_beyond_range(first, type);
    if (s.denominator == 0.0) {
        std::snprintf(msgbuf, MSGBUF_SIZE, "Denominator = 0 in %s.", "magcalc()");
        error_box(msgbuf);
        return 0;
    }
    if (!std::isfinite(m)) return refuse_beyond_range(first, type);
    *magnitude = m;
    return 255;
}

double mse(freq_bin* first, int16_t type, fit_table_rec* table) {
    VX_CHECK(type >= DT_RECTANGULAR && type <= DT_GEOMETRIC);
    if (first == nullptr) {
        error_box("Can't calculate the mse - no points.");
        return -1.0;
    }
    double sum = 0.0;
    long counted = 0;
    for (const freq_bin* b = first; b != nullptr; b = b->next) {
        double g = 0.0;
        if (usable(type, b->x, table, SCALED, &g) && b->count != 0.0) {
            const double d = g - b->count;
            sum += d * d;
            ++counted;
        }
    }
    if (counted == 0) {
        std::snprintf(msgbuf, MSGBUF_SIZE, "Denominator = 0 in %s.", "mse()");
        error_box(msgbuf);
        return -1.0;
    }
    return sum / static_cast<double>(counted);
}
