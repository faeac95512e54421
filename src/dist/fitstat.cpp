// The magnitude of a fit (the least-squares factor that scales the density
// to the bin counts) and its mean squared error against the bins.
#include "dist/fitstat.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/report.h"
#include "core/state.h"
#include "data/freq.h"
#include "dist/fval.h"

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

}  // namespace

int16_t magcalc(freq_bin* first, int16_t type, fit_table_rec* table, double* magnitude) {
    *magnitude = 0.0;
    if (first == nullptr) {
        error_box("Can't calculate the magnitude - no points.");
        return 0;
    }
    double numerator = 0.0;
    double denominator = 0.0;
    for (const freq_bin* b = first; b != nullptr; b = b->next) {
        double f = 0.0;
        if (usable(type, b->x, table, BARE, &f) && b->count != 0.0) {
            numerator += b->count * f;
            denominator += f * f;
        }
    }
    if (denominator == 0.0) {
        std::snprintf(msgbuf, MSGBUF_SIZE, "Denominator = 0 in %s.", "magcalc()");
        error_box(msgbuf);
        return 0;
    }
    *magnitude = numerator / denominator;
    return 255;
}

double mse(freq_bin* first, int16_t type, fit_table_rec* table) {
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
